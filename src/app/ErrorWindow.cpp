/*
 * Shows a failure in a modal dialog and, on request, opens a second one holding the report text.
 * The first dialog keeps the report and the error's location, and reads the log from disk only
 * when the user asks to view the report. The second receives the finished string and can put it on
 * the clipboard with uniform line endings.
 */
#include "app/ErrorWindow.h"

#include "core/App.h"
#include "core/ErrorReport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

// The location is kept because reportForViewing later decides by it whether the log belongs in the
// report.
ErrorWindow::ErrorWindow(const Interaction::ErrorInfo &info, QWidget *parent)
    : HighContrastFriendlyWindow(parent,
                                 Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ErrorReport(info.report),
      m_location(info.location)
{
    setWindowTitle(QStringLiteral("Coinquill Error"));
    // Children sit at absolute pixel positions with no layout, so a new size means moving them:
    // the group box spans 20 to 570, leaving 20 on each side of 590.
    setFixedSize(590, 290);
    setModal(true);

    m_header = new QLabel(
        QStringLiteral("Coinquill encountered the following error while processing your request:"), this);
    m_header->setGeometry(20, 14, 546, 20);

    m_group = new QGroupBox(this);
    m_group->setGeometry(20, 35, 550, 159);

    // The text sits inside the group box; its window position is 29, 54.
    m_errorText = new QLabel(info.errorText, m_group);
    m_errorText->setGeometry(9, 19, 534, 129);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Characters in the error text that look like markup are shown literally.
    m_errorText->setTextFormat(Qt::PlainText);

    m_supportLink = new QLabel(
        QStringLiteral("Click here to go to our support website if you need assistance with this error"), this);
    m_supportLink->setGeometry(20, 206, 550, 20);
    QFont linkFont = m_supportLink->font();
    linkFont.setUnderline(true);
    m_supportLink->setFont(linkFont);
    QPalette linkPalette = m_supportLink->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_supportLink->setPalette(linkPalette);
    m_supportLink->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so this window watches the label's mouse events in
    // eventFilter.
    m_supportLink->installEventFilter(this);

    m_reportButton = new QPushButton(QStringLiteral("View Error Report"), this);
    m_reportButton->setGeometry(20, 248, 140, 22);
    // An auto-default button would take Enter while focused; with this off, Enter still presses
    // Continue.
    m_reportButton->setAutoDefault(false);

    m_continueButton = new QPushButton(QStringLiteral("Continue"), this);
    m_continueButton->setGeometry(430, 248, 140, 22);
    m_continueButton->setDefault(true);

    setTabOrder(m_reportButton, m_continueButton);
    m_continueButton->setFocus();

    connect(m_reportButton, &QPushButton::clicked, this, [this] { ErrorReportButton_Action(); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { ContinueButton_Action(); });
}

bool ErrorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_supportLink) {
        if (event->type() == QEvent::MouseButtonPress)
            return true; // accepted, so the release comes to the link
        if (event->type() == QEvent::MouseButtonRelease) {
            SupportLink_MouseUp();
            return true;
        }
    }
    return HighContrastFriendlyWindow::eventFilter(watched, event);
}

void ErrorWindow::SupportLink_MouseUp()
{
    Interaction::current().openUrl(QUrl(App::WebHost() + QStringLiteral("/support/")));
}

QString ErrorWindow::reportForViewing()
{
    // Before ::, C++ looks up only types and namespaces, so ErrorReport:: reaches the helpers
    // while a bare ErrorReport is the member string.
    if (!m_logAppended && ErrorReport::concernsOfx(m_location)) {
        QFile log(QDir(App::GetAppDataFolder()).filePath(QStringLiteral("ofxlog.txt")));
        if (log.exists() && log.open(QIODevice::ReadOnly)) {
            // The log keeps itself to about a megabyte; a file grown past that
            // by other means is read from its newest part only.
            constexpr qint64 kMaxLogBytes = 1024 * 1024;
            // For example, a log of 1,572,864 bytes is read from offset 524,288, giving its last
            // 1,048,576 bytes; the first line may be cut.
            if (log.size() > kMaxLogBytes)
                log.seek(log.size() - kMaxLogBytes);
            ErrorReport += ErrorReport::endOfLine() + ErrorReport::sanitizedOfxLog(log.read(kMaxLogBytes));
            // Set only after the log was opened, so a missing or unreadable file is tried again at
            // the next viewing.
            m_logAppended = true;
        }
    }
    return ErrorReport;
}

void ErrorWindow::ErrorReportButton_Action()
{
    // GuiInteraction::runModal returns only once the window has closed, so it can live on the
    // stack.
    ErrorReportWindow window(reportForViewing(), this);
    Interaction::current().runModal(&window, nullptr);
}

void ErrorWindow::ContinueButton_Action()
{
    accept();
}

ErrorReportWindow::ErrorReportWindow(const QString &report, QWidget *parent)
    : HighContrastFriendlyWindow(parent,
                                 Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("Error Report"));
    setFixedSize(430, 295);
    setModal(true);

    m_description = new QLabel(QStringLiteral("Below is a report describing the error. You should include this "
                                              "report when contacting us for technical support."),
                               this);
    m_description->setGeometry(20, 14, 390, 40);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_field = new QPlainTextEdit(this);
    m_field->setGeometry(20, 56, 390, 185);
    m_field->setReadOnly(true);
    m_field->setPlainText(report);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_copyButton = new QPushButton(QStringLiteral("&Copy"), this);
    m_copyButton->setGeometry(20, 253, 80, 22);
    m_copyButton->setAutoDefault(false);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setGeometry(330, 253, 80, 22);
    m_okButton->setDefault(true);

    // With focus on Copy, Space copies at once, while Enter goes to OK because Copy is not
    // auto-default.
    m_copyButton->setFocus();
    connect(m_copyButton, &QPushButton::clicked, this, [this] { CopyButton_Action(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { OKButton_Action(); });
}

void ErrorReportWindow::CopyButton_Action()
{
    m_field->selectAll();
    QString text = m_field->toPlainText();
    // The pair \r\n comes first in the alternation so that it becomes one line ending; with \r
    // tried first it would become two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    text.replace(lineEnd, ErrorReport::endOfLine());
    QApplication::clipboard()->setText(text);
}

void ErrorReportWindow::OKButton_Action()
{
    accept();
}

void ErrorReportWindow::keyPressEvent(QKeyEvent *event)
{
    // Clicking the button sends Escape through OKButton_Action, so the dialog ends accepted, not
    // rejected. Escape with a modifier goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_okButton->click();
        return;
    }
    HighContrastFriendlyWindow::keyPressEvent(event);
}
