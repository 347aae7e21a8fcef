// The register's gestures over registers of several sizes, newest first and
// oldest first, driven as the user drives them: heading clicks, Ctrl+Home and
// Ctrl+End (with Shift), Mark as Cleared and Mark as Uncleared of 1, 10 and
// 1,600 rows. After each: the selection the gesture leaves, its row in view,
// the statuses the file holds and every row and balance as a fresh build of
// the register gives them.
//
// The suite runs registers of a few thousand and some twenty thousand rows,
// which take both roads of the refresh (row by row and a rebuild) that the
// large files take; the trials (label "trials") run the files of 100,000 and
// 1,000,000 transactions (CQ_REGISTER_SIZES).
#include "ProgramSession.h"

#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "entry/EntryEditors.h"
#include "entry/TransactionContainer.h"
#include "entry/TransactionHosts.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/ListBoxExtensions.h"
#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/RegisterListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

constexpr int kChecking = 1;

// Transactions over Checking and Savings, dated over five years, several a
// day, ids out of date order: most Checking's own, every fifth a transfer
// from Savings into Checking, some from Checking into itself (two rows of
// one tag, whose marks both land on its own side, so never reconciled
// there), every 250th split with a line into Checking; uncleared, cleared
// and reconciled on either side (with marked; else none is marked).
QString makeFile(int count, bool marked = true)
{
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Gestures%1.cqd").arg(count));
    auto db = AppDatabase::CreateNewDatabase(path);
    if (!db)
        return QString();
    auto exec = [&db](const QString &sql, const sqldb::Params &params = {}) {
        db->SqlExecuteFailsafe(sql, params, true);
    };
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID, InitialBalance) VALUES "
                        "('Checking', 0, 1, 2500), ('Savings', 0, 1, 900)"));
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Food', 10, 1)"));
    exec(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Deli Express'), ('Grocer'), ('Fuel Stop'), "
                        "('Ökoladen'), ('Employer')"));
    db->BeginTransactionFailsafe();
    exec(QStringLiteral(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
             "INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, CategoryID, Withdrawal, Deposit, Status, "
             "Status2, Number, Memo) SELECT "
             "CASE WHEN i % 5 = 0 THEN 2 ELSE 1 END, "
             "DATE('2020-01-01', '+' || (i * 7919 % 1826) || ' days'), 1 + i % 5, "
             "CASE WHEN i % 250 = 0 THEN NULL WHEN i % 5 = 0 OR i % 37 = 0 THEN 1 ELSE 3 END, "
             "CASE WHEN i % 3 <> 0 THEN (i % 97) + 0.25 END, CASE WHEN i % 3 = 0 THEN (i % 89) + 10.5 END, "
             "CASE WHEN i % 11 = 0 AND i % 37 <> 0 THEN 2 WHEN i % 4 = 0 THEN 1 ELSE 0 END, "
             "CASE WHEN i % 13 = 0 THEN 2 WHEN i % 2 = 0 THEN 1 ELSE 0 END, "
             "CASE WHEN i % 7 = 0 THEN 'ATM' ELSE CAST(1000 + i % 900 AS TEXT) END, "
             "CASE i % 4 WHEN 0 THEN 'week ' || (i % 52) WHEN 1 THEN '' ELSE 'note' END FROM n"),
         {count});
    exec(QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Status) "
                        "SELECT ID, 1, Withdrawal, Deposit, ID % 3 FROM Transactions WHERE CategoryID IS NULL"));
    if (!marked) {
        exec(QStringLiteral("UPDATE Transactions SET Status = 0, Status2 = 0"));
        exec(QStringLiteral("UPDATE Splits SET Status = 0"));
    }
    db->CommitTransactionFailsafe();
    db->close();
    return path;
}

QList<int> sizes()
{
    const QByteArray asked = qgetenv("CQ_REGISTER_SIZES");
    if (asked.isEmpty())
        return {2000, 40000};
    QList<int> out;
    for (const QByteArray &size : asked.split(','))
        out << size.toInt();
    return out;
}

class RegisterGestures : public ::testing::Test
{
protected:
    void open(const QString &path, bool oldestFirst)
    {
        givenProgramStarted(QDateTime(QDate(2025, 6, 1), QTime(9, 30)));
        TransactionEntry::RegisterEditors();
        Preferences::SortColumn = RegisterColumns::FromPreferences().date + 1;
        Preferences::SortBackwards = !oldestFirst;
        RunLaunchEvents({path});
        window = qobject_cast<MainWindow *>(App::MainWindowPointer);
        ASSERT_NE(window, nullptr);
        window->resize(1100, 560);
        window->show();
        TestWindows::activate(window);
        window->SwitchPage(MainWindow::PageRegister, kChecking);
        QApplication::processEvents();
        list = window->RegisterList();
        list->setFocus();
    }
    void TearDown() override
    {
        if (window)
            quitProgram();
    }

    void key(int keyCode, Qt::KeyboardModifiers modifiers)
    {
        list->setFocus();
        QTest::keyClick(list, Qt::Key(keyCode), modifiers);
        QApplication::processEvents();
    }
    void clickHeading(int column)
    {
        QHeaderView *header = list->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }
    void sortBy(int column, Qt::SortOrder order)
    {
        for (int click = 0; click < 2 && !(list->SortedColumn() == column && list->ColumnSortDirection() == order);
             ++click)
            clickHeading(column);
        ASSERT_EQ(list->SortedColumn(), column);
        ASSERT_EQ(list->ColumnSortDirection(), order);
    }
    QStringList selectedTags() const
    {
        QStringList tags;
        for (int row : list->SelectedRows())
            tags << list->RowTag(row).toString();
        return tags;
    }
    // The rows with their twins: a transfer into its own account shows two
    // rows of one tag, which a selection by tags cannot tell apart.
    QList<int> withTwins(const QList<int> &rows) const
    {
        QSet<QString> tags;
        for (int row : rows)
            tags.insert(list->RowTag(row).toString());
        QList<int> out;
        for (int row = 0; row < list->RowCount(); ++row) {
            if (tags.contains(list->RowTag(row).toString()))
                out << row;
        }
        return out;
    }
    // The row lies whole inside the list's viewport.
    bool inView(int row) const
    {
        const QRect place = list->visualRect(list->model()->index(row, 0));
        return row >= 0 && place.isValid() && place.top() >= 0 && place.bottom() <= list->viewport()->height();
    }
    // The status the file holds for a row, on the register's side.
    int storedStatus(const QVariant &tag) const
    {
        AppDatabase &db = *App::MainDatabase;
        const QString text = tag.toString();
        if (text.contains(QLatin1Char(';')))
            return db.select(QStringLiteral("SELECT Status FROM Splits WHERE ID = ?"), {text.section(QLatin1Char(';'), 1).toInt()})
                ->fieldAt(0)
                .integerValue();
        RecordSetPtr rs =
            db.select(QStringLiteral("SELECT AccountID, Status, Status2 FROM Transactions WHERE ID = ?"), {text.toInt()});
        return rs->fieldAt(rs->fieldAt(0).integerValue() == kChecking ? 1 : 2).integerValue();
    }

    static QString rowText(const ThemedListBox &shown, int fullIndex)
    {
        const ListBoxModel &model = *shown.Model();
        QStringList cells{model.AllRow(fullIndex).tag.toString()};
        for (int column = 0; column < shown.ColumnCount(); ++column)
            cells << model.AllCell(fullIndex, column).text;
        return cells.join(QLatin1Char('|'));
    }
    // Every row, shown or not, and every balance as a fresh build in the same order gives them.
    void expectFreshRegister()
    {
        RegisterListBox fresh;
        fresh.SetColumnCount(10);
        fresh.SortByColumn(list->SortedColumn(), list->ColumnSortDirection());
        UIHelpers::PopulateRegisterList(kChecking, -1, -1, fresh, QDate(1800, 1, 1), QDate(3000, 12, 31), true, false,
                                        true, true, false, false, true, false);
        if (!UIHelpers::WriteBuiltRegisterBalances(kChecking, fresh))
            UIHelpers::PopulateRegisterListBalances(kChecking, fresh);
        ASSERT_EQ(list->Model()->AllRowCount(), fresh.Model()->AllRowCount());
        if (!window->RegisterSearch().isEmpty()) {
            ListBoxExtensions::ShowRowsContaining(fresh, window->RegisterSearch());
            EXPECT_EQ(list->RowCount(), fresh.RowCount()) << "the rows the search shows";
        }
        int reported = 0;
        for (int i = 0; i < fresh.Model()->AllRowCount() && reported < 5; ++i) {
            const QString shown = rowText(*list, i);
            const QString built = rowText(fresh, i);
            if (shown != built) {
                ADD_FAILURE() << "row " << i << "\n shown " << shown.toStdString() << "\n fresh " << built.toStdString();
                ++reported;
            }
        }
    }

    ScopedScriptedInteraction user;
    MainWindow *window = nullptr;
    RegisterListBox *list = nullptr;
};

} // namespace

TEST_F(RegisterGestures, EachGestureLeavesItsSelectionInViewTheFileAndAFreshRegister)
{
    const RegisterColumns c = RegisterColumns::FromPreferences();
    for (const int size : sizes()) {
        const QString path = makeFile(size);
        ASSERT_FALSE(path.isEmpty());
        for (const bool oldestFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << " transactions, " << (oldestFirst ? "oldest" : "newest")
                                            << " first");
            open(path, oldestFirst);
            const Qt::SortOrder byDate = oldestFirst ? Qt::AscendingOrder : Qt::DescendingOrder;
            const int rows = list->RowCount();
            ASSERT_GT(rows, 1000);

            {
                SCOPED_TRACE("a heading click and back, the selected row far from the top");
                list->SetListIndex(rows / 2);
                list->SetScrollPosition(0);
                const QStringList selected = selectedTags();
                sortBy(c.payee, Qt::AscendingOrder);
                EXPECT_EQ(selectedTags(), selected);
                EXPECT_TRUE(inView(list->ListIndex()));
                expectFreshRegister();
                sortBy(c.date, byDate);
                EXPECT_EQ(selectedTags(), selected);
                EXPECT_TRUE(inView(list->ListIndex()));
                expectFreshRegister();
            }
            {
                SCOPED_TRACE("Ctrl+End, Ctrl+Home, Ctrl+Shift+End");
                list->SetListIndex(rows / 3);
                key(Qt::Key_End, Qt::ControlModifier);
                EXPECT_EQ(list->SelectedRows(), QList<int>{rows - 1});
                EXPECT_TRUE(inView(rows - 1));
                key(Qt::Key_Home, Qt::ControlModifier);
                EXPECT_EQ(list->SelectedRows(), QList<int>{0});
                EXPECT_TRUE(inView(0));
                key(Qt::Key_Down, Qt::NoModifier);
                key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
                const QList<int> fromSecond = list->SelectedRows();
                ASSERT_EQ(fromSecond.size(), rows - 1);
                EXPECT_EQ(fromSecond.first(), 1);
                EXPECT_TRUE(inView(rows - 1));
                key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
                EXPECT_EQ(list->SelectedRows(), (QList<int>{0, 1})) << "from the row it grew from to the first";
            }
            for (const int count : {1, 10, 1600}) {
                // Rows from a little below the top, some reconciled among them.
                const int first = 7;
                QList<int> marked;
                for (int row = first; row < first + count && row < rows; ++row)
                    marked << row;
                marked = withTwins(marked);
                for (const bool cleared : {true, false, true}) {
                    SCOPED_TRACE(testing::Message() << (cleared ? "Mark as Cleared" : "Mark as Uncleared") << " of "
                                                    << count << " rows");
                    list->SetSelectedRows(marked);
                    list->SetScrollPosition(first);
                    const QStringList selected = selectedTags();
                    QList<int> before;
                    for (int row : marked)
                        before << storedStatus(list->RowTag(row));
                    MenuBinding::UpdateMenus();
                    ASSERT_TRUE(MenuBinding::Run(QString::fromLatin1(cleared ? "EditMarkCleared" : "EditMarkUncleared")));
                    QApplication::processEvents();
                    EXPECT_EQ(selectedTags(), selected);
                    EXPECT_EQ(list->ScrollPosition(), first);
                    for (qsizetype i = 0; i < marked.size(); ++i) {
                        // A reconciled row stays so when marked cleared.
                        const int expected = cleared ? (before[i] == 2 ? 2 : 1) : 0;
                        ASSERT_EQ(storedStatus(list->RowTag(marked[i])), expected) << "row " << marked[i];
                    }
                    expectFreshRegister();
                }
            }
            // Big selections: 24,942 rows from near the top and every row
            // (Select All), with and without a search that keeps most rows.
            for (const int count : {24942, -1}) {
                for (const bool searched : {false, true}) {
                    if (searched && count != -1)
                        continue;
                    SCOPED_TRACE(testing::Message() << (count < 0 ? "Select All" : "24,942 rows")
                                                    << (searched ? " under a search" : ""));
                    if (searched) {
                        window->PerformSearch(QStringLiteral("e"));
                        QApplication::processEvents();
                    }
                    const int shown = list->RowCount();
                    for (const bool cleared : {true, false}) {
                        SCOPED_TRACE(cleared ? "Mark as Cleared" : "Mark as Uncleared");
                        QList<int> marked;
                        if (count < 0) {
                            list->setFocus();
                            MenuBinding::UpdateMenus();
                            ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditSelectAll")));
                            marked = list->SelectedRows();
                            ASSERT_EQ(marked.size(), shown);
                        } else {
                            for (int row = 7; row < 7 + count && row < shown; ++row)
                                marked << row;
                            list->SetSelectedRows(marked);
                        }
                        const int top = std::min(7, shown - 1);
                        list->SetScrollPosition(top);
                        const int scrolled = list->ScrollPosition();
                        const QStringList selected = selectedTags();
                        // Every 97th row's stored status is read before and after.
                        QList<int> sample;
                        QList<int> before;
                        for (qsizetype i = 0; i < marked.size(); i += 97) {
                            sample << marked[i];
                            before << storedStatus(list->RowTag(marked[i]));
                        }
                        MenuBinding::UpdateMenus();
                        ASSERT_TRUE(
                            MenuBinding::Run(QString::fromLatin1(cleared ? "EditMarkCleared" : "EditMarkUncleared")));
                        QApplication::processEvents();
                        EXPECT_EQ(selectedTags(), selected);
                        EXPECT_EQ(list->ScrollPosition(), scrolled);
                        EXPECT_EQ(list->RowCount(), shown);
                        for (qsizetype i = 0; i < sample.size(); ++i) {
                            const int expected = cleared ? (before[i] == 2 ? 2 : 1) : 0;
                            ASSERT_EQ(storedStatus(list->RowTag(sample[i])), expected) << "row " << sample[i];
                        }
                        expectFreshRegister();
                    }
                    if (searched) {
                        window->PerformSearch(QString());
                        QApplication::processEvents();
                    }
                }
            }
            {
                // Sorted by the C column the marked rows move: past a few of
                // them the refresh builds the register again.
                SCOPED_TRACE("Mark as Cleared of 1,600 rows sorted by C");
                sortBy(c.cleared, Qt::AscendingOrder);
                QList<int> marked;
                for (int row = 0; row < 1600 && row < rows; ++row)
                    marked << row;
                list->SetSelectedRows(withTwins(marked));
                list->SetScrollPosition(rows / 2);
                const QString top = list->RowTag(list->ScrollPosition()).toString();
                const QStringList selected = selectedTags();
                MenuBinding::UpdateMenus();
                ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditMarkCleared")));
                QApplication::processEvents();
                QStringList after = selectedTags();
                std::sort(after.begin(), after.end());
                QStringList expected = selected;
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(after, expected);
                // The view stays on the row at its top, as the one refresh keeps it.
                EXPECT_EQ(list->RowTag(list->ScrollPosition()).toString(), top);
                expectFreshRegister();
                sortBy(c.date, byDate);
            }
            EXPECT_TRUE(user->errors.isEmpty());
            quitProgram();
            window = nullptr;
        }
    }
}

// Ctrl+End selects the last transaction, so Ctrl+Shift+I (Edit > Edit Item)
// opens that one, the one in view, and asks about no other.
TEST_F(RegisterGestures, CtrlEndThenEditOpensTheLastTransaction)
{
    const QString path = makeFile(600);
    for (const bool oldestFirst : {false, true}) {
        SCOPED_TRACE(oldestFirst ? "oldest first" : "newest first");
        open(path, oldestFirst);
        const int last = list->RowCount() - 1;
        list->SetListIndex(last / 2);
        key(Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(list->ListIndex(), last);
        ASSERT_TRUE(inView(last));
        QString opened;
        user->onModal = [&](QWidget *shown) {
            if (auto *editor = qobject_cast<InlineTransactionWindow *>(shown))
                opened = editor->Form()->ItemId();
        };
        // Reconciled or not, the question names the row in view.
        user->answers.enqueue(0);
        MenuBinding::UpdateMenus();
        QTest::keyClick(window->windowHandle(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_EQ(opened, list->RowTag(last).toString());
        user->onModal = nullptr;
        user->answers.clear();
        quitProgram();
        window = nullptr;
    }
}

// At the very end of the list, with the last row selected by Ctrl+End, a
// mark by its shortcut and a Record of that row leave the view where it
// was: the same rows in view, the last one whole at the bottom.
TEST_F(RegisterGestures, AMarkOrARecordAtTheEndKeepsTheView)
{
    // Nothing marked: every mark lands.
    const QString path = makeFile(600, false);
    for (const bool oldestFirst : {false, true}) {
        SCOPED_TRACE(oldestFirst ? "oldest first" : "newest first");
        open(path, oldestFirst);
        // A viewport that is not a whole number of rows high.
        window->resize(1100, 563);
        QTest::qWait(50);
        const int last = list->RowCount() - 1;
        key(Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(50);
        ASSERT_EQ(list->ListIndex(), last);
        ASSERT_TRUE(inView(last));
        const int scrolled = list->verticalScrollBar()->value();
        const QRect place = list->visualRect(list->model()->index(last, 0));
        for (const char *shortcut : {"mark", "unmark", "record"}) {
            SCOPED_TRACE(shortcut);
            if (QByteArray(shortcut) == "record") {
                int forms = 0;
                user->onModal = [&forms](QWidget *shown) {
                    auto *form = shown->findChild<TransactionContainer *>();
                    if (!form)
                        return;
                    ++forms;
                    shown->show();
                    TestWindows::activate(shown);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    QApplication::processEvents();
                };
                // Reconciled or not, the question is answered Yes.
                user->answers.enqueue(0);
                key(Qt::Key_Return, Qt::NoModifier);
                EXPECT_EQ(forms, 1) << "the last row's form opened and recorded";
                user->onModal = nullptr;
                user->answers.clear();
            } else {
                MenuBinding::UpdateMenus();
                key(QByteArray(shortcut) == "mark" ? Qt::Key_Equal : Qt::Key_Backspace, Qt::ControlModifier);
            }
            EXPECT_EQ(list->ListIndex(), last);
            EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
            EXPECT_EQ(list->visualRect(list->model()->index(last, 0)), place);
            EXPECT_TRUE(inView(last));
        }
        quitProgram();
        window = nullptr;
    }
}

// A mark of more rows than are read again one by one, under Hide Reconciled
// and a date range, newest and oldest first: the list shows what the same
// view built anew shows, balances and cleared balances included.
TEST_F(RegisterGestures, ABigMarkUnderHideReconciledAndARangeShowsWhatABuildShows)
{
    const QString path = makeFile(3000);
    auto shownRows = [this] {
        QStringList rows;
        for (int row = 0; row < list->RowCount(); ++row)
            rows << rowText(*list, list->Model()->FullIndex(row));
        return rows;
    };
    for (const bool oldestFirst : {false, true}) {
        SCOPED_TRACE(oldestFirst ? "oldest first" : "newest first");
        open(path, oldestFirst);
        Preferences::HideReconciled = true;
        Preferences::TxRange = 3;
        Preferences::TxRangeStartDate = QDate(2021, 3, 1);
        Preferences::TxRangeEndDate = QDate(2023, 10, 31);
        window->SwitchPage(MainWindow::PageRegister, kChecking);
        QApplication::processEvents();
        ASSERT_GT(list->RowCount(), 500);
        for (const bool cleared : {true, false}) {
            SCOPED_TRACE(cleared ? "Mark as Cleared" : "Mark as Uncleared");
            list->setFocus();
            MenuBinding::UpdateMenus();
            ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditSelectAll")));
            MenuBinding::UpdateMenus();
            ASSERT_TRUE(MenuBinding::Run(QString::fromLatin1(cleared ? "EditMarkCleared" : "EditMarkUncleared")));
            QApplication::processEvents();
            const QStringList after = shownRows();
            window->SwitchPage(MainWindow::PageRegister, kChecking);
            QApplication::processEvents();
            const QStringList fresh = shownRows();
            ASSERT_EQ(after.size(), fresh.size());
            for (qsizetype row = 0; row < after.size(); ++row)
                ASSERT_EQ(after[row].toStdString(), fresh[row].toStdString()) << "row " << row;
        }
        EXPECT_TRUE(user->errors.isEmpty());
        quitProgram();
        window = nullptr;
    }
    Preferences::HideReconciled = false;
    Preferences::TxRange = 0;
}
