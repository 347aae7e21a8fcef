#include "platform/helpviewer/HelpViewer.h"

#include "platform/screen/ScreenPlace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QHideEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

// The resource file is compiled into a static library; naming its initialiser
// here keeps the linker from dropping it.
static void initHelpBook()
{
    Q_INIT_RESOURCE(help);
}

namespace HelpViewer {

namespace {

const QString kBookFolder = QStringLiteral(":/help");

// Anchor name to page file, read once from the pages of the book.
const QHash<QString, QString> &anchorIndex()
{
    static const QHash<QString, QString> index = [] {
        initHelpBook();
        QHash<QString, QString> found;
        static const QRegularExpression anchorPattern(
            QStringLiteral(R"re((?:name|id)\s*=\s*"([^"]+)")re"), QRegularExpression::CaseInsensitiveOption);
        const QDir book(kBookFolder);
        const QStringList pages = book.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        for (const QString &page : pages) {
            QFile file(book.filePath(page));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString html = QString::fromUtf8(file.readAll());
            auto matches = anchorPattern.globalMatch(html);
            while (matches.hasNext()) {
                const QString anchor = matches.next().captured(1);
                if (!found.contains(anchor))
                    found.insert(anchor, page);
            }
        }
        return found;
    }();
    return index;
}

QPointer<HelpViewerWindow> &theWindow()
{
    static QPointer<HelpViewerWindow> window;
    return window;
}

// Centres the window over the one help was asked from, inside the screen's
// free area, smaller if the screen is.
void placeOver(QWidget *window, const QWidget *over)
{
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->resize(window->size().boundedTo(area.size() - QSize(40, 60)));
    // The frame around it, as far as it is known yet.
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    QRect frame(QPoint(), window->size() + frameExtra);
    frame.moveCenter(over ? over->frameGeometry().center() : area.center());
    window->move(frame.topLeft());
    ScreenPlace::KeepOnScreen(window, ScreenPlace::Fit::Whole, screen);
}

} // namespace

QString PageForAnchor(const QString &anchor)
{
    return anchorIndex().value(anchor);
}

QString AnchorForTopic(const QString &topic)
{
    QString name = topic;
    name.remove(QStringLiteral("%20"));
    const qsizetype html = name.indexOf(QStringLiteral(".html"));
    if (html >= 0)
        name.remove(html, 5);
    return QStringLiteral("vcq") + name.toLower();
}

bool LookupAnchor(const QString &anchor)
{
    const QString page = PageForAnchor(anchor);
    if (page.isEmpty())
        return false;
    QPointer<HelpViewerWindow> &window = theWindow();
    if (!window) {
        window = new HelpViewerWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Asked for from a modal window, the help is modal too: anything else is
    // shut out by that window until it closes. It stays modal while it is the
    // window in front.
    QWidget *modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (window->windowModality() != wanted) {
        window->hide();
        window->setWindowModality(wanted);
    }
    window->showAnchor(page, anchor);
    if (!window->isVisible()) {
        QWidget *over = modal && modal != window ? modal : QApplication::activeWindow();
        window->setAskedFrom(over == window ? nullptr : over);
        placeOver(window, over == window ? nullptr : over);
        window->winId();
        // Stacked above the window it was asked from.
        if (QWindow *handle = window->windowHandle())
            handle->setTransientParent(over && over != window ? over->window()->windowHandle() : nullptr);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

HelpViewerWindow *openWindow()
{
    return theWindow().data();
}

HelpViewerWindow::HelpViewerWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
    , m_back(new QToolButton(this))
    , m_forward(new QToolButton(this))
    , m_close(new QPushButton(QStringLiteral("Close"), this))
    , m_closeKey(new QShortcut(QKeySequence::Close, this))
{
    setWindowTitle(QStringLiteral("Vantrel Coinquill Help"));
    resize(640, 520);
    initHelpBook();
    m_browser->setSearchPaths({kBookFolder});
    m_browser->setOpenExternalLinks(true);

    m_back->setText(QStringLiteral("Back"));
    m_forward->setText(QStringLiteral("Forward"));
    auto *contents = new QToolButton(this);
    contents->setText(QStringLiteral("Contents"));
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(contents);
    bar->addStretch();
    m_close->setObjectName(QStringLiteral("CloseButton"));
    m_close->setAutoDefault(false);
    auto *closeBar = new QHBoxLayout;
    closeBar->addStretch();
    closeBar->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser);
    layout->addLayout(closeBar);

    // Without a window manager nothing else closes the window, and while it
    // is modal it must close or the program is locked. Escape belongs to no
    // menu item; Ctrl+W is the menu bar's Close Window, which a modal window
    // blocks, so the window answers it itself only while it is modal.
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    m_closeKey->setContext(Qt::WindowShortcut);
    m_closeKey->setEnabled(false);
    connect(m_closeKey, &QShortcut::activated, this, &QWidget::close);

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, [this] {
        m_browser->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
}

void HelpViewerWindow::setAskedFrom(QWidget *window)
{
    m_askedFrom = window ? window->window() : nullptr;
}

void HelpViewerWindow::showEvent(QShowEvent *event)
{
    m_closeKey->setEnabled(windowModality() != Qt::NonModal);
    QWidget::showEvent(event);
}

void HelpViewerWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // A window manager gives the keyboard to the window below; without one no
    // window would have it, and a modal dialog below could not be left by its
    // keys. Once the hiding has gone through (the window may be deleted by
    // then), the window help was asked from takes the keyboard back, or else
    // the modal window in front.
    const QPointer<QWidget> askedFrom = m_askedFrom;
    const QPointer<HelpViewerWindow> self = this;
    QMetaObject::invokeMethod(
        qApp,
        [askedFrom, self] {
            if (self && self->isVisible())
                return;
            QWidget *target = QApplication::activeModalWidget();
            if (askedFrom && askedFrom->isVisible() && (!target || target == askedFrom))
                target = askedFrom;
            if (target && target->isVisible() && !target->isActiveWindow())
                target->activateWindow();
        },
        Qt::QueuedConnection);
}

void HelpViewerWindow::showAnchor(const QString &page, const QString &anchor)
{
    QUrl url(QStringLiteral("qrc:/help/") + page);
    url.setFragment(anchor);
    m_browser->setSource(url);
}

QUrl HelpViewerWindow::currentSource() const
{
    return m_browser->source();
}

} // namespace HelpViewer
