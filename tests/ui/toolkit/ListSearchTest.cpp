// Row hiding by a search text, the search field, and the spreadsheet text.
#include "ui/toolkit/ListBoxExtensions.h"
#include "ui/toolkit/SearchFieldContainer.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersSpreadsheet.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Payee, Category, Amount; the Amount column sorts by the number behind it.
void givenList(ThemedListBox &list, const QList<QStringList> &rows)
{
    list.SetColumnCount(3);
    list.SetHeading(0, QStringLiteral("Payee"));
    list.SetHeading(1, QStringLiteral("Category"));
    list.SetHeading(2, QStringLiteral("Amount"));
    // Empties the list first, so the helper can also refill a list that already has rows; the
    // selection test relies on this to see a filter forgotten.
    list.DeleteAllRows();
    for (const QStringList &row : rows) {
        const int at = list.AddRow(row);
        // The tag goes to the index AddRow returned. With the payee as the tag, a test can see
        // whether a tag still belongs to its row after hiding and sorting.
        list.SetRowTag(at, row[0]);
    }
}

QStringList payees(const ThemedListBox &list)
{
    QStringList out;
    for (int r = 0; r < list.RowCount(); ++r)
        out << list.Cell(r, 0);
    return out;
}

// Corner Shop matches "gro" by its category alone, so a search that read just the payee would miss
// it. The text 500 sits in two amounts, -500.00 and 1,500.00.
const QList<QStringList> kRows = {
    {QStringLiteral("Grocer Jones"), QStringLiteral("Food"), QStringLiteral("-10.00")},
    {QStringLiteral("Rent Co"), QStringLiteral("Housing"), QStringLiteral("-500.00")},
    {QStringLiteral("Groceria"), QStringLiteral("Food:Groceries"), QStringLiteral("-20.00")},
    {QStringLiteral("Employer"), QStringLiteral("Salary"), QStringLiteral("1,500.00")},
    {QStringLiteral("Corner Shop"), QStringLiteral("Groceries"), QStringLiteral("-5.50")},
};

} // namespace

// All steps run on one list without a reset, so each search starts from the rows the last one hid.
// Going from "groceri" back to "gro" has to bring Grocer Jones back in its old place.
TEST(ListSearch, ExtendingAndShorteningTheTextShowsExactlyTheMatchingRowsInOrder)
{
    ThemedListBox list;
    givenList(list, kRows);
    struct Step
    {
        const char *text;
        QStringList expected;
    };
    // One more letter, from "grocer" to "groceri", drops Grocer Jones, whose category is just
    // Food, but keeps Corner Shop through Groceries. "RENT" finding Rent Co shows that case is
    // ignored.
    const Step steps[] = {
        {"gro", {"Grocer Jones", "Groceria", "Corner Shop"}},
        {"groc", {"Grocer Jones", "Groceria", "Corner Shop"}},
        {"groce", {"Grocer Jones", "Groceria", "Corner Shop"}},
        {"grocer", {"Grocer Jones", "Groceria", "Corner Shop"}},
        {"groceri", {"Groceria", "Corner Shop"}},
        {"gro", {"Grocer Jones", "Groceria", "Corner Shop"}},
        {"RENT", {"Rent Co"}},
        {"500", {"Rent Co", "Employer"}},
        {"nothing like it", {}},
        {"", {"Grocer Jones", "Rent Co", "Groceria", "Employer", "Corner Shop"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text);
        ListBoxExtensions::ShowRowsContaining(list, QString::fromUtf8(step.text));
        EXPECT_EQ(payees(list), step.expected);
        EXPECT_EQ(ListBoxExtensions::HiddenRowCount(list), kRows.size() - step.expected.size());
    }
}

TEST(ListSearch, HiddenRowsComeBackInTheirSortedPlacesAfterTheListChanged)
{
    ThemedListBox list;
    givenList(list, kRows);
    ListBoxExtensions::ShowRowsContaining(list, QStringLiteral("o"));
    // Employer, Corner Shop, Grocer Jones, Groceria, Rent Co all contain "o";
    // narrow to the food rows, then re-sort and change the list while hidden.
    ListBoxExtensions::ShowRowsContaining(list, QStringLiteral("food"));
    ASSERT_EQ(payees(list), QStringList({"Grocer Jones", "Groceria"}));
    // The sort has to order the hidden rows as well: the full order becomes Rent Co, Groceria,
    // Grocer Jones, Employer, Corner Shop, of which only two are shown.
    list.SortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(payees(list), QStringList({"Groceria", "Grocer Jones"}));
    // A row added meanwhile shows whatever the search, and a row removed is gone.
    const int added = list.AddRow({QStringLiteral("Added"), QStringLiteral("Misc"), QStringLiteral("1.00")});
    EXPECT_EQ(list.Cell(added, 0), QStringLiteral("Added"));
    // Row numbers count shown rows, so 0 is Groceria, although Rent Co stands first in the full
    // order. After the removal, 0 is Grocer Jones, which the edit below changes and which stands
    // at row 1 once everything is shown.
    list.RemoveRow(0); // Groceria
    list.SetCell(0, 1, QStringLiteral("Edited")); // writes reach the shown row, not a hidden one
    ListBoxExtensions::ShowRowsContaining(list, QString());
    EXPECT_EQ(payees(list), QStringList({"Rent Co", "Grocer Jones", "Employer", "Corner Shop", "Added"}));
    EXPECT_EQ(list.Cell(1, 1), QStringLiteral("Edited"));
    EXPECT_EQ(list.RowTag(0).toString(), QStringLiteral("Rent Co"));
    list.SortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(payees(list), QStringList({"Added", "Corner Shop", "Employer", "Grocer Jones", "Rent Co"}));
}

TEST(ListSearch, SelectionStaysOnShownRowsAndResetForgetsHiddenOnes)
{
    ThemedListBox list;
    givenList(list, kRows);
    list.SetSelectedRows({0, 1, 2});
    ListBoxExtensions::ShowRowsContaining(list, QStringLiteral("gro"));
    // Grocer Jones and Groceria stay selected; Rent Co is hidden.
    EXPECT_EQ(list.SelectedRows(), QList<int>({0, 1}));
    ListBoxExtensions::ShowRowsContaining(list, QString());
    // Rent Co returns to row 1 without its selection, since hiding dropped it, and Groceria moves
    // from 1 back to 2.
    EXPECT_EQ(list.SelectedRows(), QList<int>({0, 2}));

    ListBoxExtensions::ShowRowsContaining(list, QStringLiteral("rent"));
    // The reset drops the hidden rows instead of showing them, so the empty search after it finds
    // only Rent Co.
    ListBoxExtensions::ResetHiddenRows(list);
    EXPECT_EQ(ListBoxExtensions::HiddenRowCount(list), 0);
    ListBoxExtensions::ShowRowsContaining(list, QString());
    EXPECT_EQ(payees(list), QStringList({"Rent Co"}));
    // A refill forgets the filter too.
    givenList(list, kRows);
    EXPECT_EQ(list.RowCount(), kRows.size());
}

TEST(SearchField, SearchesOnceAfterThePauseAndOnlyForTheUsersEdits)
{
    QWidget window;
    QLineEdit other(&window);
    auto *field = new SearchFieldContainer(&window);
    field->Initiate(&window);
    field->SearchTimer()->setInterval(60); // the pause, shortened for the test
    window.show();
    // A widget gets the keyboard focus only in the active window, so the checks of inFocus need
    // the window exposed and activated first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TestWindows::activate(&window);
    QSignalSpy searches(field, &SearchFieldContainer::BeginSearch);

    field->WinSearchField()->setFocus();
    ASSERT_TRUE(field->inFocus());
    QTest::keyClicks(field->WinSearchField(), QStringLiteral("ab"));
    EXPECT_TRUE(field->CancelIcon()->isVisible());
    EXPECT_EQ(searches.count(), 0);
    ASSERT_TRUE(searches.wait(1000));
    EXPECT_EQ(searches.count(), 1);
    EXPECT_EQ(searches.takeFirst().at(0).toString(), QStringLiteral("ab"));

    // Set by the program: no search, but the next keystroke searches.
    field->SetText(QString());
    // The second call changes nothing, and must leave nothing behind that would swallow the search
    // of the next keystroke.
    field->SetText(QString());
    EXPECT_FALSE(field->CancelIcon()->isVisible());
    // Well past the 60 ms pause, so a search started by SetText would have shown up by now.
    QTest::qWait(150);
    EXPECT_EQ(searches.count(), 0);
    QTest::keyClicks(field->WinSearchField(), QStringLiteral("x"));
    ASSERT_TRUE(searches.wait(1000));
    EXPECT_EQ(searches.takeFirst().at(0).toString(), QStringLiteral("x"));

    // Escape empties the field and searches for the empty text.
    QTest::keyClick(field->WinSearchField(), Qt::Key_Escape);
    EXPECT_TRUE(field->Text().isEmpty());
    // wait counts only signals that come after it starts, so the search must follow the key press
    // later rather than run inside it.
    ASSERT_TRUE(searches.wait(1000));
    EXPECT_EQ(searches.takeFirst().at(0).toString(), QString());

    // Tab away right after typing: the pending search runs while still focused.
    QTest::keyClicks(field->WinSearchField(), QStringLiteral("rent"));
    bool focusedDuringSearch = false;
    QObject::connect(field, &SearchFieldContainer::BeginSearch, field,
            [&] { focusedDuringSearch = field->inFocus(); });
    other.setFocus();
    // No wait here: the search has to run inside the loss of focus itself, not when the timer
    // would have fired.
    ASSERT_EQ(searches.count(), 1);
    EXPECT_EQ(searches.takeFirst().at(0).toString(), QStringLiteral("rent"));
    EXPECT_TRUE(focusedDuringSearch);
    EXPECT_FALSE(field->inFocus());

    // The cancel picture brings the focus back and searches for nothing.
    QTest::mouseClick(field->CancelIcon(), Qt::LeftButton);
    EXPECT_TRUE(field->inFocus());
    EXPECT_TRUE(field->Text().isEmpty());
    ASSERT_TRUE(searches.wait(1000));
    EXPECT_EQ(searches.takeFirst().at(0).toString(), QString());
}

TEST(Spreadsheet, CellsAreMadeSafeForPasting)
{
    struct Case
    {
        const char *text;
        const char *written;
    };
    // A leading =, +, - or @ gets an apostrophe, which makes a spreadsheet take the cell as text,
    // unless the whole reads as a signed amount: "-12.00 kr" stays as it is, "-2+3" and a lone "-"
    // do not. Each tab or line break becomes one space, so a cell can't split into more cells or
    // rows.
    const Case cases[] = {
        {"Groceries", "Groceries"},
        {"-10.00", "-10.00"},
        {"-1,234.56", "-1,234.56"},
        {"+5", "+5"},
        {"-$12.00", "-$12.00"},
        {"-12.00 kr", "-12.00 kr"},
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-", "'-"},
        {"a\tb", "a b"},
        {"line one\nline two\r", "line one line two "},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UIHelpers::SpreadsheetCell(QString::fromUtf8(c.text)), QString::fromUtf8(c.written));
    }
}

TEST(Spreadsheet, SelectedRowsInListOrderWithCheckBoxesAndAParserSeesOneRowEach)
{
    ThemedListBox list;
    list.SetColumnCount(4);
    for (int c = 0; c < 4; ++c)
        list.SetHeading(c, QStringList({"Date", "Payee", "C", "Amount"})[c]);
    for (int i = 0; i < 10; ++i) {
        const int r = list.AddRow({QStringLiteral("2024-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("Payee\t%1").arg(i), QString(), QStringLiteral("-%1.00").arg(i)});
        // Column 2 cycles through three states: a written R, a checked box that is copied as C,
        // and an unchecked box that is copied as empty text.
        if (i % 3 == 0)
            list.SetCell(r, 2, QStringLiteral("R"));
        else
            list.SetCellCheck(r, 2, i % 3 == 1 ? Qt::Checked : Qt::Unchecked);
    }
    // The text must follow the list and not the order given here, so rows 2, 5 and 9 come out as
    // 03-03, 03-06 and 03-10.
    list.SetSelectedRows({9, 2, 5});
    const QString text = UIHelpers::SpreadsheetText(list, true);
    EXPECT_EQ(text, QStringLiteral("Date\tPayee\tC\tAmount\n"
                                   "2024-03-03\tPayee 2\t\t-2.00\n"
                                   "2024-03-06\tPayee 5\t\t-5.00\n"
                                   "2024-03-10\tPayee 9\tR\t-9.00\n"));

    // A plain tab-and-line parser, as a spreadsheet pastes.
    const QStringList lines = UIHelpers::SpreadsheetText(list, false).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 11);
    for (int i = 0; i < 10; ++i) {
        // Empty parts are kept here, as an unchecked box leaves an empty third field that still
        // has to count towards the four. The tab inside each payee must have become a space, or
        // there would be five.
        const QStringList fields = lines[i + 1].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 4) << i;
        EXPECT_EQ(fields[1], QStringLiteral("Payee %1").arg(i));
        EXPECT_EQ(fields[2], i % 3 == 0 ? QStringLiteral("R") : i % 3 == 1 ? QStringLiteral("C") : QString());
        EXPECT_EQ(fields[3], QStringLiteral("-%1.00").arg(i));
    }

    // Rows hidden by a search are not copied; nothing selected gives the headings.
    ListBoxExtensions::ShowRowsContaining(list, QStringLiteral("03-05"));
    EXPECT_EQ(UIHelpers::SpreadsheetText(list, false),
              QStringLiteral("Date\tPayee\tC\tAmount\n2024-03-05\tPayee 4\tC\t-4.00\n"));
    // With no selection, asking for the selected rows must not fall back to all rows.
    list.clearSelection();
    UIHelpers::CopyToSpreadsheet(list, true);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Date\tPayee\tC\tAmount\n"));
}
