/*
 * Drives the Find window through its own widgets over a small data file and checks the rows,
 * total, messages and layout that result. The fixture opens the file, makes it the application's
 * main database and books two fuel transactions; a typical test then ticks a criterion, fills its
 * field, clicks Find and reads the list. Tests of refreshing change the file with SQL behind the
 * window's back and hand the changed IDs to RefreshResults. Grid font size, default locale and
 * main window pointer are shared by the whole process, so tests that change them set them back at
 * their end.
 */
#include "search/FindWindow.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "../store/StoreFixture.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>

namespace {

// Gives each test an open file with two matches for "fuel": 40 on 1 March with number 1001, and 60
// on 5 March with number ATM. Newest first, the 60 is row 0, and together they make 100.
class FindWindowTest : public NewDataFile
{
protected:
    void SetUp() override
    {
        NewDataFile::SetUp();
        // Must follow the base class's SetUp, which provides db. The window is handed no database
        // by these tests; it works on the application's.
        App::MainDatabase = db;
        acct = givenAccount(QStringLiteral("Checking"));
        fuel = givenCategory(QStringLiteral("Fuel"));
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Number, Memo) "
                            "VALUES (?, ?, 40, '2024-03-01', '1001', 'old fuel'), (?, ?, 60, '2024-03-05', 'ATM', 'new fuel')"),
             {acct, fuel, acct, fuel});
    }
    // App::MainDatabase outlives the fixture, so its hold on this test's file is given up here.
    void TearDown() override { App::MainDatabase.reset(); }

    int acct = 0;
    int fuel = 0;
};

TEST_F(FindWindowTest, CriteriaSwitchTheirControlsAndFindFillsListAndTotalNewestFirst)
{
    FindWindow w;
    w.EnsureOpen();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Find Transactions"));
    // The standard button pair is recaptioned: OK runs the search and Cancel prints. Tests below
    // that click CancelButton() are therefore printing, not closing the window.
    EXPECT_EQ(w.OkCancelButtonsContainer1()->OkButton()->text(), QStringLiteral("&Find"));
    EXPECT_EQ(w.OkCancelButtonsContainer1()->CancelButton()->text(), QStringLiteral("&Print"));
    EXPECT_FALSE(w.MemoField()->isEnabled());
    // Taken before the window is shown and enlarged, to show that only the list grows with the
    // window while the criteria stay where they are.
    const QRect memoPlace = w.MemoField()->geometry();
    w.show();
    w.resize(900, 700);
    EXPECT_EQ(w.TxList()->width(), 860);
    EXPECT_EQ(w.MemoField()->geometry(), memoPlace);

    // Nothing ticked: the message, and the list is left alone.
    w.OkCancelButtonsContainer1()->OkButton()->click();
    // Messages are recorded by the scripted user instead of waiting for a click, so the test reads
    // them afterwards.
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, TransactionSearch::kNoCriterionMessage);

    // Keyboard: tick Memo with the space bar, type, Return runs the search.
    w.MemoCheck()->setFocus();
    QTest::keyClick(w.MemoCheck(), Qt::Key_Space);
    EXPECT_TRUE(w.MemoField()->isEnabled());
    w.MemoField()->setFocus();
    // Typed in capitals with blanks around it, and still expected to find "old fuel" and "new
    // fuel": neither case nor outer blanks count.
    QTest::keyClicks(w.MemoField(), QStringLiteral(" FUEL "));
    w.CategoryCheck()->setChecked(true);
    EXPECT_EQ(w.CategoryCombo()->currentText(), QStringLiteral("Checking")); // accounts first
    // Unticked again so that the combo's choice does not narrow the memo search that follows.
    w.CategoryCheck()->setChecked(false);
    w.OkCancelButtonsContainer1()->OkButton()->click();

    ASSERT_EQ(w.TxList()->RowCount(), 2);
    // Columns used in these tests: 0 date, 1 number, 2 payee, 4 amount, 5 memo, 6 account. Row 0
    // is the transaction of 5 March, row 1 that of 1 March.
    EXPECT_EQ(w.TxList()->Cell(0, 5), QStringLiteral("new fuel"));
    EXPECT_EQ(w.TxList()->Cell(1, 1), QStringLiteral("1001"));
    // A withdrawal is listed as a negative amount. Only part of the text is compared, which leaves
    // the currency's decoration open.
    EXPECT_TRUE(w.TxList()->Cell(0, 4).contains(QStringLiteral("-60")));
    EXPECT_TRUE(w.TotalText()->text().startsWith(QStringLiteral("Total: ")));
    EXPECT_TRUE(w.TotalText()->text().contains(QStringLiteral("100.00")));
    // Every column, Account the last, lies within the list's width.
    EXPECT_EQ(w.TxList()->Cell(0, 6), QStringLiteral("Checking"));
    // Measured anew at each call, because the columns are laid out again when the window changes
    // size.
    const auto rightEdge = [&w] { return w.TxList()->columnViewportPosition(6) + w.TxList()->columnWidth(6); };
    EXPECT_GT(w.TxList()->columnWidth(6), 0);
    EXPECT_LE(rightEdge(), w.TxList()->viewport()->width());
    w.resize(700, 600);
    // Lets pending resize and layout events run before the columns are measured.
    QCoreApplication::processEvents();
    EXPECT_LE(rightEdge(), w.TxList()->viewport()->width());

    // Sorting by amount goes by the value, not the text.
    w.TxList()->SortByColumn(4, Qt::AscendingOrder);
    EXPECT_EQ(w.TxList()->Cell(0, 5), QStringLiteral("new fuel"));
}

// After an edit only the changed transactions are tested again: rows that
// stop matching leave, rows that come to match (a split line too) arrive, the
// total moves, and the list is what a fresh search of the file shows.
TEST_F(FindWindowTest, RefreshAfterAnEditListsWhatAFreshSearchFinds)
{
    const auto searchMemo = [](FindWindow &w) {
        w.MemoCheck()->setChecked(true);
        w.MemoField()->setText(QStringLiteral("fuel"));
        w.OkCancelButtonsContainer1()->OkButton()->click();
    };
    // Turns each row into one string of its seven cells and its tag, then sorts them. Two windows
    // can so be compared by content, tags included, without regard to row order; the order is
    // checked separately.
    const auto rows = [](FindWindow &w) {
        QStringList out;
        for (int row = 0; row < w.TxList()->RowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 7; ++column)
                cells << w.TxList()->Cell(row, column);
            out << cells.join(QLatin1Char('|')) + QLatin1Char('#') + w.TxList()->RowTag(row).toString();
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    FindWindow shown;
    shown.show();
    searchMemo(shown);
    ASSERT_EQ(shown.TxList()->RowCount(), 2);
    // A row's tag is its transaction's ID. The list is newest first, so the older transaction is
    // in row 1.
    const int oldFuel = shown.TxList()->RowTag(1).toInt();
    const int newFuel = shown.TxList()->RowTag(0).toInt();
    // Selects the 60 that is about to become 75, to see whether the selection follows the
    // transaction when rows move.
    shown.TxList()->SetListIndex(0);

    // One stops matching, one keeps matching with a new amount, one comes to
    // match through a split line, and one unrelated edit changes nothing.
    exec(QStringLiteral("UPDATE Transactions SET Memo = 'groceries' WHERE ID = ?"), {oldFuel});
    exec(QStringLiteral("UPDATE Transactions SET Withdrawal = 75 WHERE ID = ?"), {newFuel});
    // The transaction's own memo, "split", does not match; only one of its lines will.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, Withdrawal, TransactionDate, Memo) "
                        "VALUES (?, 30, '2024-03-09', 'split')"),
         {acct});
    // Read before the next INSERT, which would replace the last row ID with that of a split line.
    const int split = int(db->LastRowId());
    exec(QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Memo) VALUES (?, ?, 20, 'fuel "
                        "line'), (?, ?, 10, 'snacks')"),
         {split, fuel, split, fuel});
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, Withdrawal, TransactionDate, Memo) "
                        "VALUES (?, 5, '2024-03-10', 'coffee')"),
         {acct});
    const int coffee = int(db->LastRowId());
    // All four changed IDs are handed over together, including the coffee, which matched neither
    // before nor after.
    shown.RefreshResults({oldFuel, newFuel, split, coffee});

    FindWindow fresh;
    fresh.show();
    searchMemo(fresh);
    ASSERT_EQ(fresh.TxList()->RowCount(), 2);
    EXPECT_EQ(rows(shown), rows(fresh));
    EXPECT_EQ(shown.TotalText()->text(), fresh.TotalText()->text());
    // 75 for the changed transaction plus 20 for the matching split line. The split's other line
    // of 10 is not counted, so the total is not 105.
    EXPECT_TRUE(shown.TotalText()->text().contains(QStringLiteral("95.00")));
    // Newest first, and the selected transaction stays selected.
    EXPECT_EQ(shown.TxList()->RowTag(0).toInt(), split);
    ASSERT_GE(shown.TxList()->ListIndex(), 0);
    EXPECT_EQ(shown.TxList()->RowTag(shown.TxList()->ListIndex()).toInt(), newFuel);

    // A deleted transaction leaves; a refresh of the whole file agrees.
    exec(QStringLiteral("DELETE FROM Splits WHERE TransactionID = ?"), {split});
    exec(QStringLiteral("DELETE FROM Transactions WHERE ID = ?"), {split});
    // The ID handed over no longer exists in the file, and that alone must take its row out of the
    // list.
    shown.RefreshResults({split});
    ASSERT_EQ(shown.TxList()->RowCount(), 1);
    const QStringList afterDelete = rows(shown);
    const QString totalAfterDelete = shown.TotalText()->text();
    // Without IDs the whole file is searched again, and the result has to equal the one reached
    // step by step.
    shown.RefreshResults();
    EXPECT_EQ(rows(shown), afterDelete);
    EXPECT_EQ(shown.TotalText()->text(), totalAfterDelete);
}

// A heading the user clicked keeps its sort whatever the refresh after an
// edit does: a changed row that still matches, more changed rows than are
// tested one by one (a search of the whole file), and rows that leave.
TEST_F(FindWindowTest, RefreshKeepsTheSortTheUserChose)
{
    // Dated between the two fixture rows and numbered between them too, so that a row in the
    // middle can change and leave.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Number, Memo) "
                        "VALUES (?, ?, 50, '2024-03-03', '2000', 'mid fuel')"),
         {acct, fuel});
    FindWindow w;
    w.show();
    w.resize(900, 700);
    w.MemoCheck()->setChecked(true);
    w.MemoField()->setText(QStringLiteral("fuel"));
    w.OkCancelButtonsContainer1()->OkButton()->click();
    ThemedListBox &list = *w.TxList();
    ASSERT_EQ(list.RowCount(), 3);
    // The heading's geometry is read next, so the layout has to be settled first.
    QApplication::processEvents();

    QHeaderView *header = list.horizontalHeader();
    const QPoint numberHeading(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    // The click goes to the header's viewport, the widget that takes its mouse events, at the
    // middle of the Number section.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, numberHeading);
    QApplication::processEvents();
    const auto numbers = [&list] {
        QStringList out;
        for (int row = 0; row < list.RowCount(); ++row)
            out << list.Cell(row, 1);
        return out;
    };
    ASSERT_EQ(list.SortedColumn(), 1);
    // The direction a first click gives is read, not assumed, and the expected order is turned
    // round to fit it.
    const Qt::SortOrder chosen = list.ColumnSortDirection();
    const QStringList ascending{QStringLiteral("1001"), QStringLiteral("2000"), QStringLiteral("ATM")};
    QStringList expected = ascending;
    if (chosen == Qt::DescendingOrder)
        std::reverse(expected.begin(), expected.end());
    ASSERT_EQ(numbers(), expected);
    const auto idOf = [this](const char *number) {
        const QString sql = QStringLiteral("SELECT ID FROM Transactions WHERE Number = ?");
        return scalar(sql, {QString::fromLatin1(number)}).toInt();
    };
    // Checks the list's own record of the sort and the arrow drawn in the heading, since the two
    // could drift apart.
    const auto sortKept = [&] {
        EXPECT_EQ(list.SortedColumn(), 1);
        EXPECT_EQ(list.ColumnSortDirection(), chosen);
        EXPECT_EQ(header->sortIndicatorSection(), 1);
        EXPECT_EQ(header->sortIndicatorOrder(), chosen);
    };

    {
        SCOPED_TRACE("a changed row that still matches");
        exec(QStringLiteral("UPDATE Transactions SET Withdrawal = 45 WHERE Number = '2000'"));
        w.RefreshResults({idOf("2000")});
        EXPECT_EQ(numbers(), expected);
        sortKept();
    }
    {
        SCOPED_TRACE("more changed rows than are tested one by one");
        QList<int> many;
        // IDs 1001 to 1101 are padding; with the one real transaction added below, 102 IDs are
        // handed over, enough to take the path of a full search.
        for (int id = 1; id <= 101; ++id)
            many << id + 1000;
        many << idOf("1001");
        exec(QStringLiteral("UPDATE Transactions SET Withdrawal = 41 WHERE Number = '1001'"));
        w.RefreshResults(many);
        EXPECT_EQ(numbers(), expected);
        sortKept();
        SCOPED_TRACE("a refresh of everything");
        w.RefreshResults();
        EXPECT_EQ(numbers(), expected);
        sortKept();
    }
    {
        SCOPED_TRACE("a row that leaves");
        exec(QStringLiteral("UPDATE Transactions SET Memo = 'groceries' WHERE Number = '2000'"));
        w.RefreshResults({idOf("2000")});
        // Taking one entry out keeps the order of the others, so the expected list stays sorted in
        // the chosen direction.
        expected.removeAll(QStringLiteral("2000"));
        EXPECT_EQ(numbers(), expected);
        sortKept();
    }
    // A new search with Find sorts newest first again.
    w.OkCancelButtonsContainer1()->OkButton()->click();
    // Column 0 is the date: the ATM row of 5 March comes before 1001 of 1 March, and 2000 no
    // longer matches.
    EXPECT_EQ(list.SortedColumn(), 0);
    EXPECT_EQ(list.ColumnSortDirection(), Qt::DescendingOrder);
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("ATM"), QStringLiteral("1001")}));
}

// Under de_DE a click on the Payee heading puts the umlauts among their
// vowels, both ways round, and the other way is the exact reverse.
TEST_F(FindWindowTest, PayeesSortByTheLocalesAlphabet)
{
    // A default-constructed QLocale is the current default. It is kept because setDefault acts on
    // the whole process and later tests expect the old one.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Clears the fixture's two rows, so that the list holds the six payees and nothing else.
    exec(QStringLiteral("DELETE FROM Transactions"));
    const QStringList payees = {QStringLiteral("Zoo"), QStringLiteral("Ökoladen"), QStringLiteral("Ota"),
                                QStringLiteral("Oase"), QStringLiteral("ökoladen"), QStringLiteral("Apfel")};
    // Index 4 is the lower-case "ökoladen", dated 9 March; the other five are dated 2 March.
    for (int i = 0; i < payees.size(); ++i) {
        // The two that differ only in case by their day: "Ökoladen" first.
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, PayeeID, Withdrawal, TransactionDate, "
                            "Memo) VALUES (?, ?, ?, 10, ?, 'fuel')"),
             {acct, fuel, givenPayee(payees[i]), i == 4 ? QStringLiteral("2024-03-09") : QStringLiteral("2024-03-02")});
    }
    FindWindow w;
    w.show();
    w.MemoCheck()->setChecked(true);
    w.MemoField()->setText(QStringLiteral("fuel"));
    w.OkCancelButtonsContainer1()->OkButton()->click();
    ThemedListBox &list = *w.TxList();
    ASSERT_EQ(list.RowCount(), payees.size());
    // Ö is ordered as an O, so the second letters decide: Oase, Ökoladen, Ota. By character code,
    // Ö would come after Zoo.
    const QStringList ascending = {QStringLiteral("Apfel"),    QStringLiteral("Oase"), QStringLiteral("Ökoladen"),
                                   QStringLiteral("ökoladen"), QStringLiteral("Ota"),  QStringLiteral("Zoo")};
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        // Setting the indicator sends the header's sort signal as a click does, but lets the test
        // name the direction instead of depending on what the previous click left.
        list.horizontalHeader()->setSortIndicator(2, order);
        QApplication::processEvents();
        QStringList shown;
        for (int row = 0; row < list.RowCount(); ++row)
            shown << list.Cell(row, 2);
        QStringList expected = ascending;
        if (order == Qt::DescendingOrder)
            std::reverse(expected.begin(), expected.end());
        // Descending, this also puts "ökoladen" before "Ökoladen", so the tie between the two is
        // reversed along with the rest.
        EXPECT_EQ(shown, expected);
    }
    QLocale::setDefault(before);
}

TEST_F(FindWindowTest, DateChecksAndAmountRewrite)
{
    FindWindow w;
    w.EnsureOpen();
    w.DateCheck()->setChecked(true);
    // The range runs backwards, from 5 March to 1 March, and must be refused with a message.
    w.StartDate()->SetDateValue(QDate(2024, 3, 5));
    w.EndDate()->SetDateValue(QDate(2024, 3, 1));
    w.OkCancelButtonsContainer1()->OkButton()->click();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, TransactionSearch::kEndBeforeStartMessage);

    w.AmountField1()->setText(QStringLiteral("12.5"));
    // setText() does not send editingFinished; a user leaving the field would, so the test sends
    // it to set off the rewriting.
    Q_EMIT w.AmountField1()->editingFinished();
    EXPECT_EQ(w.AmountField1()->text(), QStringLiteral("12.50"));
    // An empty second amount takes the first.
    w.DateCheck()->setChecked(false);
    w.AmountCheck()->setChecked(true);
    w.OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(w.AmountField2()->text(), QStringLiteral("12.50"));
    // With both ends at 12.50, neither the 40 nor the 60 qualifies, and the total falls to zero.
    EXPECT_EQ(w.TxList()->RowCount(), 0);
    EXPECT_TRUE(w.TotalText()->text().contains(QStringLiteral("0.00")));
}

TEST_F(FindWindowTest, PrintWritesTheResultsAndKeepsTheWindow)
{
    FindWindow w;
    w.EnsureOpen();
    w.MemoCheck()->setChecked(true);
    w.MemoField()->setText(QStringLiteral("old"));
    w.OkCancelButtonsContainer1()->OkButton()->click();
    ASSERT_EQ(w.TxList()->RowCount(), 1);

    // The queued file name answers the print dialog, which would otherwise count as cancelled.
    const QString pdf = QDir(newTestFolder(QStringLiteral("print"))).filePath(QStringLiteral("find.pdf"));
    user->printFiles.enqueue(pdf);
    w.OkCancelButtonsContainer1()->CancelButton()->click();
    QProcess text;
    // The lone dash sends the text to standard output, where it is read once the process has
    // finished.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // "Payee" is looked for as a column heading and "old" as part of the one row found.
    EXPECT_TRUE(printed.contains(QStringLiteral("Payee")));
    EXPECT_TRUE(printed.contains(QStringLiteral("old")));
    EXPECT_EQ(w.TxList()->RowCount(), 1);
}

} // namespace

// At a larger grid font an amount of millions shows whole, and so does the
// column's caption.
TEST_F(FindWindowTest, AmountsShowWholeAtALargerGridFont)
{
    // Set before the window is created, so that the window is built with it; the last line of the
    // test puts 12 back for the tests that follow.
    Preferences::GridFontSize = 14;
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Memo) "
                        "VALUES (?, ?, 1234567.89, '2024-03-09', 'big fuel')"),
         {acct, fuel});
    FindWindow w;
    w.EnsureOpen();
    w.show();
    w.resize(700, 600);
    w.MemoCheck()->setChecked(true);
    w.MemoField()->setText(QStringLiteral("fuel"));
    w.OkCancelButtonsContainer1()->OkButton()->click();
    QCoreApplication::processEvents();

    ThemedListBox &list = *w.TxList();
    ASSERT_EQ(list.RowCount(), 3);
    // Confirms that the setting reached the list; without that, the widths below would be measured
    // for the wrong font.
    ASSERT_EQ(list.CustomTextSize, 14);
    QFont font = list.font();
    // The list's font is copied and given the drawn size, so the measurement matches what is
    // painted.
    font.setPixelSize(14);
    font.setBold(true); // the selected row is drawn bold
    const QFontMetrics metrics(font);
    for (int row = 0; row < list.RowCount(); ++row) {
        const QString text = list.Cell(row, 4);
        // Eight pixels of the column are not counted as room for the text, so the amount must fit
        // with that much to spare.
        EXPECT_GE(list.columnWidth(4) - 8, metrics.horizontalAdvance(text)) << text.toStdString();
    }
    // The heading's own size hint covers the caption, which may need more width than the amounts.
    EXPECT_GE(list.columnWidth(4), list.horizontalHeader()->sectionSizeHint(4));
    Preferences::GridFontSize = 12;
}

namespace {

// On a 1024x768 screen the dates show whole, maximised and at the window's
// first size, at every grid text size, the memo giving way.
TEST_F(FindWindowTest, DatesShowWholeMaximisedOnASmallScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The widths tested depend on this screen size, so the test stops here on any other.
    ASSERT_EQ(screen, QSize(1024, 768));
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Memo) "
                        "VALUES (?, ?, 5, '2024-09-30', 'late fuel')"),
         {acct, fuel});
    // Three text sizes, each maximised and at first size, make six windows. Each is built new
    // after the font size is set, so no layout is carried over.
    for (const int size : {12, 14, 16}) {
        SCOPED_TRACE(size);
        Preferences::GridFontSize = size;
        for (const bool maximised : {true, false}) {
            SCOPED_TRACE(maximised ? "maximised" : "first size");
            FindWindow w;
            if (maximised)
                w.showMaximized();
            else
                w.show();
            // The window has to be on the screen before its width and columns mean anything.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            w.MemoCheck()->setChecked(true);
            w.MemoField()->setText(QStringLiteral("fuel"));
            w.OkCancelButtonsContainer1()->OkButton()->click();
            QApplication::processEvents();
            if (maximised) {
                // Shows that maximising really happened on the 1024 pixel screen; otherwise both
                // rounds would test the same size.
                EXPECT_GT(w.width(), 1000);
            }
            ThemedListBox &list = *w.TxList();
            ASSERT_EQ(list.RowCount(), 3);
            QFont font = list.font();
            font.setPixelSize(size);
            font.setBold(true); // the selected row is drawn bold
            const QFontMetrics metrics(font);
            for (int row = 0; row < list.RowCount(); ++row) {
                const QString text = list.Cell(row, 0);
                // Same measure as for the amounts: the bold text must fit in the column less eight
                // pixels.
                EXPECT_GE(list.columnWidth(0) - 8, metrics.horizontalAdvance(text)) << text.toStdString();
            }
            EXPECT_GE(list.columnWidth(0), list.horizontalHeader()->sectionSizeHint(0));
        }
    }
    Preferences::GridFontSize = 12;
}

// A heading click moves the chosen row wherever the sort puts it, and the
// list follows it there: it stays in view, both ways round and by text.
TEST_F(FindWindowTest, AHeadingClickKeepsTheSelectedRowInView)
{
    // Adds 150 rows: row i has amount i, a day i days after 1 January 2023, number 5000 - i and
    // memo "fuel i". Amounts and numbers run in opposite directions, so each heading moves a row
    // differently.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
                        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Number, Memo) "
                        "SELECT ?, ?, i, DATE('2023-01-01', '+' || i || ' days'), 5000 - i, 'fuel ' || i FROM n"),
         {acct, fuel});
    FindWindow w;
    w.show();
    w.resize(900, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.MemoCheck()->setChecked(true);
    w.MemoField()->setText(QStringLiteral("fuel"));
    w.OkCancelButtonsContainer1()->OkButton()->click();
    ThemedListBox &list = *w.TxList();
    // 150 added rows and the fixture's two.
    ASSERT_EQ(list.RowCount(), 152);
    QApplication::processEvents();

    // The third row (newest first), chosen with the mouse and the keys.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(list.model()->index(0, 2)).center());
    // Two steps down from row 0 reach row 2. The fixture's rows of 2024 fill rows 0 and 1, so this
    // is the newest added one, number 150.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    ASSERT_EQ(list.SelectedRows(), QList<int>{2});
    // The memo is unique to the row, so it identifies the row wherever a sort puts it.
    const QString chosen = list.Cell(2, 5);
    ASSERT_EQ(chosen, QStringLiteral("fuel 150"));

    QHeaderView *header = list.horizontalHeader();
    // The section's position is worked out at each click, as sorting or scrolling may have shifted
    // the columns.
    const auto clickHeading = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    };
    // Passes only if exactly one row is selected, it is still the chosen one, and its cell lies
    // wholly inside the viewport. The two failures have separate messages, so a lost selection is
    // not mistaken for a missing scroll.
    const auto inView = [&] {
        const QList<int> selected = list.SelectedRows();
        if (selected.size() != 1 || list.Cell(selected.first(), 5) != chosen)
            return testing::AssertionFailure() << "the selection moved off the chosen row";
        const QRect place = list.visualRect(list.model()->index(selected.first(), 2));
        if (!list.viewport()->rect().contains(place))
            return testing::AssertionFailure() << "row " << selected.first() << " at " << place.y() << " of "
                                               << list.viewport()->height();
        return testing::AssertionSuccess();
    };
    // Clicking a heading twice gives both directions. By amount, -150 is the lowest of all, so the
    // chosen row goes to one end of the 152 rows and then to the other; by memo text it lands
    // among the rows starting with "fuel 1".
    for (const int column : {4, 4, 1, 1, 5, 5, 0}) {
        SCOPED_TRACE(column);
        clickHeading(column);
        EXPECT_TRUE(inView());
    }
}

// Find is opened from the main window; closed with Escape it hands the
// keyboard back to that window even without a window manager, so the menu
// keys and the register work at once.
TEST_F(FindWindowTest, EscapeClosesFindAndTheMainWindowGetsTheKeyboardBack)
{
    QWidget main;
    // The only child that takes the keyboard, so it is where the focus must return. The trailing
    // underscore avoids the reserved word.
    QLineEdit register_(&main);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Tells the application which window is the main one. It points at a local variable, so it is
    // cleared again before that goes out of scope.
    App::MainWindowPointer = &main;

    FindWindow::OpenFromMenu();
    // The wait's result is dropped on purpose: the assertion after it checks the same condition
    // and reports the failure.
    static_cast<void>(QTest::qWaitFor([] { return qobject_cast<FindWindow *>(QApplication::activeWindow()) != nullptr; }, 2000));
    ASSERT_NE(qobject_cast<FindWindow *>(QApplication::activeWindow()), nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Sent to the widget with the focus, as a real key press would be, so Escape has to work from
    // inside a field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    static_cast<void>(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 2000));

    EXPECT_EQ(QApplication::activeWindow(), &main);
    // The window being active is not enough; the field inside it must have the focus for typing to
    // work at once.
    EXPECT_EQ(QApplication::focusWidget(), &register_);
    App::MainWindowPointer = nullptr;
}

} // namespace
