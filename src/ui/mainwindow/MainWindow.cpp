#include "ui/mainwindow/MainWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "platform/screen/ScreenPlace.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/lifecycle/Backup.h"
#include "ui/mainwindow/ConfigurationPageMainWindow.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/OverviewPageMainWindow.h"
#include "ui/mainwindow/MainWindowOpen.h"
#include "ui/mainwindow/MainWindowReset.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/mainwindow/SidebarMainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/SearchFieldContainer.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace {

// Runs one step of the close sequence; a failure has been shown by the step
// (database errors) or is shown here, and never stops the steps after it.
template <class Step>
void closingStep(const Step &step)
{
    try {
        step();
    } catch (const DatabaseException &) {
        // already shown by the fail-safe wrapper
    } catch (const std::exception &exception) {
        App::Event_UnhandledException(&exception);
    }
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                             Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString());
    setSizeGripEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("MainWindowContent"));
    m_content->resize(kContentWidth, kContentHeight);
    m_content->setMinimumSize(64, 64);
    layout->addWidget(m_content);
    CreateControls();
    ConnectRegisterPage();
    ConfigPage();
    Overview();
    // Whichever window records a transaction, the figures here follow it.
    UIHelpers::RegisterTransactionsChangedRefresh([](const QList<int> &transactionIds, const QList<int> &accountIds) {
        if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
            main->TransactionsChanged(transactionIds, accountIds);
    });
    m_content->installEventFilter(this);
    resize(kContentWidth, kContentHeight);
    setMaximumSize(32000, 32000);
}

void MainWindow::SetMenuBar(QWidget *menuBar)
{
    layout()->setMenuBar(menuBar);
    resize(width(), m_content->height() + MenuBarHeight());
}

int MainWindow::MenuBarHeight() const
{
    const QWidget *bar = layout() ? layout()->menuBar() : nullptr;
    return bar ? bar->sizeHint().height() : 0;
}

MainWindow::~MainWindow()
{
    // The register page watches the list's viewport and reaches this window
    // through its host: it goes first, while both are whole.
    delete mRegisterPage;
    mRegisterPage = nullptr;
}

void MainWindow::Event_Open()
{
    for (QWidget *control : {static_cast<QWidget *>(m_ContentsList), static_cast<QWidget *>(m_MainPanel),
                             static_cast<QWidget *>(m_MainWindowSplitter)}) {
        control->resize(control->width(), control->height() - 13);
        AnchorKeeper::Relock(control);
    }
    mAccountBalanceDict = std::make_unique<QHash<int, Money>>();
    // The plain search field is the only one this platform has.
    m_SearchField->Initiate(this);
    m_SearchField->resize(m_SearchField->width(), 22);
    AnchorKeeper::Relock(m_SearchField);
    mOldHeight = m_MainPanel->height();
    mOldWidth = m_MainPanel->width();
    m_opened = true;

    const int menuHeight = MenuBarHeight();
    // Placed in the middle of the main screen unless a place was saved.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
    }
    if (Preferences::Width != Preferences::NotStored)
        resize(Preferences::Width, height());
    if (Preferences::Height != Preferences::NotStored)
        resize(width(), Preferences::Height + menuHeight);
    if (Preferences::X != Preferences::NotStored)
        move(Preferences::X, y());
    if (Preferences::Y != Preferences::NotStored)
        move(x(), Preferences::Y);
    // Damaged settings may hold any size: never below the window's minimum.
    resize(std::max(width(), std::max(minimumWidth(), 64)), std::max(height(), std::max(minimumHeight(), 64)));
    ScreenPlace::KeepOnScreen(this);
    // A place kept from a larger screen (or a monitor since unplugged), and
    // the window's own size on a screen smaller than it at a first start,
    // are made to fit the screen the window opens on, whole.
    const bool placeStored = Preferences::Width != Preferences::NotStored ||
                             Preferences::Height != Preferences::NotStored ||
                             Preferences::X != Preferences::NotStored || Preferences::Y != Preferences::NotStored;
    const QScreen *primary = QGuiApplication::primaryScreen();
    const bool fitWhole = placeStored || (primary && !primary->availableGeometry().contains(geometry()));
    if (fitWhole)
        ScreenPlace::KeepOnScreen(this, ScreenPlace::Fit::WholeFitted);
    // A window manager frames the window only once it is on the screen: the
    // fit above has seen no frame then, and the title bar would push the
    // window's bottom off the screen.
    m_frameFit = {fitWhole && !FrameKnown(), 0, QRect(pos(), size())};
    // The stored place is the frame's corner. A window already on the screen
    // whose frame the window manager has not told yet would put its inside
    // there instead, and creep up by a title bar at every start: the window
    // system is asked for the frame's place.
    if (QWindow *handle = windowHandle())
        handle->setFramePosition(pos());
    // The content area follows the window at once, so the splitter's limits
    // see the restored width.
    m_content->resize(width(), height() - menuHeight);
    if (Preferences::SplitterPos != Preferences::NotStored)
        m_MainWindowSplitter->SetPosition(Preferences::SplitterPos);
    SwitchPage(-1, -1);
    if (Preferences::Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::InitiateWindow()
{
    EnsureOpen();
    QString path;
    bool remote = false;
    if (!App::InitialFilename.isEmpty()) {
        App::RemoteFile.clear();
        path = App::InitialFilename;
    } else if (!App::RemoteFile.isEmpty()) {
        path = App::RemoteFile;
        remote = true;
    } else {
        path = App::LastFile;
    }
    if (!path.isEmpty())
        App::MainDatabase = MainWindowOpen::OpenDatabaseFile(this, path, remote);
    if (!App::MainDatabase) {
        App::ResetApp();
        SwitchPage(0, -1);
        return;
    }
    InitiateLoadedFile();
}

// The application object's reset: the file closed, then this window in its
// no-file state. The window owns it; the closing itself knows no window.
bool App::ResetApp()
{
    if (!MainWindowReset::CloseDataFile())
        return false;
    if (auto *main = qobject_cast<MainWindow *>(MainWindowPointer))
        main->SwitchPage(-1, -1);
    return true;
}

void MainWindow::InitiateLoadedFile()
{
    try {
        // Steps of other features on a newly opened file (due automatic reminders).
        if (App::MainDatabase)
            MainWindowOpen::RunLoadedFileStep(*App::MainDatabase);
        PopulateContentsList();
        SwitchPage(1, -1);
    } catch (const DatabaseException &) {
        // A file that opened but cannot be shown (a table missing, say) is
        // damaged: it is closed as it is, and nothing more is written to it,
        // nor copied back over a remote original.
        const QString name = App::MainDatabase ? QFileInfo(App::MainDatabase->databaseFile()).fileName() : QString();
        MainWindowReset::ForgetDataFile();
        Interaction::current().message(this, QStringLiteral("The data file \u201C%1\u201D could not be opened.").arg(name),
                                       QStringLiteral("The file is damaged or is not a Coinquill data file."));
        SwitchPage(0, -1);
    }
}

int MainWindow::CurrentAccountType()
{
    const AppDatabase *file = App::MainDatabase.get();
    if (!file || App::CurrentAccountID == -1)
        return -1;
    if (mAccountTypeCache.file != file || mAccountTypeCache.accountId != App::CurrentAccountID) {
        mAccountTypeCache.type = App::MainDatabase->GetAccountType(App::CurrentAccountID);
        mAccountTypeCache.file = file;
        mAccountTypeCache.accountId = App::CurrentAccountID;
    }
    return mAccountTypeCache.type;
}

void MainWindow::ShowPanelPage(int page)
{
    m_MainPanel->SetValue(page);
    // The window is a dialog: it has one default button, which Return
    // presses wherever the key is not taken. A hidden one is never pressed.
    QPushButton *byDefault = page == PageToolsAndReports ? m_OkCancelButtonsContainer1->OkButton() : m_SetupButton;
    byDefault->setDefault(true);
}

void MainWindow::SwitchPage(int page, int accountId)
{
    // An account's editor may have changed its type; the page shows afresh.
    mAccountTypeCache = {};
    if (page == 0 || page == -1) {
        m_ContentsList->DeleteAllRows();
        if (m_ContentsList->isEnabled())
            m_ContentsList->setEnabled(false);
        m_SearchField->hide();
        App::CurrentPage = 0;
        ShowPanelPage(0);
        const bool shown = page == 0;
        for (QWidget *control : {static_cast<QWidget *>(m_WelcomeLabel), static_cast<QWidget *>(m_SetupButton),
                                 static_cast<QWidget *>(m_DemoButton), static_cast<QWidget *>(m_OpenButton),
                                 static_cast<QWidget *>(m_RestoreButton), static_cast<QWidget *>(m_UserGuideButton)})
            control->setVisible(shown);
        if (shown) {
            m_SetupButton->setFocus();
            UpdateWindowTitle(QStringLiteral("Welcome"));
        } else {
            UpdateWindowTitle(QString());
        }
        m_ContentsList->SetListIndex(-1);
        return;
    }
    if (!m_ContentsList->isEnabled())
        m_ContentsList->setEnabled(true);
    const QString wanted = accountId != -1 ? QStringLiteral("account;%1").arg(accountId)
                                           : QStringLiteral("folder;%1").arg(page);
    for (int row = 0; row < m_ContentsList->RowCount(); ++row) {
        const QVariant tag = m_ContentsList->RowTag(row);
        const bool isNumber = tag.typeId() == QMetaType::Int || tag.typeId() == QMetaType::LongLong;
        const bool matches = accountId != -1 ? (!isNumber && tag.toString() == wanted)
                                             : ((isNumber && tag.toInt() == page) ||
                                                (!isNumber && tag.toString() == wanted));
        if (!matches)
            continue;
        if (m_ContentsList->ListIndex() == row) {
            // The change handler runs also when the row was selected already:
            // that is how the current page is shown afresh.
            ContentsList_Change(m_ContentsList);
        } else {
            m_ContentsList->SetListIndex(row);
        }
        return;
    }
}

void MainWindow::RefreshWindowContents(bool contents, bool page)
{
    if (contents && App::CurrentPage != 0) {
        RememberContentsListExpanded();
        PopulateContentsList();
    }
    if (page)
        SwitchPage(App::CurrentPage, App::CurrentAccountID);
}

QString MainWindow::WindowTitleFor(const QString &databaseFile, const QString &version)
{
    QString title;
    if (!databaseFile.isEmpty())
        title = MainFileTypes::WithoutDataExtension(QFileInfo(databaseFile).fileName());
    // Only pre-release builds carry the version in the title.
    if (version.contains(QStringLiteral("Pre-Release")))
        title += QStringLiteral(" [") + version + QLatin1Char(']');
    return title;
}

void MainWindow::UpdateWindowTitle(const QString &section)
{
    Q_UNUSED(section)
    const QString title =
        WindowTitleFor(App::MainDatabase ? App::MainDatabase->databaseFile() : QString(), App::GetVersion());
    if (windowTitle() != title)
        setWindowTitle(title);
}

// ---- closing ----------------------------------------------------------------

namespace {

std::function<void(QWidget *)> &updateCheckOnQuit()
{
    static std::function<void(QWidget *)> check;
    return check;
}

} // namespace

void MainWindow::SetUpdateCheckOnQuit(std::function<void(QWidget *)> check)
{
    updateCheckOnQuit() = std::move(check);
}

bool MainWindow::Event_CancelClose(bool appQuitting)
{
    Q_UNUSED(appQuitting)
    // A transaction still being entered over the register is not thrown away
    // unasked; No keeps the program and the form open.
    if (UIHelpers::CheckInlineWindows(this)) {
        const int answer = Interaction::current().ask(
            this, QStringLiteral("The transaction you are entering has not been recorded. Are you sure you want to "
                                 "quit and discard it?"),
            QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 1, 1, QStringLiteral("Quit?"));
        if (answer != 0)
            return true;
        UIHelpers::CloseInlineWindows(this);
    }
    AppDatabase *db = App::MainDatabase.get();
    if (db) {
        closingStep([db] {
            // Only a budget that was read from the file (or chosen since) is
            // written back: -1 means none was ever loaded, and writing it
            // would wipe the one stored.
            if (App::CurrentBudgetId == -1)
                return;
            auto rows = db->select(QStringLiteral("SELECT ID, BudgetId FROM VantrelCoinquill WHERE ID = ?"), {1});
            if (!rows || rows->eof() || rows->field(QStringLiteral("BudgetId")).integerValue() == App::CurrentBudgetId)
                return;
            DataHelpers::EditFailsafe(*rows, *db);
            rows->setField(QStringLiteral("BudgetId"), App::CurrentBudgetId);
            DataHelpers::UpdateFailsafe(*rows, *db, true);
        });
    }
    if (!mMinimized && !mMaximized) {
        // The frame's corner, which move() places at the next start: the
        // client area's corner would put the window lower and further right
        // by the frame's width at every restart.
        Preferences::X = x();
        Preferences::Y = y();
        Preferences::Width = width();
        Preferences::Height = m_content->height();
    }
    Preferences::Maximized = mMaximized;
    // The splitter's place is kept even when it was never dragged, so the
    // settings file always records the layout the user last saw.
    Preferences::SplitterPos = m_MainWindowSplitter->Position();
    closingStep([this] { RememberContentsListExpanded(); });
    closingStep([] { Preferences::SaveOptions(); });
    closingStep([this] {
        if (updateCheckOnQuit())
            updateCheckOnQuit()(this);
    });
    closingStep([db] { DataHelpers::MakeAutomatedBackup(db, 1); });
    bool reset = false;
    // A remote file that cannot take the work back does not keep the user
    // from quitting: asked, the program ends and leaves the working copy.
    closingStep([this, &reset] { reset = App::ResetApp() || MainWindowReset::CloseLeavingWorkingCopy(this); });
    return !reset;
}

void MainWindow::Event_Close()
{
    QCoreApplication::quit();
}

// The main window is the program: Escape, which leaves a dialog, does not
// close it (Ctrl+W and the close box still do).
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    HighContrastFriendlyWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    event->accept();
    HighContrastFriendlyWindow::closeEvent(event);
    Event_Close();
}

// ---- window state events ------------------------------------------------------

void MainWindow::Event_Activate()
{
    if (!m_ContentsList->IsActive())
        m_ContentsList->SetIsActive(true);
    UIHelpers::MakeTopmostInlineWindows(this, true);
}

void MainWindow::Event_Deactivate()
{
    UIHelpers::MakeTopmostInlineWindows(this, false);
}

void MainWindow::Event_Maximize()
{
    mMaximized = true;
    mMinimized = false;
}

void MainWindow::Event_Minimize()
{
    mMinimized = true;
    // An entry that was not recorded is dropped.
    UIHelpers::CloseInlineWindows(this);
}

void MainWindow::Event_Restore()
{
    mMaximized = false;
    mMinimized = false;
}

void MainWindow::Event_Moved()
{
    UIHelpers::ResizeInlineWindows(this);
}

void MainWindow::Event_Resized()
{
    DoResize();
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const Qt::WindowStates now = windowState();
        if ((now & Qt::WindowMinimized) && !(change->oldState() & Qt::WindowMinimized))
            Event_Minimize();
        else if ((now & Qt::WindowMaximized) && !(change->oldState() & Qt::WindowMaximized))
            Event_Maximize();
        else if (!(now & (Qt::WindowMinimized | Qt::WindowMaximized)))
            Event_Restore();
    } else if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            Event_Activate();
        else
            Event_Deactivate();
    }
    HighContrastFriendlyWindow::changeEvent(event);
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    HighContrastFriendlyWindow::moveEvent(event);
    Event_Moved();
    // The window system tells a new frame with the move it makes.
    if (m_frameFit.pending && FrameKnown())
        QTimer::singleShot(0, this, &MainWindow::FitFrameWhenKnown);
}

bool MainWindow::FrameKnown() const
{
    const QWindow *handle = windowHandle();
    return handle && !handle->frameMargins().isNull();
}

void MainWindow::FitFrameWhenKnown()
{
    if (!m_frameFit.pending || !FrameKnown())
        return;
    // A window maximized (or made full screen) meanwhile is the window
    // manager's to place.
    if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        m_frameFit.pending = false;
        return;
    }
    // The frame's margins, not its geometry: while the window system's events
    // come in, the window's frame and inside sizes may be of different moments.
    const QMargins margins = windowHandle()->frameMargins();
    // The kept place, as the window asked for it before it was shown; the
    // window manager may have answered with an older request meanwhile.
    const QRect kept = m_frameFit.frame;
    const QScreen *screen = QGuiApplication::screenAt(QRect(kept.topLeft(), kept.size().grownBy(margins)).center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect wanted = screen ? ScreenPlace::WholeInside(kept.topLeft(), kept.size(), minimumSize(), margins,
                                                           screen->availableGeometry())
                                : geometry();
    // Done once the window stands there; a window manager that keeps a
    // place of its own is not argued with.
    if (geometry() == wanted || ++m_frameFit.tries > 3) {
        m_frameFit.pending = false;
        return;
    }
    setGeometry(wanted);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The window's size is its content area's: the relayout follows that
    // area, once the edge locks inside it have been kept.
    if (watched == m_content && event->type() == QEvent::Resize && m_opened) {
        AnchorKeeper::Propagate(m_content);
        Event_Resized();
    }
    return HighContrastFriendlyWindow::eventFilter(watched, event);
}

// ---- relayout and splitter ------------------------------------------------------

void MainWindow::DoResize()
{
    if (!m_opened)
        return;
    mMaximized = false;
    const int panelHeight = m_MainPanel->height();
    const int panelWidth = m_MainPanel->width();
    if (panelHeight != mOldHeight) {
        const int rowHeight = static_cast<int>((panelHeight - m_AccountBox->y()) / 4.0);
        for (QGroupBox *box : {m_AccountBox, m_CategoryBox, m_ReminderBox, m_BudgetBox, m_PayeeBox, m_NumberItemBox,
                               m_ImportFilterBox})
            box->resize(box->width(), rowHeight);
        const int second = m_AccountBox->y() + m_AccountBox->height();
        m_ReminderBox->move(m_ReminderBox->x(), second);
        m_BudgetBox->move(m_BudgetBox->x(), second);
        const int third = m_ReminderBox->y() + m_ReminderBox->height();
        m_PayeeBox->move(m_PayeeBox->x(), third);
        m_NumberItemBox->move(m_NumberItemBox->x(), third);
        m_ImportFilterBox->move(m_ImportFilterBox->x(), m_PayeeBox->y() + m_PayeeBox->height());
        mOldHeight = panelHeight;
    }
    RectangleControl *reminders = mOverviewControls.RemindersRect;
    if (panelWidth != mOldWidth) {
        const int d = static_cast<int>((panelWidth - mOldWidth) / 2.0);
        for (RectangleControl *rect : {m_NetWorthRect, m_ExpensesRect, reminders})
            rect->resize(rect->width() + d, rect->height());
        reminders->move(reminders->x() + d, reminders->y());
        for (QGroupBox *box : {m_AccountBox, m_CategoryBox, m_ReminderBox, m_BudgetBox, m_PayeeBox, m_NumberItemBox,
                               m_ImportFilterBox})
            box->resize(box->width() + d, box->height());
        for (QGroupBox *box : {m_CategoryBox, m_BudgetBox, m_NumberItemBox})
            box->move(box->x() + d, box->y());
        mOldWidth = panelWidth;
    }
    for (QWidget *moved : {static_cast<QWidget *>(m_NetWorthRect), static_cast<QWidget *>(m_ExpensesRect),
                           static_cast<QWidget *>(reminders), static_cast<QWidget *>(m_AccountBox),
                           static_cast<QWidget *>(m_CategoryBox), static_cast<QWidget *>(m_ReminderBox),
                           static_cast<QWidget *>(m_BudgetBox), static_cast<QWidget *>(m_PayeeBox),
                           static_cast<QWidget *>(m_NumberItemBox), static_cast<QWidget *>(m_ImportFilterBox)}) {
        AnchorKeeper::Relock(moved);
        AnchorKeeper::Propagate(moved);
    }
    UIHelpers::ResizeInlineWindows(this);
    m_ContentsList->viewport()->update();
    // The chart picture has the canvas's size of its drawing; the trend
    // itself is kept, so a resize or a splitter move reads nothing.
    if (App::MainDatabase && App::CurrentPage == PageOverview)
        Overview().RedrawNetWorthChart();
}

void MainWindow::MainWindowSplitter_Open()
{
    m_MainWindowSplitter->AddControl(m_MainPanel, false);
    m_MainWindowSplitter->AddControl(m_ContentsList, true);
    m_MainWindowSplitter->AddControl(m_Canvas1, true);
}

void MainWindow::MainWindowSplitter_SplitterMoved()
{
    DoResize();
    Preferences::SplitterPos = m_MainWindowSplitter->Position();
}
