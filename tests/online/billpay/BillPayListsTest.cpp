// The merge of the institution's payment records into one row per payment,
// the status texts and the country table.

#include "online/billpay/BillPayCountries.h"
#include "online/billpay/BillPayLists.h"

#include <gtest/gtest.h>

#include <QSet>

// GoogleTest finds this overload by argument-dependent lookup, so it stands in the global
// namespace next to QString and not in the unnamed one below. Without it a failed comparison would
// not show the text in readable form.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace OfxImport;

// One entry of the parallel lists, in the order the braces fill it. An empty string stands for a
// field that the bank's record leaves out.
struct Record
{
    const char *id, *listId, *amount, *due, *status;
};

// Appends to seven lists for each record, so one index means the same record in all of them. Memos
// and account numbers start empty but present, so a test can set p.memos[i] afterwards.
BillPayPayments records(std::initializer_list<Record> list)
{
    BillPayPayments p;
    for (const Record &r : list) {
        p.paymentIds << QLatin1String(r.id);
        p.payeeListIds << QLatin1String(r.listId);
        p.amounts << QLatin1String(r.amount);
        p.dueDates << QLatin1String(r.due);
        p.statuses << QLatin1String(r.status);
        p.memos << QString();
        p.accountNumbers << QString();
    }
    return p;
}

// Fills list ids and names in step. An id may occur twice, which the test of the later payee's
// name relies on.
BillPayPayees payees(std::initializer_list<std::pair<const char *, const char *>> list)
{
    BillPayPayees p;
    for (const auto &[id, name] : list) {
        p.listIds << QLatin1String(id);
        p.names << QLatin1String(name);
    }
    return p;
}

// Each field of the row comes from the newest record that fills it: the payee from record 0, the
// amount 12.00 and 20 March from record 1, the status from record 2.
TEST(BillPayLists, AChangeAndACancellationCompleteEachOtherIntoOneRow)
{
    BillPayPayments p = records({{"A", "P-1", "10.00", "03/15/2009 12:00:00 PM", "WILLPROCESSON"},
                                 {"A", "", "12.00", "03/20/2009 12:00:00 PM", ""},
                                 {"A", "", "", "", "CANCELEDON"}});
    p.memos[0] = QStringLiteral("first");
    const QList<OnlinePaymentRow> rows = MergePaymentRecords(p, payees({{"P-1", "City Power"}}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].paymentId, QStringLiteral("A"));
    EXPECT_EQ(rows[0].payeeName, QStringLiteral("City Power"));
    EXPECT_EQ(rows[0].amount, QStringLiteral("12.00"));
    EXPECT_EQ(rows[0].date, QStringLiteral("03/20/2009"));
    EXPECT_EQ(rows[0].status, QStringLiteral("Canceled"));
    // The newest record now carries the payment's whole state; the first is untouched.
    EXPECT_EQ(p.payeeListIds, (QStringList{QStringLiteral("P-1"), QStringLiteral("P-1"), QStringLiteral("P-1")}));
    // Record 2 came without an amount and takes 12.00 from record 1, the nearest older value, not
    // the 10.00 of record 0.
    EXPECT_EQ(p.amounts[2], QStringLiteral("12.00"));
    EXPECT_EQ(p.memos[2], QStringLiteral("first"));
    // The status is not handed on: record 1 stays without one although record 0 says
    // WILLPROCESSON.
    EXPECT_EQ(p.statuses[1], QString());
    EXPECT_EQ(NewestPaymentRecord(p, QStringLiteral("A")), 2);
}

// Rows are ordered by newest record, latest first. A's newest is index 2 and B's is index 1, so A
// leads although B's record stands between A's two.
TEST(BillPayLists, RowsFollowEachPaymentsNewestRecord)
{
    BillPayPayments p = records({{"A", "P-1", "1", "01/01/2024 12:00:00 PM", "PROCESSED"},
                                 {"B", "P-9", "2", "01/02/2024", "processing"},
                                 {"A", "", "3", "", "CANCELLED"}});
    // Two payees with one list id: the later one names the payment.
    const QList<OnlinePaymentRow> rows =
        MergePaymentRecords(p, payees({{"P-1", "Old Name"}, {"P-1", "New Name"}}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].paymentId, QStringLiteral("A"));
    EXPECT_EQ(rows[0].payeeName, QStringLiteral("New Name"));
    EXPECT_EQ(rows[0].status, QStringLiteral("Canceled"));
    // Record 2 has no due date of its own, so the date comes from A's record 0.
    EXPECT_EQ(rows[0].date, QStringLiteral("01/01/2024"));
    EXPECT_EQ(rows[1].paymentId, QStringLiteral("B"));
    EXPECT_EQ(rows[1].payeeName, QString()); // no such payee
    EXPECT_EQ(rows[1].date, QString());      // no time part
    // "processing" is none of the known status codes, so the text is empty and not the raw code.
    EXPECT_EQ(rows[1].status, QString());
}

TEST(BillPayLists, EachPaymentIsCompletedOnlyFromItsOwnOlderRecords)
{
    // Interleaved payments: B's values never complete A, and a field that no
    // record of a payment fills stays empty.
    BillPayPayments p = records({{"A", "P-1", "", "01/05/2024 12:00:00 PM", "WILLPROCESSON"},
                                 {"B", "P-2", "7.00", "01/06/2024 12:00:00 PM", "WILLPROCESSON"},
                                 {"A", "", "", "", "PROCESSEDON"},
                                 {"B", "", "", "", "CANCELEDON"},
                                 {"A", "", "9.00", "", ""}});
    p.memos[1] = QStringLiteral("B's memo");
    const QList<OnlinePaymentRow> rows = MergePaymentRecords(p, payees({{"P-1", "Water"}, {"P-2", "Gas"}}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].paymentId, QStringLiteral("A"));
    EXPECT_EQ(rows[0].payeeName, QStringLiteral("Water"));
    EXPECT_EQ(rows[0].amount, QStringLiteral("9.00"));
    EXPECT_EQ(rows[0].date, QStringLiteral("01/05/2024"));
    // A's newest record, index 4, has no status. The PROCESSEDON of record 2 is not carried
    // forward, so the row shows none.
    EXPECT_EQ(rows[0].status, QString());
    EXPECT_EQ(rows[1].paymentId, QStringLiteral("B"));
    EXPECT_EQ(rows[1].amount, QStringLiteral("7.00"));
    EXPECT_EQ(rows[1].status, QStringLiteral("Canceled"));
    EXPECT_EQ(p.amounts[2], QString()); // A had no amount yet
    // Record 3 is completed from record 1, B's previous one, past A's record 2.
    EXPECT_EQ(p.memos[3], QStringLiteral("B's memo"));
    EXPECT_EQ(p.memos[4], QString());
    EXPECT_EQ(NewestPaymentRecord(p, QStringLiteral("B")), 3);
}

// The match is exact and case-sensitive: "CANCELLED" and "CANCELEDON" are known, while "CANCELED"
// and "processedon" give an empty text.
TEST(BillPayLists, StatusTexts)
{
    const struct
    {
        const char *code, *text;
    } cases[] = {{"PROCESSEDON", "Processed"}, {"PROCESSED", "Processed"},  {"WILLPROCESSON", "In Process"},
                 {"WILLPROCESS", "In Process"}, {"NOFUNDSON", "No Funds"},   {"NOFUNDS", "No Funds"},
                 {"FAILEDON", "Failed"},        {"FAILED", "Failed"},        {"CANCELEDON", "Canceled"},
                 {"CANCELLED", "Canceled"},     {"CANCELED", ""},            {"processedon", ""},
                 {"", ""}};
    // The cases share one check, so the code is printed to tell which of them failed.
    for (const auto &c : cases)
        EXPECT_EQ(OnlinePaymentStatusText(QLatin1String(c.code)), QString::fromLatin1(c.text)) << c.code;
}

TEST(BillPayCountries, TheTableHoldsEveryCountryOnceInCodeOrder)
{
    ASSERT_EQ(BillPayCountryCount(), 248);
    EXPECT_EQ(BillPayCountryCode(0), QStringLiteral("USA"));
    EXPECT_EQ(BillPayCountryName(0), QStringLiteral("United States"));
    // Seeded with row 0, so that a second USA further down would be caught as a duplicate too.
    QSet<QString> codes{BillPayCountryCode(0)};
    for (int row = 1; row < BillPayCountryCount(); ++row) {
        const QString code = BillPayCountryCode(row);
        EXPECT_EQ(code.size(), 3);
        EXPECT_FALSE(codes.contains(code)) << code.toStdString();
        codes.insert(code);
        // Row 1 has no ordered neighbour above it: row 0 is USA, placed first out of code order,
        // and would sort after ABW.
        if (row > 1) {
            EXPECT_LT(BillPayCountryCode(row - 1), code);
        }
        EXPECT_FALSE(BillPayCountryName(row).isEmpty());
    }
    EXPECT_EQ(BillPayCountryCode(1), QStringLiteral("ABW"));
    EXPECT_EQ(BillPayCountryCode(247), QStringLiteral("ZWE"));
    EXPECT_FALSE(codes.contains(QStringLiteral("SSD")));
    EXPECT_FALSE(codes.contains(QStringLiteral("ANT")));

    // Several names hold letters outside ASCII, hence the fromUtf8 below, while the codes are
    // plain ASCII.
    const struct
    {
        const char *code, *name;
    } names[] = {{"ALA", "Åland Islands"}, {"DEU", "Germany"}, {"BLM", "Saint Barthélemy"},
                 {"CIV", "Côte d'Ivoire"}, {"CUW", "Curaçao"}, {"REU", "Réunion"},
                 {"LBY", "Libyan Arab Jamahiriya"}, {"VIR", "Virgin Islands, U.S."},
                 {"MKD", "Macedonia, the former Yugoslav Republic of"}, {"GBR", "United Kingdom"}};
    for (const auto &n : names) {
        const int row = BillPayCountryRowOfCode(QLatin1String(n.code));
        // Stops here when the code is not found, before -1 is used as a row.
        ASSERT_GE(row, 0) << n.code;
        EXPECT_EQ(BillPayCountryName(row), QString::fromUtf8(n.name));
    }
    // The lookup knows the three-letter codes; a two-letter one is answered with -1, not with a
    // near match.
    EXPECT_EQ(BillPayCountryRowOfCode(QStringLiteral("DE")), -1);
}

} // namespace
