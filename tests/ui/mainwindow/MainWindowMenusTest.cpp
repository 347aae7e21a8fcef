// The main window's own menu commands: which it offers on each page, and
// that they act on what the window shows.
#include "ProgramSession.h"

#include "app/GuiInteraction.h"
#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "entry/EntryEditors.h"
#include "entry/InlineFormHost.h"
#include "entry/TransactionContainer.h"
#include "entry/TransactionHosts.h"
#include "investments/InvestmentRegistration.h"
#include "platform/calculator/Calculator.h"
#include "search/FindWindow.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/ConfigurationPage.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/MainWindowMenus.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/RegisterListBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMultiMap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using MainWindowMenus::MenuState;

namespace {

QStringList sorted(QStringList items)
{
    items.sort();
    return items;
}

QStringList words(const char *text)
{
    return sorted(QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

} // namespace

// The rules, command by command, against the page table: what each page
// offers, whatever is built of the commands yet.
TEST(MainWindowMenuRules, EachPageOffersItsCommands)
{
    MainWindow window;
    const QList<MainWindowMenus::Command> commands = MainWindowMenus::Commands(window);
    ASSERT_EQ(commands.size(), 24);

    const char *const registerItems = "FilePrint ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete ToolsReconcile "
                                      "EditSelectAll EditDeselectAll EditMarkCleared EditMarkUncleared "
                                      "EditSetCategory EditSetNumber EditSetPayee EditSetMemo ViewPayeeInfo";
    const char *const investmentItems = "FilePrint ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete EditSelectAll "
                                        "EditDeselectAll EditMarkCleared EditMarkUncleared EditSetMemo";
    struct Case
    {
        const char *name;
        MenuState state;
        QString expected;
    };
    const auto state = [](int page, int report, int account, int type, bool row, bool overviewRow, bool copied) {
        MenuState s;
        s.currentPage = page;
        s.panelPage = page;
        s.reportPanelPage = report;
        s.accountId = account;
        s.accountType = type;
        s.registerRowSelected = row;
        s.overviewRowSelected = overviewRow;
        s.copiedTransactions = copied;
        return s;
    };
    const Case cases[] = {
        {"welcome", state(0, 0, -1, -1, false, false, true), QString()},
        {"overview", state(1, 0, -1, -1, false, false, false), QStringLiteral("FilePrint ToolsCurrencies EditFind")},
        {"overview, budget row", state(1, 0, -1, -1, false, true, false),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditCopytoSpreadsheet")},
        {"reports, none yet", state(2, 0, -1, -1, false, false, false), QStringLiteral("ToolsCurrencies EditFind")},
        {"reports, list", state(2, 1, -1, -1, false, false, false),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditCopytoSpreadsheet")},
        {"reports, chart", state(2, 2, -1, -1, false, false, false), QStringLiteral("FilePrint ToolsCurrencies EditFind")},
        {"reports, details", state(2, 3, -1, -1, false, false, false),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditCopytoSpreadsheet")},
        {"configuration", state(3, 0, -1, -1, false, false, true),
         QStringLiteral("ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete")},
        {"register, no account", state(4, 0, -1, -1, false, false, true),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete EditSelectAll EditDeselectAll")},
        {"register, no account, row", state(4, 0, -1, -1, true, false, false),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete EditSelectAll EditDeselectAll "
                        "EditCopytoSpreadsheet")},
        {"bank register", state(4, 0, 7, 0, false, false, false), QString::fromLatin1(registerItems)},
        {"bank register, row and copies", state(4, 0, 7, 0, true, false, true),
         QString::fromLatin1(registerItems) + QStringLiteral(" EditPaste EditCopytoSpreadsheet EditCopy2 EditCut")},
        {"investment register", state(4, 0, 8, 6, false, false, false), QString::fromLatin1(investmentItems)},
        {"investment register, row and copies", state(4, 0, 8, 6, true, false, true),
         QString::fromLatin1(investmentItems) + QStringLiteral(" EditPaste EditCopytoSpreadsheet EditCopy2 EditCut")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted(MainWindowMenus::ItemsToEnable(commands, c.state, false)),
                  words(c.expected.toLatin1().constData()));
    }
}

namespace {

class MainWindowMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        givenProgramStarted(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    }
    void TearDown() override
    {
        quitProgram();
    }

    QString givenFile()
    {
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Menus.cqd"));
        auto db = AppDatabase::CreateNewDatabase(path);
        EXPECT_TRUE(db);
        auto exec = [&db](const QString &sql) { db->SqlExecuteFailsafe(sql, {}, true); };
        exec(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Checking', 0, 1), "
                            "('Brokerage', 6, 1)"));
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal) VALUES "
                            "(1, '2024-03-01', 10), (1, '2024-03-02', 20), (1, '2024-03-03', 30)"));
        checking = 1;
        brokerage = 2;
        db->close();
        return path;
    }

    // Starts the program on the given file, its main window the active one.
    MainWindow *openGivenFile()
    {
        const QString path = givenFile();
        App::ResetState();
        RunLaunchEvents({path});
        auto *window = qobject_cast<MainWindow *>(App::MainWindowPointer);
        if (window)
            TestWindows::activate(window);
        return window;
    }

    // The Edit menu's enabled items, as the user finds them on opening it.
    static QStringList enabledEditItems()
    {
        QMenu *edit = MainMenuBar::Instance()->FindMenu(QStringLiteral("EditMenu"));
        Q_EMIT edit->aboutToShow();
        QStringList items;
        for (QAction *action : edit->actions()) {
            if (!action->isSeparator() && action->isEnabled())
                items << action->objectName();
        }
        return sorted(items);
    }

    ScopedScriptedInteraction user;
    int checking = 0;
    int brokerage = 0;
};

} // namespace

TEST_F(MainWindowMenusTest, TheEditMenuFollowsThePageAndCtrlASelectsEveryRegisterRow)
{
    MainWindow *window = openGivenFile();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(MenuBinding::FrontWindow(), window);

    // Find is the application's; the window adds what its page offers.
    EXPECT_EQ(enabledEditItems(), words("EditFind"));
    window->SwitchPage(MainWindow::PageConfiguration, -1);
    EXPECT_EQ(enabledEditItems(), words("EditFind EditAddItem EditEditItem EditDelete"));
    window->SwitchPage(MainWindow::PageRegister, checking);
    ASSERT_EQ(App::CurrentAccountID, checking);
    // The newest row is selected: the row commands join in.
    EXPECT_EQ(enabledEditItems(),
              words("EditFind EditAddItem EditEditItem EditDelete EditSelectAll EditDeselectAll EditCut EditCopy2 "
                    "EditMarkCleared EditMarkUncleared EditSetMemo EditSetCategory EditSetPayee EditSetNumber "
                    "EditCopytoSpreadsheet"));

    RegisterListBox *list = window->RegisterList();
    ASSERT_EQ(list->RowCount(), 3);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());

    // Add Item raises the register's Add button.
    QSignalSpy added(window->AddTxBtn(), &PushBevelButton::Action);
    QSignalSpy configurationAdd(window->CfgAddBtn(), &PushBevelButton::Action);
    MenuBinding::UpdateMenus();
    EXPECT_TRUE(MenuBinding::Run(QStringLiteral("EditAddItem")));
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(configurationAdd.count(), 0);

    // An empty investment register: no row to cut or copy, and no category, payee or number to set.
    window->SwitchPage(MainWindow::PageRegister, brokerage);
    EXPECT_EQ(enabledEditItems(), words("EditFind EditAddItem EditEditItem EditDelete EditSelectAll EditDeselectAll "
                                        "EditMarkCleared EditMarkUncleared EditSetMemo"));
    window->SwitchPage(MainWindow::PageOverview, -1);
    EXPECT_EQ(enabledEditItems(), words("EditFind"));
    // Open Remote File is always offered, and answered by the main window.
    MenuBinding::UpdateMenus();
    EXPECT_TRUE(MainMenuBar::Instance()->FindItem(QStringLiteral("FileOpenRemoteFile"))->isEnabled());
}

namespace {

// Every item of the menu bar that the user can choose right now.
QStringList enabledMenuItems()
{
    MenuBinding::UpdateMenus();
    QStringList items;
    for (QAction *menuAction : MainMenuBar::Instance()->actions()) {
        if (QMenu *menu = menuAction->menu()) {
            for (QAction *item : menu->actions()) {
                if (!item->isSeparator() && item->isEnabled())
                    items << item->objectName();
            }
        }
    }
    return sorted(items);
}

// Always offered (Check for Update waits for its window; Quit is the platform's).
const char *const kAlways = "FileNew FileOpen FileOpenRemoteFile FileCloseWindow FilePageSetup FileRestore FileQuit "
                            "ToolsCalculator ToolsOptions HelpSupport HelpFeedback HelpLicenseAgreement HelpAbout";
// The application's commands on every page with a file open. Archive Accounts,
// Direct Connect, Online Bill Pay and Save As wait for their windows.
const char *const kWithFile = "FilePassword FileSave ToolsNotes FileImportQif FileImportOfx FileExportQif "
                              "FilePrintChecks ToolsPortfolio EditFind ViewOverview ViewToolsAndReports "
                              "ViewConfiguration FileBackup ToolsBalanceForecast ToolsCurrencies";

QStringList expectedItems(const char *page)
{
    return words((QString::fromLatin1(kAlways) + QLatin1Char(' ') + QString::fromLatin1(kWithFile) + QLatin1Char(' ')
                  + QString::fromLatin1(page))
                     .toLatin1()
                     .constData());
}

} // namespace

// The whole menu bar, page by page, with the main window in front.
TEST_F(MainWindowMenusTest, EveryMenuItemFollowsThePageItIsChosenOn)
{
    MainWindow *window = openGivenFile();
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(enabledMenuItems(), expectedItems("FileImportCsv FilePrint"));
    window->SwitchPage(MainWindow::PageToolsAndReports, -1);
    EXPECT_EQ(enabledMenuItems(), expectedItems("FileImportCsv"));
    window->SwitchPage(MainWindow::PageConfiguration, -1);
    EXPECT_EQ(enabledMenuItems(), expectedItems("FileImportCsv EditAddItem EditEditItem EditDelete"));
    window->SwitchPage(MainWindow::PageRegister, checking);
    EXPECT_EQ(enabledMenuItems(),
              expectedItems("FileImportCsv FilePrint EditAddItem EditEditItem EditDelete ToolsReconcile EditSelectAll "
                            "EditDeselectAll EditMarkCleared EditMarkUncleared EditSetCategory EditSetNumber "
                            "EditSetPayee EditSetMemo ViewPayeeInfo EditCut EditCopy2 EditCopytoSpreadsheet"));
    window->SwitchPage(MainWindow::PageRegister, brokerage);
    EXPECT_EQ(enabledMenuItems(), expectedItems("FilePrint EditAddItem EditEditItem EditDelete EditSelectAll "
                                                "EditDeselectAll EditMarkCleared EditMarkUncleared EditSetMemo"));

    // No file: only what is always offered.
    ASSERT_TRUE(App::ResetApp());
    EXPECT_EQ(App::CurrentPage, MainWindow::PageWelcome);
    EXPECT_EQ(enabledMenuItems(), words(kAlways));
}

namespace {

// What a command can be seen to do: windows, questions, dialogs, changes to
// the file, the page or the register's selection.
struct Observed
{
    QList<QWidget *> windows;
    int visibleWidgets = 0;
    int modal = 0, questions = 0, messages = 0, errors = 0, urls = 0, prints = 0, pageSetups = 0, waits = 0;
    qsizetype filesLeft = 0;
    int page = 0, account = -1;
    QList<int> selection;
    QString transactions;
    bool canPaste = false;
    int calculators = 0;
    int addMenus = 0;
    QString clipboard;

    bool operator==(const Observed &) const = default;
};

QString transactionsText()
{
    QString text;
    if (!App::MainDatabase)
        return text;
    RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext()) {
        for (int i = 0; i < rs->fieldCount(); ++i)
            text += rs->fieldAt(i).stringValue() + QLatin1Char('|');
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

// Every item offered on the overview and on a register does something: no command is a stub.
TEST_F(MainWindowMenusTest, EveryOfferedCommandDoesSomething)
{
    // A calculator the command can find and start.
    const QString bin = newTestFolder();
    QFile calculator(QDir(bin).filePath(QStringLiteral("gnome-calculator")));
    ASSERT_TRUE(calculator.open(QIODevice::WriteOnly));
    calculator.write("#!/bin/sh\n");
    calculator.close();
    calculator.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ':' + oldPath);
    int calculators = 0;
    // Add Item and Edit Item open the transaction form; on the configuration
    // page Add Item asks which kind of record, here a menu the test answers.
    TransactionEntry::RegisterEditors();
    QStringList addMenus;
    ConfigurationPage::SetMenuChooser([&addMenus](QWidget *, const QStringList &items) {
        addMenus << items.join(QLatin1Char(','));
        return QString();
    });
    Calculator::SetStarter([&calculators](const QString &) { return ++calculators > 0; });

    MainWindow *window = openGivenFile();
    ASSERT_NE(window, nullptr);

    ScriptedInteraction &ui = user.ui;
    const auto observe = [&] {
        Observed o;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != window)
                o.windows << w;
        }
        for (QWidget *w : QApplication::allWidgets())
            o.visibleWidgets += w->isVisible() ? 1 : 0;
        o.modal = int(ui.modalWindows.size());
        o.questions = int(ui.questions.size());
        o.messages = int(ui.messages.size());
        o.errors = int(ui.errors.size());
        o.urls = int(ui.openedUrls.size());
        o.prints = ui.printDialogs;
        o.pageSetups = ui.pageSetups;
        o.waits = ui.waitCursors;
        o.filesLeft = ui.files.size();
        o.page = App::CurrentPage;
        o.account = App::CurrentAccountID;
        o.selection = window->RegisterList()->SelectedRows();
        o.transactions = transactionsText();
        o.canPaste = window->Register()->CanPaste();
        o.calculators = calculators;
        o.addMenus = int(addMenus.size());
        o.clipboard = QGuiApplication::clipboard()->text();
        return o;
    };
    // Back to the page with one row selected and no other window open.
    const auto settle = [&](int page, int account) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != window && w->isVisible())
                w->close();
        }
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->SwitchPage(page, account);
        if (page == MainWindow::PageRegister && window->RegisterList()->RowCount() > 0)
            window->RegisterList()->SetSelectedRows({0});
        TestWindows::activate(window);
        ui.files.clear();
        ui.files.enqueue(QString()); // a file dialog takes this "cancel"
        QGuiApplication::clipboard()->clear();
    };

    const QStringList notRun = {QStringLiteral("FileQuit"), QStringLiteral("FileCloseWindow")};
    for (const auto &[page, account] :
         {std::pair{int(MainWindow::PageOverview), -1}, std::pair{int(MainWindow::PageToolsAndReports), -1},
          std::pair{int(MainWindow::PageConfiguration), -1}, std::pair{int(MainWindow::PageRegister), checking}}) {
        settle(page, account);
        const QStringList offered = enabledMenuItems();
        ASSERT_FALSE(offered.isEmpty());
        for (const QString &item : offered) {
            if (notRun.contains(item))
                continue;
            SCOPED_TRACE(item.toStdString() + " on page " + std::to_string(page));
            settle(page, account);
            if (!enabledMenuItems().contains(item))
                continue; // Paste before anything was copied
            const Observed before = observe();
            const bool handled = MenuBinding::Run(item);
            QApplication::processEvents();
            const Observed after = observe();
            const bool ownPage = (item == QLatin1String("ViewOverview") && page == MainWindow::PageOverview)
                                 || (item == QLatin1String("ViewToolsAndReports")
                                     && page == MainWindow::PageToolsAndReports)
                                 || (item == QLatin1String("ViewConfiguration") && page == MainWindow::PageConfiguration);
            if (ownPage) {
                // The page on show: nothing to do, and said so.
                EXPECT_FALSE(handled);
                EXPECT_EQ(before, after);
            } else {
                EXPECT_TRUE(handled);
                EXPECT_FALSE(before == after) << "nothing happened";
            }
        }
    }

    // Close Window closes the window in front, here the About window.
    settle(MainWindow::PageOverview, -1);
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("HelpAbout")));
    QWidget *about = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("AboutWindow"))
            about = w;
    }
    ASSERT_NE(about, nullptr);
    TestWindows::activate(about);
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("FileCloseWindow")));
    EXPECT_FALSE(about->isVisible());

    Calculator::SetStarter(nullptr);
    ConfigurationPage::SetMenuChooser(nullptr);
    qputenv("PATH", oldPath);
    settle(MainWindow::PageOverview, -1);
}

// Ctrl+Q while a transaction is being entered over the register: the user is
// asked, and No keeps the program and the form with what was typed.
TEST_F(MainWindowMenusTest, QuittingWithATransactionBeingEnteredAsksFirst)
{
    TransactionEntry::RegisterEditors();
    MainWindow *window = openGivenFile();
    ASSERT_NE(window, nullptr);
    window->SwitchPage(MainWindow::PageRegister, checking);

    bool formSeen = false;
    QString payeeAfterNo;
    user->onModal = [&](QWidget *opened) {
        QPointer<InlineTransactionWindow> editor = qobject_cast<InlineTransactionWindow *>(opened);
        if (!editor)
            return;
        formSeen = true;
        editor->show();
        editor->Form()->InitialFocusTimer_Action();
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(window->focusWidget(), QStringLiteral("Grocer"));
        user->answers << 1; // No
        QTest::keyClick(window->focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(App::MainWindowPointer, window) << "the program is still running";
        ASSERT_TRUE(editor && InlineEditorWindow::AnyOpen()) << "the form is still open";
        payeeAfterNo = editor->Form()->PayeeCombo()->currentText();
    };
    EXPECT_TRUE(MenuBinding::Run(QStringLiteral("EditAddItem")));
    ASSERT_TRUE(formSeen);
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_EQ(user->questions[0].text, QStringLiteral("The transaction you are entering has not been recorded. Are "
                                                      "you sure you want to quit and discard it?"));
    EXPECT_EQ(payeeAfterNo, QStringLiteral("Grocer"));
}

namespace {

// Modal windows on the screen as the program runs them; questions answered Yes.
class OnScreenUser final : public Interaction
{
public:
    void showError(const ErrorInfo &info) override { messages << info.message; }
    void beep() override {}
    void setWaitCursor(bool) override {}
    void openUrl(const QUrl &) override {}
    void message(QWidget *, const QString &text, const QString &, const QString &) override { messages << text; }
    int ask(QWidget *, const QString &, const QString &, const QStringList &, int, int, const QString &) override
    {
        return 0;
    }
    QString chooseOpenFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseSaveFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseFolder(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    void runModal(QWidget *window, QWidget *parent) override { screen.runModal(window, parent); }

    QStringList messages;

private:
    GuiInteraction screen;
};

} // namespace

// With no window manager (no close box), Currencies, Print Checks and
// Preferences close with Escape or Ctrl+W typed where the keyboard is, and the
// register takes Ctrl+A right after.
TEST_F(MainWindowMenusTest, ModalWindowsCloseFromTheKeyboardAndTheRegisterGetsItBack)
{
    MainWindow *window = openGivenFile();
    ASSERT_NE(window, nullptr);
    window->SwitchPage(MainWindow::PageRegister, checking);
    RegisterListBox *list = window->RegisterList();
    ASSERT_EQ(list->RowCount(), 3);
    list->setFocus();

    OnScreenUser screen;
    Interaction::install(&screen);
    for (const char *command : {"ToolsCurrencies", "FilePrintChecks", "ToolsOptions"}) {
        for (const bool ctrlW : {false, true}) {
            SCOPED_TRACE(std::string(command) + (ctrlW ? " Ctrl+W" : " Escape"));
            QString shown;
            bool closedByKey = false;
            QTimer::singleShot(0, [&] {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal)
                    return;
                shown = QString::fromLatin1(modal->metaObject()->className());
                QWidget *focus = QApplication::focusWidget();
                QWidget *target = focus && modal->isAncestorOf(focus) ? focus : modal;
                if (ctrlW)
                    QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
                else
                    QTest::keyClick(target, Qt::Key_Escape);
                QApplication::processEvents();
                closedByKey = !modal->isVisible();
                if (!closedByKey)
                    modal->close(); // the run goes on
            });
            MenuBinding::UpdateMenus();
            EXPECT_TRUE(MenuBinding::Run(QString::fromLatin1(command)));
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_TRUE(closedByKey) << shown.toStdString();
            QApplication::processEvents();

            list->SetListIndex(-1);
            QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
        }
    }
    Interaction::install(&user.ui);
}

// The find window prints with File > Print; the menu's Ctrl+P and a shortcut
// of the window's own would cancel each other out.
TEST_F(MainWindowMenusTest, OneCtrlPPrintsTheFindWindowInFront)
{
    MainWindow *window = openGivenFile();
    ASSERT_NE(window, nullptr);
    MenuBinding::UpdateMenus();
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditFind")));
    FindWindow *find = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<FindWindow *>(w); candidate && candidate->isVisible())
            find = candidate;
    }
    ASSERT_NE(find, nullptr);
    TestWindows::activate(find);
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && find->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_P, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(user->printDialogs, 1);
    find->close();
}

namespace {

// The access key "&" marks in a caption ("&&" is a literal "&"), or none.
QChar accessKey(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return {};
}

// Each access key of the window's visible controls and menus, with the
// captions that use it.
QMultiMap<QChar, QString> accessKeys(QWidget *window)
{
    QMultiMap<QChar, QString> keys;
    const auto add = [&keys](const QString &caption) {
        if (const QChar key = accessKey(caption); !key.isNull())
            keys.insert(key, caption);
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(button->text());
        else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            add(label->text());
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            add(box->title());
        else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *menu : bar->actions()) {
                if (menu->isVisible())
                    add(menu->text());
            }
        }
    }
    return keys;
}

} // namespace

// No two controls of one window share an access key, so each key reaches
// its control (or menu) at the first press, on every page.
TEST_F(MainWindowMenusTest, NoTwoVisibleControlsShareAnAccessKeyOnAnyPage)
{
    MainWindow *window = openGivenFile();
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char *name;
        int page;
        int account;
    };
    const Case pages[] = {
        {"overview", MainWindow::PageOverview, -1},
        {"reports", MainWindow::PageToolsAndReports, -1},
        {"configuration", MainWindow::PageConfiguration, -1},
        {"bank register", MainWindow::PageRegister, checking},
        {"investment register", MainWindow::PageRegister, brokerage},
    };
    for (const Case &c : pages) {
        SCOPED_TRACE(c.name);
        window->SwitchPage(c.page, c.account);
        // A report's details show Go Back beside the report choices.
        if (c.page == MainWindow::PageToolsAndReports)
            window->ReportBackButton()->show();
        QApplication::processEvents();
        const QMultiMap<QChar, QString> keys = accessKeys(window);
        EXPECT_TRUE(keys.contains(QLatin1Char('E'))) << "the Edit menu";
        for (const QChar key : keys.uniqueKeys()) {
            const QStringList captions = keys.values(key);
            EXPECT_EQ(captions.size(), 1) << QString(key).toStdString() << ": "
                                          << captions.join(QStringLiteral(", ")).toStdString();
        }
        // Alt+E opens the Edit menu.
        QTest::keyClick(window->windowHandle(), Qt::Key_E, Qt::AltModifier);
        QMenu *edit = MainMenuBar::Instance()->FindMenu(QStringLiteral("EditMenu"));
        EXPECT_TRUE(QTest::qWaitFor([edit] { return edit->isVisible(); }, 1000));
        edit->close();
        QApplication::processEvents();
    }
}

// With a form laid over the register, its buttons and the register's bar
// share one window: Alt+R is the form's Record, not the page's Reconcile, and
// the page's keys come back when the form goes.
TEST_F(MainWindowMenusTest, AnInlineFormKeepsItsAccessKeysOverTheRegister)
{
    TransactionEntry::RegisterEditors();
    Investments::RegisterInvestments();
    MainWindow *window = openGivenFile();
    ASSERT_NE(window, nullptr);
    // A security to buy, so that adding in the brokerage asks nothing first.
    App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES (?, ?)"),
                                          {QStringLiteral("Acme"), QStringLiteral("ACME")}, true);
    for (const int account : {checking, brokerage}) {
        SCOPED_TRACE(account == checking ? "bank register" : "investment register");
        window->SwitchPage(MainWindow::PageRegister, account);
        QApplication::processEvents();
        const QString reconcileCaption = window->ReconcileBtn()->text();
        bool formSeen = false;
        user->onModal = [&](QWidget *opened) {
            auto *editor = qobject_cast<InlineFormHost *>(opened);
            if (!editor)
                return;
            formSeen = true;
            editor->show();
            QApplication::processEvents();
            EXPECT_EQ(editor->window(), window);
            const QMultiMap<QChar, QString> keys = accessKeys(window);
            EXPECT_TRUE(keys.contains(QLatin1Char('R')));
            for (const QChar key : keys.uniqueKeys()) {
                const QStringList captions = keys.values(key);
                EXPECT_EQ(captions.size(), 1) << QString(key).toStdString() << ": "
                                              << captions.join(QStringLiteral(", ")).toStdString();
            }
            // An empty form: Record runs and asks for the first missing entry.
            // The form puts the keyboard in its first field once it shows.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return QApplication::focusWidget() && editor->isAncestorOf(QApplication::focusWidget()); },
                2000));
            QWidget *field = QApplication::focusWidget();
            ASSERT_TRUE(field && editor->isAncestorOf(field));
            const qsizetype asked = user->messages.size();
            QTest::keyClick(field, Qt::Key_R, Qt::AltModifier);
            // The button shows itself pressed a moment before it acts.
            EXPECT_TRUE(QTest::qWaitFor([&] { return user->messages.size() > asked; }, 3000)) << "Record did not run";
            EXPECT_FALSE(window->ReconcileBtn()->hasFocus());
            ASSERT_TRUE(InlineEditorWindow::AnyOpen());
            editor->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        };
        EXPECT_TRUE(MenuBinding::Run(QStringLiteral("EditAddItem")));
        EXPECT_TRUE(formSeen);
        EXPECT_FALSE(InlineEditorWindow::AnyOpen());
        EXPECT_EQ(window->ReconcileBtn()->text(), reconcileCaption);
        user->onModal = nullptr;
    }
}
