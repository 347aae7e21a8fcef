// After a bulk change or a deletion under the register's search, the list
// shows what a new build of the same view shows, whatever the number of rows
// the command touched: the search, the date range and Hide Reconciled apply
// on the road row by row and on the road of a whole rebuild alike.
#include "ProgramSession.h"

#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "editors/BulkWindow.h"
#include "entry/TransactionStore.h"
#include "prefs/Preferences.h"
#include "search/FindWindow.h"
#include "store/AppDatabase.h"
#include "store/RecordMaintenance.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/RegisterRowStore.h"
#include "ui/toolkit/SearchFieldContainer.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

constexpr int kAccount = 1;

// What a user asks for, and under which view.
struct Case
{
    const char *name;
    const char *command;  // the Edit menu item
    const char *search;   // typed into the search field
    const char *value;    // typed into the bulk dialog (unused for Delete)
    bool narrowView;      // Hide Reconciled and a custom date range
};

std::ostream &operator<<(std::ostream &out, const Case &c)
{
    return out << c.name;
}

// "Category 1" holds about 350 of the account's rows (Category 1 and 10 to
// 19 of sixty), so a change of them all passes the row-by-row limit; "Payee 07"
// about 65, so it stays under it.
const Case kCases[] = {
    {"memo_wide", "EditSetMemo", "Category 1", "checked", false},
    {"memo_narrow", "EditSetMemo", "Payee 07", "checked", false},
    {"memo_wide_view", "EditSetMemo", "Category 1", "checked", true},
    {"number_wide", "EditSetNumber", "Category 1", "5150", false},
    {"number_narrow_view", "EditSetNumber", "Payee 07", "5150", true},
    {"payee_wide", "EditSetPayee", "Category 1", "Payee 08", false},
    {"payee_narrow", "EditSetPayee", "Payee 07", "Payee 08", false},
    {"payee_narrow_view", "EditSetPayee", "Payee 07", "Payee 08", true},
    {"category_wide", "EditSetCategory", "Category 1", "Category 2", false},
    {"category_wide_view", "EditSetCategory", "Category 1", "Category 2", true},
    {"category_narrow", "EditSetCategory", "Payee 07", "Category 2", false},
    {"delete_wide", "EditDelete", "Category 1", "", false},
    {"delete_wide_view", "EditDelete", "Category 1", "", true},
    {"delete_narrow", "EditDelete", "Payee 07", "", false},
};

class RegisterRefreshFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        givenProgramStarted(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Refresh.cqd"));
        {
            auto db = AppDatabase::CreateNewDatabase(path);
            ASSERT_TRUE(db);
            givenTwoThousandTransactions(*db);
            db->close();
        }
        RunLaunchEvents({path});
        window = qobject_cast<MainWindow *>(App::MainWindowPointer);
        ASSERT_NE(window, nullptr);
        TestWindows::activate(window);
        list = window->RegisterList();
        field = window->SearchField();
    }
    void TearDown() override
    {
        quitProgram();
    }

    // Account 01 with 2,000 entries over sixty categories and thirty payees
    // from 2023 into March 2024, every seventh reconciled, every twenty-fifth
    // a transfer in from Account 02.
    static void givenTwoThousandTransactions(AppDatabase &db)
    {
        auto exec = [&db](const QString &sql) { db.SqlExecuteFailsafe(sql, {}, true); };
        exec(QStringLiteral("DELETE FROM Accounts"));
        exec(QStringLiteral("INSERT INTO Accounts (ID, Name, Type, InitialBalance, CurrencyID) VALUES "
                            "(1, 'Account 01', 0, 500, 1), (2, 'Account 02', 0, 0, 1)"));
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59) "
                            "INSERT INTO Accounts (ID, Name, Type, Expense) SELECT 100 + i, 'Category ' || i, 10, 1 "
                            "FROM n"));
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 29) "
                            "INSERT INTO Payees (ID, Name) SELECT 1 + i, printf('Payee %02d', i) FROM n"));
        exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO Transactions (AccountID, CategoryID, PayeeID, TransactionDate, Withdrawal, Deposit, Status, "
            "Status2) SELECT CASE WHEN i % 25 = 0 THEN 2 ELSE 1 END, "
            "CASE WHEN i % 25 = 0 THEN 1 ELSE 100 + (i * 7) % 60 END, 1 + i % 30, "
            "DATE('2023-01-01', '+' || (i % 430) || ' days'), "
            "CASE WHEN i % 3 <> 0 THEN (i % 97) + 0.5 END, CASE WHEN i % 3 = 0 THEN (i % 89) + 0.25 END, "
            "CASE WHEN i % 7 = 0 THEN 2 WHEN i % 5 = 0 THEN 1 ELSE 0 END, "
            "CASE WHEN i % 7 = 0 THEN 2 ELSE 0 END FROM n"));
    }

    // A find window showing the transactions of Payee 07.
    static std::unique_ptr<FindWindow> findPayee07()
    {
        auto find = std::make_unique<FindWindow>(nullptr);
        find->show();
        find->PayeeCheck()->setChecked(true);
        find->PayeeCombo()->setCurrentIndex(find->PayeeCombo()->findText(QStringLiteral("Payee 07")));
        find->OkCancelButtonsContainer1()->OkButton()->click();
        return find;
    }

    void typeSearch(const QString &text)
    {
        field->WinSearchField()->setFocus();
        QTest::keyClicks(field->WinSearchField(), text);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !field->SearchTimer()->isActive(); }, 5000));
        QApplication::processEvents();
        list->setFocus();
    }

    // The user's part in the bulk dialog: the value typed, then OK.
    void userTypes(const QString &value)
    {
        user->onModal = [value](QWidget *opened) {
            auto *bulk = qobject_cast<BulkWindow *>(opened);
            ASSERT_NE(bulk, nullptr);
            if (bulk->Type == BulkWindow::ModeCategory || bulk->Type == BulkWindow::ModePayee) {
                bulk->Combo()->setEditText(value);
                bulk->Combo_LostFocus();
            } else {
                bulk->Field()->setText(value);
            }
            bulk->OkCancelButtonsContainer1()->OkButton()->click();
        };
    }

    // Every shown row: its tag and the texts of its cells.
    QStringList shownRows() const
    {
        QStringList rows;
        for (int row = 0; row < list->RowCount(); ++row) {
            QStringList cells{list->RowTag(row).toString()};
            for (int column = 0; column < list->ColumnCount(); ++column)
                cells << list->Cell(row, column);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QStringList shownTags() const
    {
        QStringList tags;
        for (int row = 0; row < list->RowCount(); ++row)
            tags << list->RowTag(row).toString();
        return tags;
    }

    ScopedScriptedInteraction user;
    MainWindow *window = nullptr;
    RegisterListBox *list = nullptr;
    SearchFieldContainer *field = nullptr;
};

class RegisterRefreshView : public RegisterRefreshFile, public ::testing::WithParamInterface<Case>
{
};

} // namespace

TEST_P(RegisterRefreshView, TheListAfterTheCommandIsANewBuildOfTheSameView)
{
    const Case &c = GetParam();
    const QString search = QString::fromLatin1(c.search);
    Preferences::HideReconciled = c.narrowView;
    Preferences::TxRange = c.narrowView ? 3 : 0;
    Preferences::TxRangeStartDate = QDate(2023, 4, 1);
    Preferences::TxRangeEndDate = QDate(2024, 2, 29);
    window->SwitchPage(MainWindow::PageRegister, kAccount);
    typeSearch(search);
    const QStringList before = shownTags();
    ASSERT_GT(before.size(), 20);
    ASSERT_LT(before.size(), list->Model()->AllRowCount());

    const bool deleting = QString::fromLatin1(c.command) == QLatin1String("EditDelete");
    if (deleting) {
        // Every other row shown: some rows stay for the comparison.
        QList<int> rows;
        for (int row = 0; row < list->RowCount(); row += 2)
            rows << row;
        list->SetSelectedRows(rows);
        user->answers.enqueue(0);
    } else {
        window->_EditSelectAll_Action();
        userTypes(QString::fromLatin1(c.value));
    }
    const int selected = int(list->SelectedRows().size());
    MenuBinding::UpdateMenus();
    ASSERT_TRUE(MenuBinding::Run(QString::fromLatin1(c.command)));
    user->onModal = nullptr;
    ASSERT_TRUE(user->errors.isEmpty());
    if (deleting) {
        EXPECT_EQ(App::MainDatabase->select(QStringLiteral("SELECT COUNT(*) FROM Transactions"))->fieldAt(0).integerValue(),
                  2000 - selected);
    }

    // The search box still says what the list shows.
    EXPECT_EQ(field->Text(), search);
    EXPECT_TRUE(field->CancelIcon()->isVisibleTo(field));
    const QStringList after = shownRows();
    const QStringList afterTags = shownTags();
    const bool stays = !deleting && !(QString::fromLatin1(c.value).startsWith(QLatin1String("Payee")) &&
                                      search.startsWith(QLatin1String("Payee"))) &&
                       !(QString::fromLatin1(c.value).startsWith(QLatin1String("Category")) &&
                         search.startsWith(QLatin1String("Category")));
    if (stays) {
        // The rows the user changed still match: the same rows, still selected.
        EXPECT_EQ(afterTags, before);
        EXPECT_EQ(int(list->SelectedRows().size()), list->RowCount());
    }

    // A new build of the register, the same search typed again.
    window->SwitchPage(MainWindow::PageRegister, kAccount);
    ASSERT_TRUE(field->Text().isEmpty());
    typeSearch(search);
    const QStringList fresh = shownRows();
    EXPECT_EQ(after.size(), fresh.size());
    EXPECT_EQ(after, fresh);
}

INSTANTIATE_TEST_SUITE_P(BulkChangesAndDeletion, RegisterRefreshView, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// A bulk change given by its shortcut before the search typed just now has
// run acts on the rows that search shows, not on the rows selected before.
TEST_F(RegisterRefreshFile, ABulkChangeRightAfterTypingActsOnTheRowsTheSearchShows)
{
    window->SwitchPage(MainWindow::PageRegister, kAccount);
    window->_EditSelectAll_Action();
    ASSERT_EQ(list->ListIndex(), 0);
    field->SearchTimer()->setInterval(60000);
    field->WinSearchField()->setFocus();
    QTest::keyClicks(field->WinSearchField(), QStringLiteral("Payee 07"));
    ASSERT_TRUE(field->SearchTimer()->isActive());

    userTypes(QStringLiteral("checked"));
    MenuBinding::UpdateMenus();
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditSetMemo")));
    const int changed = App::MainDatabase->select(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE Memo = 'checked'"))
                            ->fieldAt(0)
                            .integerValue();
    const int payee07 = App::MainDatabase->select(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE PayeeID = 8"))
                            ->fieldAt(0)
                            .integerValue();
    EXPECT_EQ(changed, payee07);
    EXPECT_EQ(list->RowCount(), payee07);
    EXPECT_EQ(int(list->SelectedRows().size()), payee07);
}

// An edit under the search tests only the edited transaction's rows again:
// a hidden row made to read as a match behind the list's back stays hidden,
// where a pass over every row would have shown it.
TEST_F(RegisterRefreshFile, AnEditUnderTheSearchTestsOnlyTheEditedRowsAgain)
{
    window->SwitchPage(MainWindow::PageRegister, kAccount);
    typeSearch(QStringLiteral("Payee 07"));
    const int shown = list->RowCount();
    ASSERT_GT(shown, 1);
    ListBoxModel &model = *list->Model();
    RegisterRowStore &store = RegisterRowStore::Of(model);
    int hidden = -1;
    for (int i = 0; i < model.AllRowCount() && hidden < 0; ++i) {
        if (model.AllRow(i).hidden && model.AllRow(i).record >= 0)
            hidden = i;
    }
    ASSERT_GE(hidden, 0);
    store.Record(model.AllRow(hidden).record).payee = store.Text(QStringLiteral("Payee 07"));

    const int edited = RegisterRowTag::TransactionId(list->RowTag(1));
    App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET Memo = 'checked' WHERE ID = ?"),
                                          {edited}, true);
    UIHelpers::TransactionsChanged({edited}, {kAccount});

    EXPECT_EQ(list->RowCount(), shown);
    EXPECT_TRUE(model.AllRow(hidden).hidden);
    const int memo = RegisterColumns::FromPreferences().memo;
    bool found = false;
    for (int row = 0; row < list->RowCount(); ++row) {
        if (RegisterRowTag::TransactionId(list->RowTag(row)) == edited) {
            found = true;
            EXPECT_EQ(list->Cell(row, memo), QStringLiteral("checked"));
        }
    }
    EXPECT_TRUE(found);
}

// A tick of a row's C box, and Mark as Cleared and Uncleared on a selection,
// store the marks and go through the one refresh of the register's edits:
// the rows stay compact rows of the register's store, the list is a new build
// of the same view (balances and order included, the selection kept), and a
// find window listing the transactions reads them again (their memos were
// changed in the file behind the windows' back).
TEST_F(RegisterRefreshFile, TheClearedBoxAndMarkAsClearedGoThroughTheOneRefresh)
{
    const struct
    {
        const char *name;
        bool narrowView;
        bool byCleared;
    } views[] = {
        {"newest first", false, false},
        {"Hide Reconciled and a date range", true, false},
        {"sorted by C, oldest first", false, true},
    };
    const RegisterColumns c = RegisterColumns::FromPreferences();
    AppDatabase &db = *App::MainDatabase;
    auto status = [&db](int id) {
        return db.select(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {id})->fieldAt(0).integerValue();
    };
    auto ownRow = [&](int row) {
        return list->RowTag(row).typeId() == QMetaType::Int &&
               db.select(QStringLiteral("SELECT AccountID FROM Transactions WHERE ID = ?"), {list->RowTag(row)})
                       ->fieldAt(0)
                       .integerValue() == kAccount;
    };
    // The first own row of Payee 07 from a third of the list down that the test picks.
    auto rowWhere = [&](const std::function<bool(int row)> &picked) {
        for (int row = list->RowCount() / 3; row < list->RowCount(); ++row) {
            if (list->Cell(row, c.payee) == QLatin1String("Payee 07") && ownRow(row) && picked(row))
                return row;
        }
        return -1;
    };
    auto rowOf = [this](int id) {
        for (int row = 0; row < list->RowCount(); ++row) {
            if (list->RowTag(row) == QVariant(id))
                return row;
        }
        return -1;
    };

    const std::unique_ptr<FindWindow> find = findPayee07();
    FindResultsList *found = find->TxList();
    ASSERT_GT(found->RowCount(), 10);
    auto foundMemo = [found](int id) {
        for (int row = 0; row < found->RowCount(); ++row) {
            if (found->RowTag(row).toInt() == id)
                return found->Cell(row, 5);
        }
        return QStringLiteral("(not found)");
    };
    auto memoBehindTheWindows = [&db](int id, const QString &memo) {
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET Memo = ? WHERE ID = ?"), {memo, id}, true);
    };

    int round = 0;
    for (const auto &view : views) {
        SCOPED_TRACE(view.name);
        Preferences::HideReconciled = view.narrowView;
        Preferences::TxRange = view.narrowView ? 3 : 0;
        Preferences::TxRangeStartDate = QDate(2023, 4, 1);
        Preferences::TxRangeEndDate = QDate(2024, 2, 29);
        Preferences::SortColumn = view.byCleared ? c.cleared + 1 : 1;
        Preferences::SortBackwards = !view.byCleared;
        TestWindows::activate(window);
        window->SwitchPage(MainWindow::PageRegister, kAccount);
        const ListBoxModel &model = *list->Model();
        ASSERT_EQ(model.PlainRowCount(), 0);

        // The user ticks an uncleared row's box.
        const int ticked = RegisterRowTag::TransactionId(
            list->RowTag(rowWhere([&](int row) { return list->CellCheck(row, c.cleared) == Qt::Unchecked; })));
        ASSERT_GT(ticked, 0);
        const QString tickMemo = QStringLiteral("ticked %1").arg(++round);
        memoBehindTheWindows(ticked, tickMemo);
        const QModelIndex box = list->model()->index(rowOf(ticked), c.cleared);
        list->scrollTo(box);
        const QRect cell = list->visualRect(box);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          cell.topLeft() + list->CheckBoxRect(cell.width(), cell.height()).center());
        EXPECT_EQ(status(ticked), 1);
        EXPECT_EQ(list->CellCheck(rowOf(ticked), c.cleared), int(Qt::Checked));
        EXPECT_EQ(list->ListIndex(), rowOf(ticked)) << "the click selects the ticked row, wherever it went";
        EXPECT_EQ(list->SelectedRows(), QList<int>{rowOf(ticked)});
        EXPECT_EQ(model.PlainRowCount(), 0) << "the ticked row is written out";
        EXPECT_EQ(foundMemo(ticked).toStdString(), tickMemo.toStdString());

        // Then Mark as Cleared on it, another uncleared row and (where shown)
        // a reconciled one, which stays reconciled; then Mark as Uncleared.
        const int other = RegisterRowTag::TransactionId(list->RowTag(rowWhere([&](int row) {
            return list->CellCheck(row, c.cleared) == Qt::Unchecked && list->RowTag(row) != QVariant(ticked);
        })));
        ASSERT_GT(other, 0);
        const int reconciled = view.narrowView ? -1
                                               : RegisterRowTag::TransactionId(list->RowTag(rowWhere(
                                                     [&](int row) { return list->Cell(row, c.cleared) == "R"; })));
        QList<int> marked{ticked, other};
        if (!view.narrowView) {
            ASSERT_GT(reconciled, 0);
            marked << reconciled;
        }
        const QString markMemo = QStringLiteral("marked %1").arg(round);
        memoBehindTheWindows(other, markMemo);
        auto selectMarked = [&] {
            QList<int> rows;
            for (int id : marked)
                rows << rowOf(id);
            list->SetSelectedRows(rows);
        };
        selectMarked();
        MenuBinding::UpdateMenus();
        ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditMarkCleared")));
        EXPECT_EQ(status(ticked), 1);
        EXPECT_EQ(status(other), 1);
        if (reconciled > 0) {
            EXPECT_EQ(status(reconciled), 2);
        }
        EXPECT_EQ(model.PlainRowCount(), 0);
        EXPECT_EQ(foundMemo(other).toStdString(), markMemo.toStdString());
        EXPECT_EQ(int(list->SelectedRows().size()), int(marked.size()));

        selectMarked();
        MenuBinding::UpdateMenus();
        ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditMarkUncleared")));
        for (int id : marked)
            EXPECT_EQ(status(id), 0) << id;
        EXPECT_EQ(model.PlainRowCount(), 0);
        EXPECT_TRUE(user->errors.isEmpty());

        // The same view built anew.
        const QStringList after = shownRows();
        window->SwitchPage(MainWindow::PageRegister, kAccount);
        const QStringList fresh = shownRows();
        ASSERT_EQ(after.size(), fresh.size());
        for (qsizetype row = 0; row < after.size(); ++row) {
            ASSERT_EQ(after[row].toStdString(), fresh[row].toStdString()) << "row " << row;
        }
    }
}

// What the screen shows of the register and of a find window after a Record,
// an edit of an older transaction's amount and a deletion, each through the
// one refresh of every figure: what the lists show drawn anew, though only
// what changed was drawn again. Newest first at the top and from the middle,
// oldest first at the very end, and under Hide Reconciled.
TEST_F(RegisterRefreshFile, AfterARecordAnEditAndADeletionTheScreenShowsTheListsDrawnAnew)
{
    const struct
    {
        const char *name;
        bool oldestFirst;
        bool hideReconciled;
        int scrollTo; // -1: the very end
    } views[] = {
        {"newest first, at the top", false, false, 0},
        {"newest first, from the middle", false, false, 700},
        {"oldest first, at the very end", true, false, -1},
        {"Hide Reconciled, from the middle", false, true, 400},
    };
    const RegisterColumns c = RegisterColumns::FromPreferences();
    AppDatabase &db = *App::MainDatabase;
    const std::unique_ptr<FindWindow> find = findPayee07();
    FindResultsList *found = find->TxList();
    ASSERT_GT(found->RowCount(), 20);
    const int payee = db.select(QStringLiteral("SELECT ID FROM Payees WHERE Name = 'Payee 07'"))->fieldAt(0).integerValue();

    // The pixels on screen, and the same list painted whole now.
    auto onScreen = [](ThemedListBox &shown) {
        const QPoint at = shown.viewport()->mapTo(shown.window(), QPoint(0, 0));
        return shown.screen()
            ->grabWindow(shown.window()->winId(), at.x(), at.y(), shown.viewport()->width(),
                         shown.viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto drawnAnew = [](ThemedListBox &shown) {
        return shown.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto changed = [&](const QList<int> &ids, const QList<int> &accounts) {
        UIHelpers::TransactionsChanged(ids, accounts);
        QTest::qWait(30);
    };
    auto expectShown = [&](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(onScreen(*list), drawnAnew(*list));
        EXPECT_EQ(onScreen(*found), drawnAnew(*found));
    };

    int round = 0;
    for (const auto &view : views) {
        SCOPED_TRACE(view.name);
        Preferences::HideReconciled = view.hideReconciled;
        Preferences::SortColumn = 1;
        Preferences::SortBackwards = !view.oldestFirst;
        TestWindows::activate(window);
        window->SwitchPage(MainWindow::PageRegister, kAccount);
        if (view.scrollTo < 0)
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        else
            list->SetScrollPosition(view.scrollTo);
        // The balances in sight, whatever the window's width.
        list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
        QTest::qWait(30);
        ASSERT_LE(list->columnViewportPosition(c.balance) + list->columnWidth(c.balance), list->viewport()->width());
        ASSERT_GE(list->columnViewportPosition(c.balance), 0);

        // A Record of today's payment to Payee 07.
        TransactionStore::Entry entry;
        entry.accountId = kAccount;
        entry.date = QDate(2024, 3, 15);
        entry.payeeId = payee;
        entry.categoryId = 101;
        entry.withdrawal = 12.5 + ++round;
        const int recorded = TransactionStore::Store(db, entry);
        ASSERT_GT(recorded, 0);
        db.NoteNewTransactions({recorded});
        changed({recorded}, DataHelpers::AccountsOfTransactions(db, {recorded}));
        expectShown("recorded");

        // A Record dated as a row in the middle of the view: the rows after
        // it, in view, take new balances.
        const int middle = RegisterRowTag::TransactionId(list->RowTag(list->ScrollPosition() + 8));
        TransactionStore::Entry among = entry;
        among.date = db.select(QStringLiteral("SELECT TransactionDate FROM Transactions WHERE ID = ?"), {middle})
                         ->fieldAt(0)
                         .dateValue();
        ASSERT_TRUE(among.date.isValid());
        among.withdrawal = 3.25 + round;
        const int shownAmong = TransactionStore::Store(db, among);
        ASSERT_GT(shownAmong, 0);
        db.NoteNewTransactions({shownAmong});
        changed({shownAmong}, {kAccount});
        expectShown("recorded among the shown rows");

        // An older payment of Payee 07 changes its amount: the balances of
        // every later row move.
        const int older = db.select(QStringLiteral("SELECT MIN(ID) FROM Transactions WHERE PayeeID = ? AND "
                                                   "Withdrawal IS NOT NULL AND TransactionDate > '2023-09-01'"),
                                    {payee})
                              ->fieldAt(0)
                              .integerValue();
        TransactionStore::Entry edit;
        edit.transactionId = older;
        edit.accountId = kAccount;
        edit.date = db.select(QStringLiteral("SELECT TransactionDate FROM Transactions WHERE ID = ?"), {older})
                        ->fieldAt(0)
                        .dateValue();
        edit.payeeId = payee;
        edit.categoryId = 102;
        edit.withdrawal = 40.0 + round;
        ASSERT_EQ(TransactionStore::Store(db, edit), older);
        changed({older}, {kAccount});
        expectShown("an older amount changed");

        // The recorded payment deleted again.
        for (const int id : {recorded, shownAmong}) {
            db.NoteSharesBefore({id});
            db.BeginTransactionFailsafe();
            DataHelpers::DeleteTransactionFromDB(db, id);
            db.CommitTransactionFailsafe();
            changed({id}, {kAccount});
            expectShown("deleted");
        }
    }
}

// New transactions reach a find window through the refresh each in its place
// of the sort, up to a few at a time, or with one sort of the list past that:
// on either side of the limit, and sorted by date or by payee, the window
// shows what the same search made anew shows, row for row.
TEST_F(RegisterRefreshFile, NewTransactionsInAFindWindowStandAsInANewSearch)
{
    AppDatabase &db = *App::MainDatabase;
    const int payee = db.select(QStringLiteral("SELECT ID FROM Payees WHERE Name = 'Payee 07'"))->fieldAt(0).integerValue();
    auto rowsOf = [](FindResultsList &found) {
        QStringList rows;
        for (int row = 0; row < found.RowCount(); ++row) {
            QStringList cells{found.RowTag(row).toString()};
            for (int column = 0; column < found.ColumnCount(); ++column)
                cells << found.Cell(row, column);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    };
    int round = 0;
    for (const int column : {0, 2}) {
        for (const int count : {16, 17}) {
            SCOPED_TRACE(testing::Message() << count << " new, sorted by column " << column);
            const std::unique_ptr<FindWindow> find = findPayee07();
            find->TxList()->SortByColumn(column, column == 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
            QList<int> added;
            db.BeginTransactionFailsafe();
            for (int i = 0; i < count; ++i) {
                TransactionStore::Entry entry;
                entry.accountId = kAccount;
                // Days before, among and after the rows found.
                entry.date = QDate(2023, 1, 1).addDays((i * 37 + round * 11) % 500);
                entry.payeeId = payee;
                entry.categoryId = 100 + i % 5;
                entry.withdrawal = 1.0 + i + round;
                added << TransactionStore::Store(db, entry);
            }
            db.CommitTransactionFailsafe();
            ++round;
            db.NoteNewTransactions(added);
            UIHelpers::TransactionsChanged(added, {kAccount});
            QApplication::processEvents();

            const std::unique_ptr<FindWindow> anew = findPayee07();
            anew->TxList()->SortByColumn(column, column == 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
            EXPECT_EQ(rowsOf(*find->TxList()), rowsOf(*anew->TxList()));
        }
    }
}
