// The register page's controls in the main window: the search field, the
// Customize popup, the Import popup, the Portfolio button and Edit > Copy to
// Spreadsheet.
#include "ProgramSession.h"

#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/DateRangeWindow.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/SearchFieldContainer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Drives the register page's controls in a fully started program with a small database, using key
// presses, clicks and button pushes. SetUp writes and closes the database, launches the program
// with it and opens the first account. Menu commands and popups go to recording callbacks, so
// tests can see what was offered, where it opened and which command was asked for, while choose
// decides which item a popup returns. The recorded lists grow through a test, so a test that looks
// at one popup alone has to clear them first.
class RegisterViewControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The given date settles what "this month" means: the two March transactions are in it and
        // the January one is not.
        givenProgramStarted(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        // Notes the command's name in place of running it, so no import or portfolio window opens.
        MainWindow::SetMenuCommandRunner([this](const QString &item) {
            commandsRun << item;
            return true;
        });
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("View.cqd"));
        {
            auto db = AppDatabase::CreateNewDatabase(path);
            ASSERT_TRUE(db);
            auto exec = [&db](const QString &sql) { db->SqlExecuteFailsafe(sql, {}, true); };
            // Later statements rely on the ids a new database hands out in order: Checking is 1
            // and Brokerage 2, and the payees are 1 to 3 as listed.
            exec(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Checking', 0, 1), "
                                "('Brokerage', 6, 1)"));
            exec(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Grocery Mart'), ('Rent Co'), ('Groceries Plus')"));
            // Each transaction has a different status. Grocery Mart, with status 2, is the one
            // that hiding reconciled rows removes.
            exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, Withdrawal, Status) VALUES "
                                "(1, '2024-01-10', 1, 10, 2), (1, '2024-03-02', 2, 20, 0), (1, '2024-03-03', 3, 30, 1)"));
            db->close();
        }
        RunLaunchEvents({path});
        window = qobject_cast<MainWindow *>(App::MainWindowPointer);
        ASSERT_NE(window, nullptr);
        // Keyboard focus needs an active window, and several tests type into whatever holds the
        // focus.
        TestWindows::activate(window);
        window->SwitchPage(MainWindow::PageRegister, 1);
        // Stands in for showing the menu: it records the position, the captions with "-" for
        // separators, and the checked items. It returns the item named by choice, or null when
        // choice is empty or not on the menu, which counts as choosing nothing.
        window->SetRegisterPopupRunner([this](QMenu &menu, const QPoint &at) -> QAction * {
            places << at;
            QStringList captions;
            QAction *pick = nullptr;
            for (QAction *action : menu.actions()) {
                captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
                if (action->isChecked())
                    checked << action->text();
                if (!choice.isEmpty() && action->text() == choice)
                    pick = action;
            }
            popups << captions;
            return pick;
        });
    }
    void TearDown() override
    {
        // The runner is not tied to a window and its lambda holds this fixture's address, so it
        // has to be removed before the fixture is destroyed.
        MainWindow::SetMenuCommandRunner({});
        quitProgram();
    }
    // Finds payees by their text in any column, so it does not depend on the column order. It
    // knows only the three payees that SetUp inserts, and returns them in row order.
    QStringList payees() const
    {
        QStringList out;
        RegisterListBox *list = window->RegisterList();
        for (int r = 0; r < list->RowCount(); ++r) {
            for (int c = 0; c < list->ColumnCount(); ++c) {
                if (list->Cell(r, c).startsWith(QStringLiteral("Gro")) || list->Cell(r, c) == QStringLiteral("Rent Co"))
                    out << list->Cell(r, c);
            }
        }
        return out;
    }
    QStringList sortedPayees() const
    {
        QStringList out = payees();
        out.sort();
        return out;
    }
    // Pushes the button with caption as the item to pick; an empty caption opens the menu and
    // leaves it. This works only because the popup runs within Push, as the choice is cleared
    // right after so that it cannot leak into a later popup.
    void choose(const QString &caption, PushBevelButton *button)
    {
        choice = caption;
        button->Push();
        choice.clear();
    }

    // As a member it is in place before SetUp and lasts until after TearDown, so dialogs during
    // launch and quit are covered too.
    ScopedScriptedInteraction user;
    MainWindow *window = nullptr;
    QStringList commandsRun;
    QList<QStringList> popups;
    QStringList checked;
    QList<QPoint> places; // where each popup was asked to open
    QString choice;
};

} // namespace

TEST_F(RegisterViewControls, TypingInTheSearchFieldFiltersAndChoosingTheAccountAgainClearsIt)
{
    SearchFieldContainer *field = window->SearchField();
    ASSERT_TRUE(field->isVisible());
    const QStringList all = payees();
    ASSERT_EQ(all.size(), 3);
    // The search starts from a timer after typing. A 30 ms interval keeps the test quick, while
    // the waits below allow up to two seconds and return as soon as the row count fits.
    field->SearchTimer()->setInterval(30);
    field->WinSearchField()->setFocus();
    QTest::keyClicks(field->WinSearchField(), QStringLiteral("gro"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->RegisterList()->RowCount() == 2; }, 2000));
    // Adds to the text already typed, giving "groceri". Grocery Mart has a "y" at that place, so
    // only Groceries Plus is left.
    QTest::keyClicks(field->WinSearchField(), QStringLiteral("ceri"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->RegisterList()->RowCount() == 1; }, 2000));
    EXPECT_EQ(payees(), QStringList({QStringLiteral("Groceries Plus")}));
    // Four backspaces take away "ceri" and leave "gro", which must bring Grocery Mart back.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(field->WinSearchField(), Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->RegisterList()->RowCount() == 2; }, 2000));
    // Built from the full list, so the rows must also be back in their original order.
    QStringList gro = all;
    gro.removeAll(QStringLiteral("Rent Co"));
    EXPECT_EQ(payees(), gro);

    // A new build of the register starts with an empty field and every row.
    window->SwitchPage(MainWindow::PageRegister, 1);
    EXPECT_TRUE(field->Text().isEmpty());
    EXPECT_EQ(payees(), all);
    // Typing after the reset searches again.
    field->WinSearchField()->setFocus();
    QTest::keyClicks(field->WinSearchField(), QStringLiteral("rent"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->RegisterList()->RowCount() == 1; }, 2000));
}

TEST_F(RegisterViewControls, CustomizeStoresTheRangeAndHidesReconciledRows)
{
    // Serves as a marker: rebuilding the register empties the field, so text that is still there
    // shows that no rebuild took place.
    window->SearchField()->SetText(QStringLiteral("left over"));
    choose(QString(), window->CustomizeBtn());
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0], QStringList({"Show all transactions", "Show this week's transactions",
                                      "Show this month's transactions", "Show this year's transactions",
                                      "Custom date range...", "-", "Hide Reconciled transactions"}));
    EXPECT_EQ(checked, QStringList({"Show all transactions"}));
    // Choosing nothing changes nothing.
    EXPECT_EQ(window->SearchField()->Text(), QStringLiteral("left over"));

    choose(QStringLiteral("Show this month's transactions"), window->CustomizeBtn());
    EXPECT_EQ(Preferences::TxRange, 1);
    EXPECT_TRUE(window->SearchField()->Text().isEmpty());
    // Grocery Mart is dated January and falls outside March. Sorted, because only the set of rows
    // matters here.
    EXPECT_EQ(sortedPayees(), QStringList({"Groceries Plus", "Rent Co"}));

    choose(QStringLiteral("Hide Reconciled transactions"), window->CustomizeBtn());
    EXPECT_TRUE(Preferences::HideReconciled);
    // The range and the reconciled switch are separate settings, so changing one must leave the
    // other alone.
    EXPECT_EQ(Preferences::TxRange, 1);
    choose(QStringLiteral("Show all transactions"), window->CustomizeBtn());
    EXPECT_EQ(payees().size(), 2); // the reconciled Grocery Mart stays out
    // The same item works as a toggle, so choosing it again turns hiding off.
    choose(QStringLiteral("Hide Reconciled transactions"), window->CustomizeBtn());
    EXPECT_FALSE(Preferences::HideReconciled);
    EXPECT_EQ(payees().size(), 3);

    // A cancelled custom range keeps the range but keeps the dates it made.
    user->onModal = [](QWidget *dialog) {
        if (auto *range = qobject_cast<DateRangeWindow *>(dialog))
            range->OkCancelButtonsContainer1()->CancelButton()->click();
    };
    checked.clear();
    choose(QStringLiteral("Custom date range..."), window->CustomizeBtn());
    // The range is still 0, show all, while the start date has become the day the program was
    // started with.
    EXPECT_EQ(Preferences::TxRange, 0);
    EXPECT_EQ(Preferences::TxRangeStartDate, QDate(2024, 3, 15));
    // Fills in the window's result fields directly, as if the dates had been picked and confirmed.
    user->onModal = [](QWidget *dialog) {
        if (auto *range = qobject_cast<DateRangeWindow *>(dialog)) {
            range->SelectedStartDate = QDate(2024, 3, 1);
            range->SelectedEndDate = QDate(2024, 3, 2);
            range->ButtonResult = ButtonResultOk;
        }
    };
    choose(QStringLiteral("Custom date range..."), window->CustomizeBtn());
    EXPECT_EQ(Preferences::TxRange, 3);
    EXPECT_EQ(Preferences::TxRangeStartDate, QDate(2024, 3, 1));
    EXPECT_EQ(Preferences::TxRangeEndDate, QDate(2024, 3, 2));
    // Rent Co is dated 2 March, the last day of the range, so the end date counts as inside.
    // Groceries Plus, a day later, is out.
    EXPECT_EQ(payees(), QStringList({"Rent Co"}));
    // The preference is static and outlives this fixture, so the custom range must not stay behind
    // for the next test.
    Preferences::TxRange = 0;
}

// Opened from the keyboard, a button's menu comes up under the button, not
// wherever the mouse pointer happens to be.
TEST_F(RegisterViewControls, ButtonMenusOpenedFromTheKeyboardOpenUnderTheirButton)
{
    // Puts the pointer in the far corner of the window, so a menu opened at the pointer would be
    // at a clearly different place.
    QCursor::setPos(window->mapToGlobal(QPoint(window->width() - 5, window->height() - 5)));
    for (QWidget *button : {static_cast<QWidget *>(window->CustomizeBtn()), static_cast<QWidget *>(window->ImportBtn())}) {
        SCOPED_TRACE(button->objectName().toStdString());
        button->setFocus();
        // The key goes to the focused widget, so the test must stop here if the button did not
        // take the focus.
        ASSERT_EQ(QApplication::focusWidget(), button);
        // Forgets the previous button's popup, so that index 0 is this button's.
        places.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_EQ(places.size(), 1);
        // The point (0, height) lies just below the button's lower left corner, turned into screen
        // coordinates.
        EXPECT_EQ(places[0], button->mapToGlobal(QPoint(0, button->height())));
    }
}

TEST_F(RegisterViewControls, ImportPopupAndPortfolioRunTheMenusCommands)
{
    choose(QStringLiteral("Import QIF..."), window->ImportBtn());
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0], QStringList({"Import OFX/QFX...", "Import QIF...", "Import CSV...", "Direct Connect..."}));
    EXPECT_EQ(commandsRun, QStringList({"FileImportQif"}));

    // Account 2 is the Brokerage one: its page offers the Portfolio button, and its import menu
    // has no CSV item.
    window->SwitchPage(MainWindow::PageRegister, 2);
    EXPECT_TRUE(window->PortfolioBtn()->isVisibleTo(window));
    choose(QString(), window->ImportBtn());
    EXPECT_EQ(popups[1], QStringList({"Import OFX/QFX...", "Import QIF...", "Direct Connect..."}));
    // Leaving the menu without a choice must not run a command, so the count stays at one.
    EXPECT_EQ(commandsRun.size(), 1);
    QTest::mouseClick(window->PortfolioBtn(), Qt::LeftButton);
    EXPECT_EQ(commandsRun, QStringList({"FileImportQif", "ToolsPortfolio"}));
}

TEST_F(RegisterViewControls, CopyToSpreadsheetCopiesTheSelectedRegisterRows)
{
    RegisterListBox *list = window->RegisterList();
    ASSERT_EQ(list->RowCount(), 3);
    // Skips the middle row, so copying the whole list instead of the selection would give one line
    // too many.
    list->SetSelectedRows({0, 2});
    // Known old text, so the checks below can pass only if the command really replaced it.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    MenuBinding::UpdateMenus();
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditCopytoSpreadsheet")));
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Headings, the two selected rows, and the empty rest after the last line end.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].split(QLatin1Char('\t')).size(), list->ColumnCount());
    EXPECT_EQ(lines[1].split(QLatin1Char('\t')).size(), list->ColumnCount());
    EXPECT_TRUE(lines[1].contains(list->Cell(0, 2)) || lines[1].contains(list->Cell(0, 1)));

    // Nothing to copy on the configuration page: the clipboard keeps its text.
    window->SwitchPage(MainWindow::PageConfiguration, -1);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // Called directly and not through the menu, so the action itself has to leave the clipboard
    // alone.
    window->_EditCopytoSpreadsheet_Action();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}
