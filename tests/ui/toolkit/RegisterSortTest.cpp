// The one order of a register's rows, as a heading click sorts them and as a
// changed row is put back: the sort reads keys made for it, and must give
// exactly the order the comparison of two rows' keys gives, for every column
// and both directions, over rows of the row store and ordinary rows, texts in
// either case, beyond the first characters and outside the Basic Multilingual
// Plane, by the alphabet of the locale (and of none, the C locale).
#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/RegisterRowOrder.h"
#include "ui/toolkit/RegisterListLayout.h"
#include "ui/toolkit/RegisterRowStore.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The default locale for the length of a test.
class SortLocale
{
public:
    explicit SortLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~SortLocale() { QLocale::setDefault(m_before); }
    SortLocale(const SortLocale &) = delete;
    SortLocale &operator=(const SortLocale &) = delete;

private:
    QLocale m_before;
};

const QStringList kNumbers = {QString(), QStringLiteral("99"), QStringLiteral("100"), QStringLiteral("1000A"),
                              QStringLiteral("ATM"), QStringLiteral("atm"), QStringLiteral("007"),
                              QStringLiteral("1.5"), QStringLiteral(" 12 "), QStringLiteral("-3"),
                              QStringLiteral("EFT"), QStringLiteral("#5"), QStringLiteral("10a")};
const QStringList kTexts = {QString(),
                            QStringLiteral("Grocer"),
                            QStringLiteral("grocer"),
                            QStringLiteral("Grocery store"),
                            QStringLiteral("Grocery store 2"),
                            QStringLiteral("Grocery store 10"),
                            QStringLiteral("GROCERY STORE 10 more"),
                            QStringLiteral("Ärger"),
                            QStringLiteral("ärger"),
                            QStringLiteral("Zoo"),
                            QStringLiteral("Ökoladen"),
                            QStringLiteral("Oase"),
                            QStringLiteral("Ota"),
                            QString::fromUtf8("\xF0\x90\x90\x80" "bc"), // DESERET CAPITAL LONG I
                            QString::fromUtf8("\xF0\x90\x90\xA8" "bc"), // its small letter
                            QString::fromUtf8("\xEF\xBF\xBD"),
                            QStringLiteral("a\u0000b"),
                            QStringLiteral("a")};

// A register of the store's records and some ordinary rows (rows whose cells
// were written), ids out of order, split lines, several rows a day.
struct StoredRegister
{
    RegisterListBox list;
    RegisterRowStore *store = nullptr;
    RegisterListLayout layout;

    explicit StoredRegister(unsigned seed)
    {
        list.SetColumnCount(10);
        list.SetLayoutSource([this] { return layout; });
        store = &RegisterRowStore::Of(*list.Model());
        store->SetColumns(RegisterRowStore::Columns());
        store->SetAmountFormat([](double value) { return QString::number(value, 'f', 2); });
        const int days[] = {20240105, 20240101, 20240320, 20231231};
        for (int day : days)
            store->SetDayTexts(day, QString::number(day), QStringLiteral("%1-%2-%3")
                                                              .arg(day / 10000)
                                                              .arg(day / 100 % 100, 2, 10, QLatin1Char('0'))
                                                              .arg(day % 100, 2, 10, QLatin1Char('0')));
        std::mt19937 random(seed);
        auto pick = [&random](int count) { return int(random() % unsigned(count)); };
        for (int i = 0; i < 160; ++i) {
            RegisterRecord r;
            r.id = 1000 - 7 * i % 311;
            r.splitId = i % 9 == 0 ? i : -1;
            r.day = pick(6) == 0 ? 0 : days[pick(4)];
            // Odd seeds: every number whole, every amount small, as most registers are.
            QString number = kNumbers[pick(int(kNumbers.size()))];
            while (seed % 2 == 1 && (number == QStringLiteral("1.5") || number == QStringLiteral("-3")))
                number = kNumbers[pick(int(kNumbers.size()))];
            bool check = false;
            const int checkNumber = number.toInt(&check);
            if (check && QString::number(checkNumber) == number)
                r.checkNumber = checkNumber;
            else
                r.number = store->Text(number);
            r.payee = store->Text(kTexts[pick(int(kTexts.size()))]);
            r.category = store->Text(kTexts[pick(int(kTexts.size()))]);
            const double amount = (pick(2) == 0 ? -1 : 1) * double(pick(5)) * (seed % 2 == 1 ? 2.5 : 123456.789012);
            const bool withdrawal = amount < 0 || (amount == 0 && pick(2) == 0);
            r.value = amount;
            r.debitText = withdrawal ? RegisterRecord::kValueText : 0;
            r.debitTag = withdrawal ? qint8(RegisterRecord::ValueTag) : qint8(pick(2));
            r.creditText = withdrawal ? 0 : RegisterRecord::kValueText;
            r.creditTag = withdrawal ? qint8(pick(2)) : qint8(RegisterRecord::ValueTag);
            r.status = qint8(pick(3));
            const int record = store->Add(r);
            store->SetMemo(store->Record(record), kTexts[pick(int(kTexts.size()))]);
            ListRow row;
            row.tag = r.splitId >= 0 ? QVariant(QStringLiteral("%1;%2").arg(r.id).arg(r.splitId)) : QVariant(int(r.id));
            row.record = record;
            if (i % 11 == 5) {
                // Written out as an ordinary row, some with tags that are no day or status.
                for (int column = 0; column < 10; ++column)
                    row.cells.push_back(store->MakeCell(record, column));
                row.record = -1;
                if (i % 22 == 5) {
                    row.cells[0].tag = QStringLiteral("someday");
                    row.cells[8].tag = QStringLiteral("V");
                }
            }
            list.Model()->AddRow(std::move(row));
        }
    }

    // The rows' order as the comparison of their keys gives it, rows it
    // cannot tell apart as they stand.
    QVector<int> comparedOrder(int column, Qt::SortOrder order) const
    {
        const RegisterRowOrder rowOrder(*list.Model(), column, layout);
        QVector<int> rows;
        std::vector<RegisterRowKey> keys;
        for (int i = 0; i < list.Model()->AllRowCount(); ++i) {
            rows.push_back(i);
            keys.push_back(rowOrder.KeyOfRow(i));
        }
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const int result = RegisterRowOrder::Compare(keys[std::size_t(a)], keys[std::size_t(b)]);
            return order == Qt::AscendingOrder ? result < 0 : result > 0;
        });
        return rows;
    }
};

} // namespace

TEST(RegisterSort, SortsEveryColumnAsTheComparisonOfTwoRowsDoes)
{
    auto tagsOf = [](const ListBoxModel &model, const QVector<int> &rows) {
        QStringList tags;
        for (int row : rows)
            tags << model.AllRow(row).tag.toString();
        return tags;
    };
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        // Clicks one after the other on one list, from an order of no column
        // at first, then from the one before, by date among them.
        const SortLocale locale(seed % 2 == 0 ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
        StoredRegister shown(seed);
        ListBoxModel &model = *shown.list.Model();
        for (int step = 0; step < 24; ++step) {
            const int column = step % 2 == 1 ? shown.layout.dateColumn : (step / 2) % 10;
            const Qt::SortOrder order = step % 4 < 2 ? Qt::AscendingOrder : Qt::DescendingOrder;
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", column " << column
                                            << (order == Qt::AscendingOrder ? " up" : " down"));
            const QStringList expected = tagsOf(model, shown.comparedOrder(column, order));
            QVector<int> rows;
            for (int i = 0; i < model.AllRowCount(); ++i)
                rows.push_back(i);
            RegisterRowOrder(model, column, shown.layout).Sort(rows, order);
            ASSERT_EQ(tagsOf(model, rows), expected);

            // Sorted through the list, each row's key puts it back where it stands.
            shown.list.SortByColumn(column, order);
            std::iota(rows.begin(), rows.end(), 0);
            ASSERT_EQ(tagsOf(model, rows), expected);
            const RegisterRowOrder rowOrder(model, column, shown.layout);
            for (int i = 0; i < model.AllRowCount(); ++i) {
                const ListRow &row = model.AllRow(i);
                ASSERT_EQ(rowOrder.PlaceOf(rowOrder.KeyOfRow(i), order), i + 1) << "row " << i;
                if (row.record >= 0) {
                    ASSERT_EQ(rowOrder.PlaceOf(rowOrder.KeyOfRecord(row.record), order), i + 1) << "row " << i;
                }
            }
        }
    }
}

// Numbers by value, the other texts after them: no three numbers stand in a
// circle, so a row put back lands where a full sort puts it.
TEST(RegisterSort, TheNumberColumnIsOneOrderOfNumbersThenTexts)
{
    StoredRegister shown(7);
    const RegisterRowOrder rowOrder(*shown.list.Model(), shown.layout.numberColumn, shown.layout);
    std::vector<RegisterRowKey> keys;
    for (const QString &number : kNumbers) {
        RegisterRecord r;
        r.number = shown.store->Text(number);
        r.id = 1;
        r.creditText = RegisterRecord::kValueText;
        keys.push_back(rowOrder.KeyOfRecord(shown.store->Add(r)));
    }
    auto compare = [&](std::size_t a, std::size_t b) { return RegisterRowOrder::Compare(keys[a], keys[b]); };
    for (std::size_t a = 0; a < keys.size(); ++a) {
        for (std::size_t b = 0; b < keys.size(); ++b) {
            EXPECT_EQ(compare(a, b), -compare(b, a));
            for (std::size_t c = 0; c < keys.size(); ++c) {
                if (compare(a, b) <= 0 && compare(b, c) <= 0) {
                    EXPECT_LE(compare(a, c), 0) << kNumbers[qsizetype(a)].toStdString() << " "
                                                << kNumbers[qsizetype(b)].toStdString() << " "
                                                << kNumbers[qsizetype(c)].toStdString();
                }
            }
        }
    }
    std::vector<std::size_t> sorted(keys.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) { return compare(a, b) < 0; });
    QStringList texts;
    for (std::size_t i : sorted)
        texts << kNumbers[qsizetype(i)];
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("-3"), QStringLiteral("1.5"), QStringLiteral("007"),
                                  QStringLiteral(" 12 "), QStringLiteral("99"), QStringLiteral("100"),
                                  QStringLiteral("#5"), QStringLiteral("1000A"), QStringLiteral("10a"),
                                  QStringLiteral("ATM"), QStringLiteral("atm"), QStringLiteral("EFT")}));
}

// Under de_DE the umlauts sort with their vowels, in every text column, the
// descending order the exact reverse of the ascending one; texts that differ
// only in case stand by their day.
TEST(RegisterSort, TextsFollowTheLocalesAlphabet)
{
    const SortLocale locale(QLocale(QLocale::German, QLocale::Germany));
    const QStringList texts = {QStringLiteral("Zoo"),      QStringLiteral("ökoladen"), QStringLiteral("Ulme"),
                               QStringLiteral("Oase"),     QStringLiteral("Über"),     QStringLiteral("Apfel"),
                               QStringLiteral("Ökoladen"), QStringLiteral("Ota"),      QStringLiteral("Ärger")};
    const QStringList ascending = {QStringLiteral("Apfel"),    QStringLiteral("Ärger"), QStringLiteral("Oase"),
                                   QStringLiteral("Ökoladen"), QStringLiteral("ökoladen"), QStringLiteral("Ota"),
                                   QStringLiteral("Über"),     QStringLiteral("Ulme"),  QStringLiteral("Zoo")};
    RegisterListBox list;
    const RegisterListLayout layout;
    list.SetColumnCount(10);
    list.SetLayoutSource([layout] { return layout; });
    RegisterRowStore &store = RegisterRowStore::Of(*list.Model());
    store.SetColumns(RegisterRowStore::Columns());
    for (int i = 0; i < texts.size(); ++i) {
        RegisterRecord r;
        r.id = 100 - i;
        // "Ökoladen" a day before "ökoladen".
        r.day = texts[i] == QStringLiteral("ökoladen") ? 20240102 : 20240101;
        r.number = store.Text(texts[i]);
        r.payee = store.Text(texts[i]);
        r.category = store.Text(texts[i]);
        r.creditText = RegisterRecord::kValueText;
        const int record = store.Add(r);
        store.SetMemo(store.Record(record), texts[i]);
        ListRow row;
        row.tag = int(r.id);
        row.record = record;
        list.Model()->AddRow(std::move(row));
    }
    const RegisterRowStore::Columns c;
    const std::pair<int, const char *> columns[] = {
        {c.payee, "Payee"}, {c.category, "Category"}, {c.memo, "Memo"}, {c.number, "#"}};
    for (const auto &[column, name] : columns) {
        SCOPED_TRACE(name);
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            list.SortByColumn(column, order);
            QStringList shown;
            for (int row = 0; row < list.RowCount(); ++row)
                shown << list.Cell(row, column);
            QStringList expected = ascending;
            if (order == Qt::DescendingOrder)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected);
            // A row put back by its key lands where the sort put it.
            const RegisterRowOrder rowOrder(*list.Model(), column, layout);
            for (int i = 0; i < list.RowCount(); ++i)
                EXPECT_EQ(rowOrder.PlaceOf(rowOrder.KeyOfRow(i), order), i + 1) << "row " << i;
        }
    }
}
