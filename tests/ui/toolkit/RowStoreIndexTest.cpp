// A register list finds a transaction's rows through its row store's index
// and keeps its shown rows one row at a time. Both must stay what a look at
// every row would give, whatever mix of rows coming, going, hiding, showing
// and being written out as ordinary rows.
#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/RegisterRowStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

struct IndexedList
{
    ListBoxModel model;
    RegisterRowStore *store = nullptr;

    IndexedList() { store = &RegisterRowStore::Of(model); }

    ListRow rowOf(qint64 transaction, qint64 split)
    {
        RegisterRecord record;
        record.id = transaction;
        record.splitId = split;
        ListRow row;
        row.record = store->Add(record);
        row.tag = split >= 0 ? QVariant(QStringLiteral("%1;%2").arg(transaction).arg(split)) : QVariant(int(transaction));
        return row;
    }

    // What a look at every row gives: the records standing for the transaction.
    std::vector<int> scanned(qint64 transaction) const
    {
        std::vector<int> records;
        for (int i = 0; i < model.AllRowCount(); ++i) {
            const ListRow &row = model.AllRow(i);
            if (row.record >= 0 && store->Record(row.record).id == transaction)
                records.push_back(row.record);
        }
        std::sort(records.begin(), records.end());
        return records;
    }

    void expectAsScanned(qint64 transactions) const
    {
        for (qint64 t = 0; t < transactions; ++t) {
            std::vector<int> indexed = store->RecordsOfTransaction(t);
            std::sort(indexed.begin(), indexed.end());
            ASSERT_EQ(indexed, scanned(t)) << "transaction " << t;
        }
        int plain = 0;
        std::vector<int> shown;
        for (int i = 0; i < model.AllRowCount(); ++i) {
            plain += model.AllRow(i).record < 0 ? 1 : 0;
            if (!model.AllRow(i).hidden)
                shown.push_back(i);
        }
        ASSERT_EQ(model.PlainRowCount(), plain);
        ASSERT_EQ(model.rowCount(), int(shown.size()));
        ASSERT_EQ(model.HiddenRowCount(), model.AllRowCount() - int(shown.size()));
        for (int k = 0; k < int(shown.size()); ++k) {
            ASSERT_EQ(model.FullIndex(k), shown[k]);
            ASSERT_EQ(model.ShownIndex(shown[k]), k);
        }
    }
};

} // namespace

TEST(RowStoreIndex, FindsEveryTransactionsRowsAsAScanWouldThroughAnyMixOfChanges)
{
    IndexedList list;
    list.model.SetColumnCount(10);
    constexpr qint64 kTransactions = 40;
    std::mt19937 random(69);
    for (int i = 0; i < 120; ++i)
        list.model.AddRow(list.rowOf(random() % kTransactions, i % 5 == 0 ? i : -1));
    // The index is made from the rows as they stand, then kept.
    list.store->IndexRows(list.model);
    ASSERT_NO_FATAL_FAILURE(list.expectAsScanned(kTransactions));
    for (int step = 0; step < 3000; ++step) {
        const int rows = list.model.AllRowCount();
        const int at = rows > 0 ? int(random() % rows) : 0;
        switch (random() % 7) {
        case 0:
        case 1:
            list.model.InsertAllRow(int(random() % (rows + 1)), list.rowOf(random() % kTransactions, -1));
            break;
        case 2:
            list.model.InsertRow(int(random() % (list.model.rowCount() + 1)), list.rowOf(random() % kTransactions, step));
            break;
        case 3:
            list.model.RemoveAllRow(at);
            break;
        case 4:
        case 5:
            list.model.SetAllRowHidden(at, random() % 2 == 0);
            break;
        case 6:
            // Written out as an ordinary row, as a cell written in place makes it.
            if (rows > 0 && random() % 8 == 0)
                list.model.EditAllCell(at, 1).text = QStringLiteral("x");
            break;
        }
        ASSERT_NO_FATAL_FAILURE(list.expectAsScanned(kTransactions)) << "after step " << step;
    }
    // Hidden rows taken out for good leave the index too.
    list.model.DropHiddenRows();
    ASSERT_NO_FATAL_FAILURE(list.expectAsScanned(kTransactions));
    list.model.DeleteAllRows();
    EXPECT_FALSE(list.store->Indexed());
    EXPECT_EQ(list.model.PlainRowCount(), 0);
}
