// The register's rows in the main window, driven as the user drives them:
// heading clicks, the search field, Select All, the bulk changes, edits in the
// inline form and Add. After every step the register must show what a fresh
// build of it in the same order shows, and the inline form must lie on screen
// over its row.
#include "ProgramSession.h"

#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "entry/AmountField.h"
#include "entry/EntryEditors.h"
#include "entry/TransactionContainer.h"
#include "entry/TransactionHosts.h"
#include "prefs/Preferences.h"
#include "ui/mainwindow/DateRanges.h"
#include "store/AppDatabase.h"
#include "store/RecordMaintenance.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/SearchFieldContainer.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

constexpr int kChecking = 1;

class RegisterOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        givenProgramStarted(QDateTime(QDate(2024, 1, 10), QTime(9, 30)));
        TransactionEntry::RegisterEditors();
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Order.cqd"));
        {
            auto db = AppDatabase::CreateNewDatabase(path);
            ASSERT_TRUE(db);
            auto exec = [&db](const QString &sql) { db->SqlExecuteFailsafe(sql, {}, true); };
            exec(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID, InitialBalance) VALUES "
                                "('Checking', 0, 1, 6000), ('Savings', 0, 1, 0)"));
            exec(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Food', 10, 1)"));
            exec(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Deli Express'), ('Grocer'), ('Fuel Stop'), "
                                "('Bookshop'), ('Employer')"));
            // Ids out of date order, several rows on one day (deposits and
            // withdrawals mixed), cleared and reconciled rows, a transfer in
            // from Savings and a split line of Savings into Checking.
            exec(QStringLiteral(
                "INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, CategoryID, Withdrawal, Deposit, "
                "Status, Status2, Memo) VALUES "
                "(1, '2023-12-28', 2, 3, 41.10, NULL, 1, 0, 'week'),"
                "(1, '2023-12-02', 4, 3, 12.00, NULL, 2, 0, ''),"
                "(1, '2023-12-29', 1, 3, 8.45, NULL, 0, 0, 'lunch'),"
                "(1, '2023-12-21', 3, NULL, 55.00, NULL, 1, 0, ''),"
                "(1, '2023-12-28', 1, 3, 9.90, NULL, 0, 0, ''),"
                "(1, '2023-12-02', 5, NULL, NULL, 1800.00, 2, 0, 'pay'),"
                "(1, '2023-12-21', 1, 3, 7.25, NULL, 0, 0, ''),"
                "(2, '2023-12-28', 4, 1, 150.00, NULL, 0, 1, 'to checking'),"
                "(1, '2023-12-02', 1, 3, 6.75, NULL, 1, 0, ''),"
                "(2, '2023-12-15', 2, NULL, 90.00, NULL, 0, 0, 'split')"));
            exec(QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Status) VALUES "
                                "(10, 1, 60.00, 0), (10, 3, 30.00, 0)"));
            // Enough older rows that the register scrolls.
            for (int day = 1; day <= 30; ++day)
                exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, CategoryID, "
                                    "Withdrawal, Status) VALUES (1, '2023-11-%1', %2, 3, %3, %4)")
                         .arg(day, 2, 10, QLatin1Char('0'))
                         .arg(1 + day % 4)
                         .arg(3 + day % 7)
                         .arg(day % 3 == 0 ? 1 : 0));
            db->close();
        }
        RunLaunchEvents({path});
        window = qobject_cast<MainWindow *>(App::MainWindowPointer);
        ASSERT_NE(window, nullptr);
        window->resize(1100, 560);
        TestWindows::activate(window);
        window->SwitchPage(MainWindow::PageRegister, kChecking);
        QApplication::processEvents();
        list = window->RegisterList();
        window->SearchField()->SearchTimer()->setInterval(20);
    }
    void TearDown() override
    {
        quitProgram();
    }

    // A click on a column's heading, as often as it takes to sort that way.
    void sortByHeading(int column, Qt::SortOrder order)
    {
        QHeaderView *header = list->horizontalHeader();
        for (int click = 0; click < 2; ++click) {
            if (list->SortedColumn() == column && list->ColumnSortDirection() == order)
                return;
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QApplication::processEvents();
        }
        ASSERT_EQ(list->SortedColumn(), column);
        ASSERT_EQ(list->ColumnSortDirection(), order);
    }
    void search(const QString &text)
    {
        QLineEdit *field = window->SearchField()->WinSearchField();
        // The register searches only for a field that has the keyboard: after
        // a dialog, a busy machine may not have handed it back to the main
        // window yet.
        TestWindows::activate(window);
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 3000));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        // The search runs a moment after the last key.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->SearchField()->SearchTimer()->isActive(); }, 3000));
        QApplication::processEvents();
    }
    void selectAll()
    {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    }
    // The bulk dialog of an Edit menu item, filled from the keyboard.
    void bulkSet(const char *item, const QString &text)
    {
        user->onModal = [text](QWidget *dialog) {
            dialog->show();
            TestWindows::activate(dialog);
            QTest::keyClicks(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        MenuBinding::UpdateMenus();
        EXPECT_TRUE(MenuBinding::Run(QString::fromLatin1(item)));
        user->onModal = nullptr;
    }
    // The inline form handed to the modal run, shown as the program shows it.
    TransactionContainer *shownForm(QWidget *opened)
    {
        auto *editor = qobject_cast<InlineTransactionWindow *>(opened);
        if (!editor)
            return nullptr;
        editor->show();
        QApplication::processEvents();
        editor->Form()->InitialFocusTimer_Action();
        return editor->Form();
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    void tab(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Return on the selected row opens it inline; the memo is typed over.
    void editMemoOfSelectedRow(const QString &memo)
    {
        bool seen = false;
        user->onModal = [&](QWidget *opened) {
            TransactionContainer *form = shownForm(opened);
            if (!form)
                return;
            seen = true;
            form->MemoField()->setFocus();
            QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focused(), memo);
            QTest::keyClick(focused(), Qt::Key_Return);
        };
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_TRUE(seen);
        user->onModal = nullptr;
    }
    // Add from the keyboard (Alt+A, the Add button's key) with the keys given.
    void addWithKeys(const std::function<void(TransactionContainer *form, QWidget *editor)> &keys)
    {
        bool seen = false;
        user->onModal = [&](QWidget *opened) {
            TransactionContainer *form = shownForm(opened);
            if (!form)
                return;
            seen = true;
            keys(form, opened);
        };
        TestWindows::activate(window);
        list->setFocus();
        // Through the window, as the keyboard sends it: Alt+A is the button's key.
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::AltModifier);
        // The button shows itself pressed a moment before it acts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen && !InlineEditorWindow::AnyOpen(); }, 5000))
            << "no form opened, or it stayed open";
        user->onModal = nullptr;
    }

    // Every row of the register, shown or hidden by the search, as text.
    static QStringList rowsOf(const ThemedListBox &shown)
    {
        QStringList rows;
        const ListBoxModel &model = *shown.Model();
        for (int i = 0; i < model.AllRowCount(); ++i) {
            QStringList cells{model.AllRow(i).tag.toString()};
            for (int column = 0; column < shown.ColumnCount(); ++column)
                cells << model.AllCell(i, column).text;
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    // The register as a fresh opening of it in the same order shows it.
    // Under a date range and Hide Reconciled, as given.
    QStringList freshRows(const QDate &start = QDate(1800, 1, 1), const QDate &end = QDate(3000, 12, 31),
                          bool hideReconciled = false) const
    {
        RegisterListBox fresh;
        fresh.SetColumnCount(10);
        fresh.SortByColumn(list->SortedColumn(), list->ColumnSortDirection());
        UIHelpers::PopulateRegisterList(kChecking, -1, -1, fresh, start, end, true, hideReconciled, true, true, false,
                                        false, true, false);
        if (!UIHelpers::WriteBuiltRegisterBalances(kChecking, fresh))
            UIHelpers::PopulateRegisterListBalances(kChecking, fresh);
        return rowsOf(fresh);
    }
    void expectFreshRegister(const std::string &step, const QDate &start = QDate(1800, 1, 1),
                             const QDate &end = QDate(3000, 12, 31), bool hideReconciled = false)
    {
        SCOPED_TRACE(step);
        const QStringList shown = rowsOf(*list);
        const QStringList fresh = freshRows(start, end, hideReconciled);
        ASSERT_EQ(shown.size(), fresh.size());
        for (qsizetype i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].toStdString(), fresh[i].toStdString()) << "row " << i;
    }
    // Sorted by date, each Balance is the row before it (older) plus its amount.
    void expectRunningBalances()
    {
        const RegisterColumns c = RegisterColumns::FromPreferences();
        ASSERT_EQ(list->SortedColumn(), c.date);
        const bool ascending = list->ColumnSortDirection() == Qt::AscendingOrder;
        auto number = [](QString text) {
            text.remove(QLatin1Char(','));
            return text.isEmpty() ? 0.0 : text.toDouble();
        };
        for (int row = 1; row < list->RowCount(); ++row) {
            const int newer = ascending ? row : row - 1;
            const int older = ascending ? row - 1 : row;
            const double amount = number(list->Cell(newer, c.debit)) + number(list->Cell(newer, c.credit));
            EXPECT_NEAR(number(list->Cell(newer, c.balance)), number(list->Cell(older, c.balance)) + amount, 0.001)
                << "row " << newer << ": " << list->Cell(newer, c.date).toStdString() << " "
                << list->Cell(newer, c.payee).toStdString();
        }
    }
    // The widget lies whole inside the register's viewport.
    bool onScreen(const QWidget *widget) const
    {
        const QRect place(widget->mapTo(list->viewport(), QPoint(0, 0)), widget->size());
        return widget->isVisible() && widget->width() > 1 && widget->height() > 1
               && list->viewport()->rect().contains(place);
    }

    ScopedScriptedInteraction user;
    MainWindow *window = nullptr;
    RegisterListBox *list = nullptr;
};

} // namespace

// Sorted by date oldest first, the newest row is the last one: the register
// opens with it in view, and Add lays the form over it on screen, where the
// keys go and what they type is stored.
TEST_F(RegisterOrder, OldestFirstOpensWithTheNewestRowInViewAndAddShowsItsFormThere)
{
    const RegisterColumns c = RegisterColumns::FromPreferences();
    sortByHeading(c.date, Qt::AscendingOrder);
    // The order is kept: the next opening of the register, from another
    // page, sorts it so.
    window->SwitchPage(MainWindow::PageOverview, -1);
    QApplication::processEvents();
    // Meanwhile the window got smaller: the hidden register learns it when it shows.
    window->resize(1100, 460);
    QApplication::processEvents();
    window->SwitchPage(MainWindow::PageRegister, kChecking);
    QApplication::processEvents();
    ASSERT_EQ(list->ColumnSortDirection(), Qt::AscendingOrder);
    const int last = list->RowCount() - 1;
    ASSERT_GT(last, 20) << "the register must scroll";
    EXPECT_EQ(list->ListIndex(), last);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(last, 0))))
        << "the newest row is out of view";

    // The user scrolls to the top, then adds.
    list->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    addWithKeys([&](TransactionContainer *form, QWidget *editor) {
        EXPECT_TRUE(onScreen(editor)) << "the form is not on screen";
        ASSERT_TRUE(focused() && editor->isAncestorOf(focused()));
        EXPECT_EQ(focused(), form->TransactionDate()->Date_Control1());
        tab(2);
        ASSERT_TRUE(focused() == form->PayeeCombo() || form->PayeeCombo()->isAncestorOf(focused()));
        EXPECT_TRUE(onScreen(form->PayeeCombo())) << "the payee field is not on screen";
        QTest::keyClicks(focused(), QStringLiteral("Corner Cafe"));
        tab();
        ASSERT_EQ(focused(), form->DebitField());
        EXPECT_TRUE(onScreen(form->DebitField()));
        QTest::keyClicks(focused(), QStringLiteral("12.34"));
        tab(2);
        ASSERT_EQ(focused(), form->CategoryCombo());
        QTest::keyClicks(focused(), QStringLiteral("Food"));
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    EXPECT_TRUE(user->messages.isEmpty()) << user->messages.value(0).text.toStdString();
    EXPECT_FALSE(InlineEditorWindow::AnyOpen());
    const QVariant payee = App::MainDatabase->SqlSelectFailsafe(
        QStringLiteral("SELECT p.Name FROM Transactions t JOIN Payees p ON p.ID = t.PayeeID "
                       "WHERE t.Withdrawal = 12.34"))->field(QStringLiteral("Name")).value();
    EXPECT_EQ(payee.toString(), QStringLiteral("Corner Cafe"));
    expectFreshRegister("after the add");
    expectRunningBalances();
}

// A register that leaves entries out (a date range, Hide Reconciled) moves
// its balances by what each write changed, read through the written
// transactions: entries that leave or enter the view, or that it never
// shows, and every balance equals what the file gives (its sums by day,
// read in full for a fresh list). The walk after an edit needs no read of
// the whole account there too.
TEST_F(RegisterOrder, EditsUnderADateRangeOrHideReconciledMoveEveryBalanceToWhatTheFileGives)
{
    AppDatabase &db = *App::MainDatabase;
    auto exec = [&db](const QString &sql, const sqldb::Params &values = {}) {
        db.SqlExecuteFailsafe(sql, values, true);
    };
    auto edit = [&](int id, const QString &sql) {
        QList<int> accounts = DataHelpers::AccountsOfTransactions(db, {id});
        db.NoteSharesBefore({id});
        exec(sql, {id});
        for (int account : DataHelpers::AccountsOfTransactions(db, {id})) {
            if (!accounts.contains(account))
                accounts << account;
        }
        UIHelpers::TransactionsChanged({id}, accounts);
    };
    auto idOf = [&](const char *day, double withdrawal) {
        return db.select(QStringLiteral("SELECT ID FROM Transactions WHERE AccountID = 1 AND TransactionDate = ? "
                                        "AND Withdrawal = ? LIMIT 1"),
                         {QString::fromLatin1(day), withdrawal})
            ->fieldAt(0)
            .integerValue();
    };
    struct Step
    {
        const char *name;
        const char *day; // the transaction, by its day and withdrawal when the view was opened
        double withdrawal;
        const char *sql;
    };
    // Amounts grow step by step, so that a row named by them stays the same.
    const Step steps[] = {
        {"a shown amount changed", "2023-12-29", 8.45, "UPDATE Transactions SET Withdrawal = 18.45 WHERE ID = ?"},
        {"a shown row moved before the range", "2023-12-28", 9.90,
         "UPDATE Transactions SET TransactionDate = '2023-11-20', Withdrawal = 19.90 WHERE ID = ?"},
        {"a row before the range changed", "2023-11-10", 6.00,
         "UPDATE Transactions SET Withdrawal = 16.00, Status = 1 WHERE ID = ?"},
        {"a row moved into the range", "2023-11-12", 8.00,
         "UPDATE Transactions SET TransactionDate = '2023-12-05', Withdrawal = 28.00 WHERE ID = ?"},
        {"a shown row reconciled", "2023-12-21", 7.25, "UPDATE Transactions SET Status = 2, Withdrawal = 17.25 WHERE ID = ?"},
        {"a reconciled row changed", "2023-12-02", 12.00, "UPDATE Transactions SET Withdrawal = 22.00 WHERE ID = ?"},
        {"a cleared row reconciled", "2023-12-02", 6.75, "UPDATE Transactions SET Status = 2 WHERE ID = ?"},
        {"a reconciled row made uncleared", "2023-12-02", 22.00, "UPDATE Transactions SET Status = 0 WHERE ID = ?"},
        {"a row after the range changed", "2023-11-30", 5.00,
         "UPDATE Transactions SET TransactionDate = '2024-01-05', Withdrawal = 35.00 WHERE ID = ?"},
    };
    struct View
    {
        const char *name;
        QDate start;
        QDate end;
        bool hideReconciled;
    };
    const View views[] = {{"December only", QDate(2023, 12, 1), QDate(2023, 12, 31), false},
                          {"hide reconciled", QDate(1800, 1, 1), QDate(3000, 12, 31), true},
                          {"both", QDate(2023, 12, 1), QDate(2023, 12, 31), true}};
    const RegisterColumns c = RegisterColumns::FromPreferences();
    // Each view from the file as the fixture made it.
    exec(QStringLiteral("CREATE TEMP TABLE StartTransactions AS SELECT * FROM Transactions"));
    exec(QStringLiteral("CREATE TEMP TABLE StartSplits AS SELECT * FROM Splits"));
    for (const View &view : views) {
        SCOPED_TRACE(view.name);
        Preferences::TxRange = TxRangeCustom;
        Preferences::TxRangeStartDate = view.start;
        Preferences::TxRangeEndDate = view.end;
        Preferences::HideReconciled = view.hideReconciled;
        for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            exec(QStringLiteral("DELETE FROM Transactions"));
            exec(QStringLiteral("DELETE FROM Splits"));
            exec(QStringLiteral("INSERT INTO Transactions SELECT * FROM temp.StartTransactions"));
            exec(QStringLiteral("INSERT INTO Splits SELECT * FROM temp.StartSplits"));
            window->SwitchPage(MainWindow::PageRegister, kChecking);
            QApplication::processEvents();
            sortByHeading(c.date, order);
            expectFreshRegister("opened", view.start, view.end, view.hideReconciled);
            for (const Step &step : steps) {
                const int id = idOf(step.day, step.withdrawal);
                ASSERT_GT(id, 0) << step.name;
                edit(id, QString::fromLatin1(step.sql));
                QApplication::processEvents();
                expectFreshRegister(std::string(step.name) + (order == Qt::AscendingOrder ? ", oldest first" : ""),
                                    view.start, view.end, view.hideReconciled);
                EXPECT_EQ(window->mAccountBalanceDict->value(kChecking), db.GetAccountBalance(kChecking, false))
                    << step.name;
            }
        }

        // The walk itself, on a list of the same view: it can tell what the
        // write changed without reading the account again.
        RegisterListBox shown;
        shown.SetColumnCount(10);
        shown.SortByColumn(c.date, Qt::DescendingOrder);
        UIHelpers::PopulateRegisterList(kChecking, -1, -1, shown, view.start, view.end, true, view.hideReconciled, true,
                                        true, false, false, true, false);
        ASSERT_TRUE(UIHelpers::WriteBuiltRegisterBalances(kChecking, shown));
        const int outside = idOf("2023-11-03", 6.00);
        const int reconciled = idOf("2023-12-02", 6.75);
        for (const int id : {outside, reconciled}) {
            ASSERT_GT(id, 0);
            db.NoteSharesBefore({id});
            exec(QStringLiteral("UPDATE Transactions SET Withdrawal = Withdrawal + 1 WHERE ID = ?"), {id});
            ASSERT_TRUE(db.TakeShareChanges({id}));
            UIHelpers::PopulateRegisterList(kChecking, id, -1, shown, view.start, view.end, false, view.hideReconciled,
                                            true, true, false, false, true, false);
            const std::optional<Money> balance = UIHelpers::WalkChangedRegisterBalances(kChecking, shown, {id});
            ASSERT_TRUE(balance) << "the whole account read again after a change of " << id;
            EXPECT_EQ(*balance, db.GetAccountBalance(kChecking, false));
            RegisterListBox fresh;
            fresh.SetColumnCount(10);
            fresh.SortByColumn(c.date, Qt::DescendingOrder);
            UIHelpers::PopulateRegisterList(kChecking, -1, -1, fresh, view.start, view.end, true, view.hideReconciled,
                                            true, true, false, false, true, false);
            UIHelpers::PopulateRegisterListBalances(kChecking, fresh);
            EXPECT_EQ(rowsOf(shown), rowsOf(fresh)) << id;
        }
    }
    Preferences::TxRange = TxRangeAllDates;
    Preferences::HideReconciled = false;
}

// Search "Deli", Select All, Set Memo, clear the search: the register is the
// one a fresh opening shows, row for row and balance for balance.
TEST_F(RegisterOrder, ABulkChangeUnderTheSearchLeavesTheRegisterAsAFreshOpeningShowsIt)
{
    for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        SCOPED_TRACE(order == Qt::AscendingOrder ? "oldest first" : "newest first");
        sortByHeading(RegisterColumns::FromPreferences().date, order);
        search(QStringLiteral("Deli"));
        ASSERT_GT(list->HiddenRowCount(), 0);
        selectAll();
        bulkSet("EditSetMemo", order == Qt::AscendingOrder ? QStringLiteral("a") : QStringLiteral("zz"));
        search(QString());
        ASSERT_EQ(list->HiddenRowCount(), 0);
        expectFreshRegister("after the search is cleared");
        expectRunningBalances();
    }
}

// Sorted by another column and then by date again, same-day rows stand in the
// order their balances were walked.
TEST_F(RegisterOrder, SortingByPayeeThenByDateKeepsTheBalancesRunning)
{
    const RegisterColumns c = RegisterColumns::FromPreferences();
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        for (const int other : {c.payee, c.debit, c.credit, c.cleared, c.memo}) {
            sortByHeading(other, Qt::DescendingOrder);
            sortByHeading(c.date, order);
            expectRunningBalances();
        }
    }
}

// A table of the user's sequences; after each step the register equals a
// fresh build of it in the same order.
TEST_F(RegisterOrder, EveryStepLeavesTheRegisterAsAFreshBuildShowsIt)
{
    const RegisterColumns c = RegisterColumns::FromPreferences();
    struct Step
    {
        const char *name;
        std::function<void()> act;
    };
    auto sortStep = [&](const char *name, int column, Qt::SortOrder order) {
        return Step{name, [=, this] { sortByHeading(column, order); }};
    };
    auto selectRowOf = [&](const QString &payee) {
        for (int row = 0; row < list->RowCount(); ++row) {
            if (list->Cell(row, c.payee) == payee) {
                list->SetListIndex(row);
                return;
            }
        }
        ADD_FAILURE() << "no row of " << payee.toStdString();
    };
    const std::vector<std::vector<Step>> sequences = {
        {sortStep("payee up", c.payee, Qt::AscendingOrder), sortStep("memo down", c.memo, Qt::DescendingOrder),
         sortStep("number up", c.number, Qt::AscendingOrder), sortStep("category up", c.category, Qt::AscendingOrder),
         sortStep("cleared down", c.cleared, Qt::DescendingOrder), sortStep("debit up", c.debit, Qt::AscendingOrder),
         sortStep("credit down", c.credit, Qt::DescendingOrder), sortStep("date up", c.date, Qt::AscendingOrder),
         sortStep("date down", c.date, Qt::DescendingOrder)},
        {Step{"search Deli", [&] { search(QStringLiteral("Deli")); }}, Step{"select all", [&] { selectAll(); }},
         Step{"set category", [&] { bulkSet("EditSetCategory", QStringLiteral("Food")); }},
         Step{"set number", [&] { bulkSet("EditSetNumber", QStringLiteral("77")); }},
         Step{"clear", [&] { search(QString()); }}, sortStep("date up", c.date, Qt::AscendingOrder)},
        {sortStep("payee down", c.payee, Qt::DescendingOrder), Step{"search Gro", [&] { search(QStringLiteral("Gro")); }},
         Step{"select all", [&] { selectAll(); }},
         Step{"set payee", [&] { bulkSet("EditSetPayee", QStringLiteral("Bookshop")); }},
         Step{"clear", [&] { search(QString()); }}, sortStep("date down", c.date, Qt::DescendingOrder)},
        {sortStep("date up", c.date, Qt::AscendingOrder), Step{"search Deli", [&] { search(QStringLiteral("Deli")); }},
         Step{"edit one", [&] {
                  selectRowOf(QStringLiteral("Deli Express"));
                  editMemoOfSelectedRow(QStringLiteral("zzz last"));
              }},
         Step{"clear", [&] { search(QString()); }}, sortStep("memo up", c.memo, Qt::AscendingOrder),
         sortStep("date down", c.date, Qt::DescendingOrder)},
        {sortStep("memo up", c.memo, Qt::AscendingOrder), Step{"search Deli", [&] { search(QStringLiteral("Deli")); }},
         Step{"edit one", [&] {
                  selectRowOf(QStringLiteral("Deli Express"));
                  editMemoOfSelectedRow(QStringLiteral("aaa first"));
              }},
         Step{"clear", [&] { search(QString()); }}, sortStep("date up", c.date, Qt::AscendingOrder),
         Step{"add", [&] {
                  addWithKeys([&](TransactionContainer *, QWidget *) {
                      tab(2);
                      QTest::keyClicks(focused(), QStringLiteral("Deli Express"));
                      tab();
                      QTest::keyClicks(focused(), QStringLiteral("4.50"));
                      tab(2);
                      QTest::keyClicks(focused(), QStringLiteral("Food"));
                      QTest::keyClick(focused(), Qt::Key_Return);
                  });
              }},
         sortStep("date down", c.date, Qt::DescendingOrder)},
    };
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        SCOPED_TRACE("sequence " + std::to_string(s));
        window->SwitchPage(MainWindow::PageRegister, kChecking);
        QApplication::processEvents();
        for (const Step &step : sequences[s]) {
            step.act();
            QApplication::processEvents();
            expectFreshRegister(step.name);
        }
        if (list->SortedColumn() == c.date)
            expectRunningBalances();
    }
    EXPECT_TRUE(user->errors.isEmpty());
}

// A write from any window reaches the register and the sidebar through the
// one refresh, which moves the balances by what the write changed: after each
// kind of write, in each order the register can stand in (rows hidden by the
// search too), the register equals a fresh build of it and every account's
// cached balance equals the file's.
TEST_F(RegisterOrder, EditsMoveEveryBalanceToWhatTheFileGives)
{
    const int savings = 2;
    AppDatabase &db = *App::MainDatabase;
    auto exec = [&db](const QString &sql, const sqldb::Params &values = {}) {
        db.SqlExecuteFailsafe(sql, values, true);
    };
    auto insert = [&](const QString &sql, const sqldb::Params &values) {
        exec(sql, values);
        return int(db.LastRowId());
    };
    // As a form's dispatch does: the shares noted before the write (new
    // transactions after it), then the one refresh with every account
    // touched before or after.
    auto edit = [&](const QList<int> &ids, const std::function<void()> &write) {
        QList<int> accounts = DataHelpers::AccountsOfTransactions(db, ids);
        db.NoteSharesBefore(ids);
        write();
        for (int account : DataHelpers::AccountsOfTransactions(db, ids)) {
            if (!accounts.contains(account))
                accounts << account;
        }
        UIHelpers::TransactionsChanged(ids, accounts);
    };
    auto add = [&](const std::function<int()> &write) {
        const int id = write();
        db.NoteNewTransactions({id});
        UIHelpers::TransactionsChanged({id}, DataHelpers::AccountsOfTransactions(db, {id}));
    };
    auto withdrawalOf = [&](int payee) {
        return db.select(QStringLiteral("SELECT ID FROM Transactions WHERE PayeeID = ? AND AccountID = 1 "
                                        "ORDER BY ID LIMIT 1"),
                         {payee})
            ->fieldAt(0)
            .integerValue();
    };
    struct Step
    {
        const char *name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"an amount changed", [&] {
             const int id = withdrawalOf(1);
             edit({id}, [&] { exec(QStringLiteral("UPDATE Transactions SET Withdrawal = Withdrawal + 10 WHERE ID = ?"), {id}); });
         }},
        {"an amount change that moves the row to an earlier date", [&] {
             const int id = withdrawalOf(2);
             edit({id}, [&] {
                 exec(QStringLiteral("UPDATE Transactions SET Withdrawal = 123.45, TransactionDate = '2023-11-04' "
                                     "WHERE ID = ?"), {id});
             });
         }},
        {"a new transfer to another account", [&] {
             add([&] {
                 return insert(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, "
                                              "CategoryID, Withdrawal, Status) VALUES (1, '2023-12-10', 4, ?, 77, 1)"),
                               {savings});
             });
         }},
        {"a transfer in at a rate, from an account of another currency", [&] {
             exec(QStringLiteral("UPDATE Accounts SET CurrencyID = (SELECT ID FROM Currencies WHERE Code = 'EUR') "
                                 "WHERE ID = ?"), {savings});
             add([&] {
                 return insert(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, "
                                              "CategoryID, Withdrawal, Rate, Status2) "
                                              "VALUES (?, '2023-12-21', 5, 1, 50.4, 1.25, 1)"),
                               {savings});
             });
         }},
        {"a split line into the register changed", [&] {
             edit({10}, [&] { exec(QStringLiteral("UPDATE Splits SET Withdrawal = 61.11, Status = 1 WHERE TransactionID = 10 AND CategoryID = 1")); });
         }},
        {"a transaction moved to another account", [&] {
             const int id = withdrawalOf(3);
             edit({id}, [&] { exec(QStringLiteral("UPDATE Transactions SET AccountID = ? WHERE ID = ?"), {savings, id}); });
         }},
        {"a cleared mark set in another window", [&] {
             const int id = withdrawalOf(4);
             edit({id}, [&] { exec(QStringLiteral("UPDATE Transactions SET Status = 1 WHERE ID = ?"), {id}); });
         }},
        {"a transaction deleted", [&] {
             const int id = withdrawalOf(4);
             edit({id}, [&] { DataHelpers::DeleteTransactionFromDB(db, id); });
         }},
    };
    const RegisterColumns c = RegisterColumns::FromPreferences();
    struct Order
    {
        int column;
        Qt::SortOrder order;
        const char *search;
    };
    const Order orders[] = {{c.date, Qt::DescendingOrder, ""},
                            {c.date, Qt::AscendingOrder, ""},
                            {c.payee, Qt::AscendingOrder, ""},
                            {c.date, Qt::DescendingOrder, "deli"},
                            {c.number, Qt::AscendingOrder, ""},
                            {c.number, Qt::DescendingOrder, "deli"}};
    // Check numbers mixed with texts, some of which start with digits.
    exec(QStringLiteral("UPDATE Transactions SET Number = CASE ID % 6 WHEN 0 THEN '99' WHEN 1 THEN '100' "
                        "WHEN 2 THEN '1000A' WHEN 3 THEN 'ATM' WHEN 4 THEN '7' ELSE '' END"));
    window->SwitchPage(MainWindow::PageRegister, kChecking);
    QApplication::processEvents();
    for (const Order &order : orders) {
        sortByHeading(order.column, order.order);
        search(QString::fromLatin1(order.search));
        for (const Step &step : steps) {
            step.run();
            QApplication::processEvents();
            expectFreshRegister(std::string(step.name) + ", sorted by column " + std::to_string(order.column) +
                                ", search \"" + order.search + "\"");
            for (int account : {kChecking, savings}) {
                ASSERT_TRUE(window->mAccountBalanceDict->contains(account)) << account;
                EXPECT_EQ(window->mAccountBalanceDict->value(account), db.GetAccountBalance(account, false))
                    << step.name << ", account " << account;
            }
        }
        search(QString());
    }
    // The walk from the changed rows left the balances running.
    sortByHeading(c.date, Qt::DescendingOrder);
    expectRunningBalances();
    expectFreshRegister("at the end");
}
