#include "app/NotesWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "platform/screen/ScreenPlace.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/lifecycle/SaveAs.h"
#include "core/StringUtils.h"

#include <QCloseEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString kSelectNotes = QStringLiteral("SELECT Notes FROM VantrelCoinquill WHERE ID = '1'");

constexpr int kMargin = 20;
constexpr int kTop = 14;
constexpr int kFieldTop = 46;

} // namespace

NotesWindow::NotesWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , m_button(new QPushButton(QStringLiteral("Insert Date/Time"), this))
    , m_field(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("NotesWindow"));
    setWindowTitle(QStringLiteral("Coinquill Notes"));
    setMinimumSize(240, 160);
    resize(550, 363);
    m_button->setObjectName(QStringLiteral("DateTimeButton"));
    m_button->setAutoDefault(false);
    m_button->setGeometry(kMargin, kTop, qMax(158, m_button->sizeHint().width()), qMax(20, m_button->sizeHint().height()));
    m_field->setObjectName(QStringLiteral("NotesField"));
    // Tab belongs to the notes once the cursor is in them; Ctrl+Tab leaves.
    m_field->setTabChangesFocus(false);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabOrder(m_button, m_field);
    connect(m_button, &QPushButton::clicked, this, &NotesWindow::DateTimeButton_Action);
}

QString NotesWindow::DateTimeStamp(const QDateTime &moment)
{
    const QLocale locale;
    // Hours and minutes: some locales' short time carries the seconds too.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    const QString time = locale.timeFormat(QLocale::ShortFormat).remove(seconds);
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(moment.time(), time);
}

void NotesWindow::Event_Open()
{
    m_database = App::MainDatabase;
    // The saved place comes first: closeEvent writes the window's place back
    // even after a failed read, and must not leave the default size there.
    resize(Preferences::NotesWindowWidth, Preferences::NotesWindowHeight);
    move(Preferences::NotesWindowLeft, Preferences::NotesWindowTop);
    ScreenPlace::KeepOnScreen(this);
    bool read = false;
    try {
        if (App::MainDatabase) {
            RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(kSelectNotes);
            read = !rs->eof();
            if (read) {
                m_field->setPlainText(StringUtils::WithPlatformLineEnds(rs->field(QStringLiteral("Notes")).stringValue()));
                m_shownText = m_field->toPlainText();
                // The keyboard starts in the notes, not on the button ahead
                // of them in the tab order: a space typed first is text.
                m_field->setFocus(Qt::OtherFocusReason);
            }
            rs->close();
        }
    } catch (const DatabaseException &) {
        // Already shown.
    }
    if (!read) {
        // The stored notes stay as they are: nothing is typed here that would
        // later be written over them.
        m_readFailed = true;
        m_field->clear();
        m_field->setReadOnly(true);
        m_button->setEnabled(false);
    }
}

void NotesWindow::DateTimeButton_Action()
{
    m_field->textCursor().insertText(DateTimeStamp(Clock::now()));
    m_field->setFocus();
}

bool NotesWindow::Event_Close()
{
    // The file open now, when it is the one the notes came from or its copy
    // made by Save As. After a failed read, or once the file the notes came
    // from is closed, there is nothing to write back to.
    const std::shared_ptr<AppDatabase> db = DataHelpers::OpenFileContinuing(m_database);
    if (m_readFailed || !db)
        return true;
    // Notes only looked at are no change: the file is not written, and a
    // remote file's working copy stays as it was copied.
    if (m_field->toPlainText() == m_shownText)
        return true;
    try {
        // The text exactly as the field holds it, as a bound value.
        db->SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET Notes = ? WHERE ID = 1"),
                               {m_field->toPlainText()}, true);
        m_shownText = m_field->toPlainText();
    } catch (const DatabaseException &) {
        return false;
    }
    return true;
}

void NotesWindow::closeEvent(QCloseEvent *event)
{
    if (!Event_Close()) {
        // The error is on show; the text stays here to be saved again or copied.
        event->ignore();
        return;
    }
    Preferences::NotesWindowWidth = width();
    Preferences::NotesWindowHeight = height();
    Preferences::NotesWindowLeft = x();
    Preferences::NotesWindowTop = y();
    HighContrastFriendlyWindow::closeEvent(event);
}

void NotesWindow::resizeEvent(QResizeEvent *event)
{
    HighContrastFriendlyWindow::resizeEvent(event);
    m_field->setGeometry(kMargin, kFieldTop, width() - 2 * kMargin, height() - kFieldTop - kTop);
}
