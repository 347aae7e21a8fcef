// The register's search, spreadsheet copy and print on a real register.
#include "RegisterFixture.h"

#include "prefs/Preferences.h"
#include "reports/printing/ListPrinting.h"
#include "support/PdfText.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ListBoxExtensions.h"
#include "ui/toolkit/RegisterRowStore.h"
#include "ui/toolkit/UIHelpersSpreadsheet.h"

#include <QDir>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Checks searching, copying and printing on a register list filled from real database entries.
// Each test adds entries first, builds the register for an account and has its balances worked
// out, then acts on the list and compares it with cell texts, row tags or a printed PDF. Expected
// values mostly come from the list itself, read before a search or beside the output, so the tests
// do not depend on how dates and amounts are written. The account made in SetUp is shared by the
// tests, and the list and its column numbers come from the base fixture.
class RegisterSearch : public RegisterFile
{
protected:
    void SetUp() override
    {
        RegisterFile::SetUp();
        acc = givenAccount(QStringLiteral("Checking"), 0, 100.0);
    }
    // Stores one transaction in the shared account and returns its id, which refresh needs later.
    // Passing {} as withdrawal or deposit gives an invalid QVariant, so that side stays without a
    // value instead of being zero.
    int entry(const QString &date, const QString &payee, QVariant withdrawal, QVariant deposit)
    {
        Entry e;
        e.account = acc;
        e.date = date;
        e.payee = givenPayee(payee);
        e.withdrawal = withdrawal;
        e.deposit = deposit;
        return givenEntry(e);
    }
    QStringList shownPayees() const { return column(c.payee); }
    // Tag and balance text of every shown row.
    QList<QPair<QVariant, QString>> balancesShown() const
    {
        // The tag ties each balance to its transaction, so a right-looking balance on the wrong
        // row still fails the comparison.
        QList<QPair<QVariant, QString>> out;
        for (int r = 0; r < list->RowCount(); ++r)
            out << qMakePair(list->RowTag(r), at(r, c.balance));
        return out;
    }

    int acc = 0;
};

} // namespace

TEST_F(RegisterSearch, GroThenGrocThenGroShowsTheSameRowsInOrderWithRightBalances)
{
    entry(QStringLiteral("2024-03-01"), QStringLiteral("Grocery Mart"), 10.0, {});
    entry(QStringLiteral("2024-03-02"), QStringLiteral("Gross Pay"), {}, 500.0);
    entry(QStringLiteral("2024-03-03"), QStringLiteral("Rent"), 300.0, {});
    entry(QStringLiteral("2024-03-04"), QStringLiteral("Groceries Plus"), 20.0, {});
    entry(QStringLiteral("2024-03-05"), QStringLiteral("Garage"), 40.0, {});
    build(acc);
    sortBy(c.date, Qt::DescendingOrder);
    balances(acc);
    // This snapshot of the unsearched list is the reference for the rest of the test, taken after
    // sorting and balancing so that order and balances are final.
    const QStringList all = shownPayees();
    const auto allBalances = balancesShown();

    // Filters the snapshot by payee instead of listing balances by hand. Walking it in order means
    // the check covers row order as well as membership. One index serves both lists because they
    // were read from the same rows.
    auto expectOnly = [&](const QStringList &payees) {
        QStringList expected;
        QList<QPair<QVariant, QString>> expectedBalances;
        for (int i = 0; i < all.size(); ++i) {
            if (payees.contains(all[i])) {
                expected << all[i];
                expectedBalances << allBalances[i];
            }
        }
        EXPECT_EQ(shownPayees(), expected);
        EXPECT_EQ(balancesShown(), expectedBalances);
    };
    ListBoxExtensions::ShowRowsContaining(*list, QStringLiteral("gro"));
    expectOnly({QStringLiteral("Grocery Mart"), QStringLiteral("Gross Pay"), QStringLiteral("Groceries Plus")});
    // Narrowing hides Gross Pay. The later step back to "gro" must bring it back between its old
    // neighbours, not at the end.
    ListBoxExtensions::ShowRowsContaining(*list, QStringLiteral("groc"));
    expectOnly({QStringLiteral("Grocery Mart"), QStringLiteral("Groceries Plus")});
    // Balances worked out again while rows are hidden still count them.
    balances(acc);
    // Grocery Mart and Groceries Plus must still differ by 500 - 300 - 20 = 180. If the hidden
    // Gross Pay and Rent were left out, the difference would be only the 20 withdrawn.
    expectOnly({QStringLiteral("Grocery Mart"), QStringLiteral("Groceries Plus")});
    ListBoxExtensions::ShowRowsContaining(*list, QStringLiteral("gro"));
    expectOnly({QStringLiteral("Grocery Mart"), QStringLiteral("Gross Pay"), QStringLiteral("Groceries Plus")});
    // An empty text ends the search, and the full list must equal the snapshot in both order and
    // balances.
    ListBoxExtensions::ShowRowsContaining(*list, QString());
    EXPECT_EQ(shownPayees(), all);
    EXPECT_EQ(balancesShown(), allBalances);
}

TEST_F(RegisterSearch, CopiedRowsParseAsOneRowPerTransactionWithColumnsInPlace)
{
    // The day is padded to two digits, so 4 gives 2024-03-04. Sorted by ascending date, entry i
    // lands on row i - 1, which is why the odd payee of entry 4 is looked for on row 3.
    for (int i = 1; i <= 12; ++i)
        entry(QStringLiteral("2024-03-%1").arg(i, 2, 10, QLatin1Char('0')),
              i == 4 ? QStringLiteral("=cmd|x") : QStringLiteral("Payee %1").arg(i), i * 1000.0, {});
    build(acc);
    sortBy(c.date, Qt::AscendingOrder);
    balances(acc);
    list->SetSelectedRows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    const QStringList lines = UIHelpers::SpreadsheetText(*list, true).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 12 + 2); // headings, rows, and the empty rest after the last line end
    EXPECT_TRUE(lines.last().isEmpty());
    const int columns = list->ColumnCount();
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        const QStringList fields = lines[r + 1].split(QLatin1Char('\t'));
        // Must stop the test on failure, since the column numbers below index into fields. A stray
        // tab inside a cell would show up here as an extra field.
        ASSERT_EQ(fields.size(), columns);
        EXPECT_EQ(fields[c.date], at(r, c.date));
        EXPECT_EQ(fields[c.debit], at(r, c.debit));
        EXPECT_EQ(fields[c.balance], at(r, c.balance));
        // A spreadsheet would take a cell starting with "=" as a formula. The leading apostrophe
        // makes it plain text, so this one cell differs from what the list shows.
        EXPECT_EQ(fields[c.payee], r == 3 ? QStringLiteral("'=cmd|x") : at(r, c.payee));
    }
}

TEST_F(RegisterSearch, A100RowRegisterPrintsThePagesItsLayoutImpliesWithHeadings)
{
    for (int i = 0; i < 100; ++i)
        entry(QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate), QStringLiteral("Payee%1").arg(i), 1.0 + i, {});
    build(acc);
    balances(acc);
    ASSERT_EQ(list->RowCount(), 100);
    ScopedScriptedInteraction user;
    // Starts without stored printer settings, so that those of an earlier run cannot change the
    // page layout.
    Preferences::PrinterSettings.clear();
    const QString pdf = QDir(newTestFolder()).filePath(QStringLiteral("register.pdf"));
    PrintThemedListBox::Layout layout;
    // The layout is worked out inside the dialog callback because only there is the printer at
    // hand, already switched to PDF. It has to be measured on the same printer that the pages are
    // then drawn on.
    user->onPrintDialog = [&](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        layout = PrintThemedListBox::LayoutForPrinter(*list, *printer);
        return true;
    };
    PrintThemedListBox::Print(*list, nullptr);
    const int expectedPages = layout.pageCount();
    // With a single page the test would say nothing about headings being repeated or rows being
    // split between pages.
    ASSERT_GT(expectedPages, 1);
    // Rows a page follow from the page height: 100 rows need this many pages a band.
    EXPECT_EQ(layout.pagesPerBand, (100 + layout.rowsPerPage - 1) / layout.rowsPerPage);
    EXPECT_EQ(pdfPageCount(pdf), expectedPages);
    QString all;
    for (int p = 1; p <= expectedPages; ++p) {
        const QString text = pdfPageText(pdf, p);
        // Every page opens with the headings of its band's printed columns.
        const PrintThemedListBox::Layout::Band band = layout.bands[(p - 1) / layout.pagesPerBand];
        const QString firstLine = text.trimmed().section(QLatin1Char('\n'), 0, 0);
        for (int col = band.firstColumn; col < band.endColumn; ++col) {
            const QString heading = list->Model()->Heading(col);
            // Columns of zero width and columns with an empty heading have nothing to look for on
            // the page.
            if (list->columnWidth(col) > 0 && !heading.isEmpty()) {
                EXPECT_TRUE(firstLine.contains(heading)) << "page " << p << " lacks " << heading.toStdString();
            }
        }
        all += text;
    }
    // The word boundaries keep Payee1 from matching inside Payee10. A count of exactly one catches
    // both a row lost at a page break and a row printed twice.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("\\bPayee%1\\b").arg(i))), 1) << i;
}

TEST_F(RegisterSearch, ARefreshedTransactionLeavesNoHiddenCopyBehind)
{
    const int rent = entry(QStringLiteral("2024-03-01"), QStringLiteral("Rent"), 300.0, {});
    entry(QStringLiteral("2024-03-02"), QStringLiteral("Grocery Mart"), 10.0, {});
    build(acc);
    balances(acc);
    ListBoxExtensions::ShowRowsContaining(*list, QStringLiteral("grocery"));
    ASSERT_EQ(list->RowCount(), 1);
    // The hidden transaction changes elsewhere and its rows are written again:
    // they show, and no old copy waits behind the search.
    refresh(acc, rent);
    // Rent does not contain "grocery", yet it shows after the refresh, because rewritten rows are
    // not put through the current search.
    EXPECT_EQ(list->RowCount(), 2);
    ListBoxExtensions::ShowRowsContaining(*list, QString());
    // Clearing the search would bring back an old hidden Rent row beside the new one, giving two
    // Rents and three rows.
    EXPECT_EQ(shownPayees().count(QStringLiteral("Rent")), 1);
    EXPECT_EQ(list->RowCount(), 2);
}

// The search tests compact rows by their values; it must keep exactly the rows
// whose cells, as the list writes them out, hold the text. Checked on rows of
// every kind: own, transfer in, split line in, split, investment actions with
// their prefixes, reconciled and cleared marks, check numbers and other
// numbers, and walked balances.
TEST_F(RegisterSearch, CompactRowsAreFoundExactlyByTheTextsTheirCellsShow)
{
    const int savings = givenAccount(QStringLiteral("Savings Ümlaut"), 0, 12345.67);
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6, 50.0);
    const int food = givenCategory(QStringLiteral("Food"));
    exec(QStringLiteral("INSERT INTO Investments (Name) VALUES ('Acme Corp')"));
    // Read straight after the insert, before another insert can change the last row id.
    const int acme = int(db->LastRowId());
    // Check numbers of different shapes, including none at all and a lone zero. 0012 has to keep
    // its leading zeros, or the search for "0012" would miss a row whose cell shows it.
    const QVariant numbers[] = {QStringLiteral("1001"), QStringLiteral("0012"), QStringLiteral("ATM"),
                                QStringLiteral("EFT 9"), {}, QStringLiteral("0")};
    // The different remainders mix the row kinds with payees, amounts, memos and marks. For i % 4
    // == 3 the entry lies in savings with acc as its category, so it reaches the register of acc
    // as a transfer in; for 1 it is a transfer out. The day 1 + i stops at 24 and so exists in
    // every month.
    for (int i = 0; i < 24; ++i) {
        Entry e;
        e.account = i % 4 == 3 ? savings : acc;
        e.date = QDate(2024, 1 + i % 12, 1 + i).toString(Qt::ISODate);
        e.payee = givenPayee(i % 2 ? QStringLiteral("Rent Co") : QStringLiteral("Über Markt"));
        e.category = i % 4 == 3 ? QVariant(acc) : (i % 4 == 1 ? QVariant(savings) : QVariant(food));
        if (i % 3 == 0)
            e.deposit = 1000.0 + i * 50.5;
        else
            e.withdrawal = 12.0 * i + 0.25;
        e.memo = i % 5 ? QVariant(QStringLiteral("memo %1 xr").arg(i)) : QVariant();
        // The two status values differ in every entry: 0 and 1 for i = 0, 1 and 2 for i = 1, 2 and
        // 0 for i = 2.
        e.status = i % 3;
        e.status2 = (i + 1) % 3;
        e.number = numbers[i % 6];
        givenEntry(e);
    }
    // A split of its own and a split line into the account from elsewhere.
    Entry split;
    split.account = acc;
    split.date = QStringLiteral("2024-05-05");
    split.payee = givenPayee(QStringLiteral("Split Shop"));
    split.withdrawal = 80.0;
    const int own = givenEntry(split);
    givenSplitLine(own, food, 30.0, {});
    givenSplitLine(own, savings, 50.0, {});
    // The second split reuses the first one's payee and its 80.0, so its lines also add up: 25.5 +
    // 54.5. Only the 25.5 line belongs to acc.
    split.account = savings;
    split.date = QStringLiteral("2024-06-06");
    const int other = givenEntry(split);
    givenSplitLine(other, acc, 25.5, {}, QStringLiteral("line memo"), 1.5, 2);
    givenSplitLine(other, food, 54.5, {});
    // Investment rows, shown in their own register below.
    Entry buy;
    buy.account = brokerage;
    buy.date = QStringLiteral("2024-07-07");
    buy.investment = true;
    buy.investmentId = acme;
    buy.action = 0;
    buy.category = acc;
    buy.withdrawal = 500.0;
    givenEntry(buy);
    // The copies keep the account, date and investment of buy. Values that do not apply must be
    // cleared, or cash would carry the 500.0 withdrawal beside its deposit.
    Entry reinvest = buy;
    reinvest.action = 3;
    reinvest.category = QVariant();
    reinvest.withdrawal = 20.0;
    givenEntry(reinvest);
    Entry cash = buy;
    cash.action = 7;
    cash.category = QVariant();
    cash.withdrawal = QVariant();
    cash.deposit = 75.0;
    givenEntry(cash);

    // Letters in both cases, umlauts, lone digits and punctuation, and action prefixes. "12,3"
    // spans a comma, so it can match only the written form of a number, not its stored value.
    // "zzz" should leave no rows.
    const QStringList texts = {QStringLiteral("r"),      QStringLiteral("R"),     QStringLiteral("50"),
                               QStringLiteral("1"),      QStringLiteral(","),     QStringLiteral("."),
                               QStringLiteral("-"),      QStringLiteral("xfer"),  QStringLiteral("reinv: "),
                               QStringLiteral("split"),  QStringLiteral("ÜBER"),  QStringLiteral("über m"),
                               QStringLiteral("atm"),    QStringLiteral("0012"),  QStringLiteral("1001"),
                               QStringLiteral("0"),      QStringLiteral("eft 9"), QStringLiteral("memo 1"),
                               QStringLiteral("savings"), QStringLiteral("food"), QStringLiteral("acme"),
                               QStringLiteral("buy"),    QStringLiteral("12,3"),  QStringLiteral("2024"),
                               QStringLiteral("/"),      QStringLiteral("zzz"),   QStringLiteral("line m")};
    for (const int account : {acc, brokerage}) {
        build(account);
        sortBy(c.payee, Qt::AscendingOrder);
        balances(account);
        // Makes sure the list really runs on the compact row store; otherwise the searches below
        // would not test it.
        ASSERT_NE(RegisterRowStore::Find(*list->Model()), nullptr);
        // Every row with the texts of its cells, read before any search.
        QList<QPair<QVariant, QStringList>> rows;
        for (int r = 0; r < list->RowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < list->ColumnCount(); ++col)
                cells << at(r, col);
            rows << qMakePair(list->RowTag(r), cells);
        }
        for (const QString &text : texts) {
            QList<QVariant> expected;
            for (const auto &[tag, cells] : rows) {
                // The plain definition of a match: some cell contains the text, whatever the case.
                // The search must agree with it for every text.
                if (std::any_of(cells.cbegin(), cells.cend(),
                                [&](const QString &cell) { return cell.contains(text, Qt::CaseInsensitive); }))
                    expected << tag;
            }
            // The search is not cleared between texts, so each one must also bring back rows that
            // the one before had hidden, as after "zzz".
            ListBoxExtensions::ShowRowsContaining(*list, text);
            QList<QVariant> shown;
            for (int r = 0; r < list->RowCount(); ++r)
                shown << list->RowTag(r);
            EXPECT_EQ(shown, expected) << "account " << account << ", text " << text.toStdString();
        }
        ListBoxExtensions::ShowRowsContaining(*list, QString());
        EXPECT_EQ(list->RowCount(), rows.size());
    }
}
