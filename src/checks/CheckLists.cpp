/*
 * Fills and reads lists of checks with a tick column, and finds or refills the queue of checks to
 * print, which is just a marker text in a transaction's Number. Each row carries its transaction
 * id as its tag, so the ticks read from a list come back as ids. PutBackInQueue and WaitingChecks
 * share PrintCheckMarker, so what the one writes the other finds. SetUpCheckList belongs before
 * AddCheckRow, since it makes the columns that the row's texts fill.
 */
#include "checks/CheckLists.h"

#include "core/Money.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/EventYield.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <QKeyEvent>

namespace {

// Space on a check list ticks or unticks the current row, so lists of checks
// work from the keyboard.
class SpaceTicks final : public QObject
{
public:
    // The list is also the parent, so the filter is deleted with it and the pointer stays valid
    // for the filter's life.
    explicit SpaceTicks(ThemedListBox *list)
        : QObject(list)
        , m_list(list)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            // A negative index means there is no current row; Space then goes on to the normal
            // handling.
            const int row = m_list->ListIndex();
            if (row >= 0) {
                m_list->SetCellCheck(row, 0, m_list->CellCheck(row, 0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                // Using up the key keeps the list from acting on the same Space as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ThemedListBox *m_list;
};

} // namespace

namespace Checks {

QString PrintCheckMarker()
{
    return QStringLiteral("Print Check");
}

void SetUpCheckList(ThemedListBox &list, const QStringList &headings, const QString &widths)
{
    list.ShadeSelection = true;
    list.UseGreyShade = false;
    list.SelectionBold = true;
    list.SetHasHeading(true);
    // Column 0 is the tick column, so three headings make four columns and heading i stands in
    // column i + 1.
    list.SetColumnCount(static_cast<int>(headings.size()) + 1);
    list.SetHeading(0, QStringLiteral(" "));
    for (int i = 0; i < headings.size(); ++i)
        list.SetHeading(i + 1, headings.at(i));
    // The payee takes the room left, so names are not cut where they fit.
    list.SetColumnWidths(widths);
    list.SetHeaderPressedHandler([](int) { return true; });
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.installEventFilter(new SpaceTicks(&list));
}

void AddCheckRow(ThemedListBox &list, AppDatabase &db, int transactionId, bool ticked, bool withNumber)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, AccountID, Number, TransactionDate, PayeeID, Withdrawal FROM Transactions "
                       "WHERE ID = ?"),
        {transactionId});
    if (rs->eof())
        return;
    // The empty first text belongs to the tick column and keeps the others under their headings.
    // For the same reason withNumber must match whether a number heading was given to
    // SetUpCheckList.
    QStringList texts{QString()};
    if (withNumber)
        texts << rs->field(QStringLiteral("Number")).stringValue();
    texts << UIHelpers::SafeShortDate(rs->field(QStringLiteral("TransactionDate")).dateValue())
          << db.GetPayeeName(rs->field(QStringLiteral("PayeeID")).integerValue())
          << UIHelpers::FormatAmount(Money::fromDouble(rs->field(QStringLiteral("Withdrawal")).doubleValue()), false,
                                     db.GetAccountDecimalPlaces(rs->field(QStringLiteral("AccountID")).integerValue()));
    const int row = list.AddRow(texts);
    list.SetRowTag(row, rs->field(QStringLiteral("ID")).integerValue());
    list.SetCellCheck(row, 0, ticked ? Qt::Checked : Qt::Unchecked);
}

QList<int> RowTagsWithTick(const ThemedListBox &list, bool ticked)
{
    QList<int> tags;
    for (int row = 0; row < list.RowCount(); ++row) {
        // Anything but a full tick counts as unticked, so the calls with true and with false share
        // out the rows with none missing or doubled.
        if ((list.CellCheck(row, 0) == Qt::Checked) == ticked)
            tags << list.RowTag(row).toInt();
    }
    return tags;
}

QList<int> RowTags(const ThemedListBox &list)
{
    QList<int> tags;
    for (int row = 0; row < list.RowCount(); ++row)
        tags << list.RowTag(row).toInt();
    return tags;
}

void TickAll(ThemedListBox &list, bool ticked)
{
    for (int row = 0; row < list.RowCount(); ++row)
        list.SetCellCheck(row, 0, ticked ? Qt::Checked : Qt::Unchecked);
}

void PutBackInQueue(AppDatabase &db, const QList<int> &transactionIds)
{
    EventYield yield;
    for (const int id : transactionIds) {
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Number FROM Transactions WHERE ID = ?"), {id});
        // An id without a transaction is skipped and the walk goes on. For the others the marker
        // replaces whatever Number held, such as the number given by printing.
        if (!rs->eof()) {
            DataHelpers::EditFailsafe(*rs, db);
            rs->setField(QStringLiteral("Number"), PrintCheckMarker());
            DataHelpers::UpdateFailsafe(*rs, db, true);
        }
        yield();
    }
}

// The marker is compared in upper case on both sides, so a Number typed as "print check" is found
// too.
QList<int> WaitingChecks(AppDatabase &db, int accountId)
{
    // Checks of one date keep the order in which they were entered.
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID FROM Transactions WHERE AccountID = ? AND UPPER(Number) = ? "
                       "ORDER BY TransactionDate, ID"),
        {accountId, PrintCheckMarker().toUpper()});
    // The ids are a snapshot: a check that joins or leaves the queue later does not change the
    // returned list.
    QList<int> ids;
    EventYield yield;
    while (!rs->eof()) {
        ids << rs->field(QStringLiteral("ID")).integerValue();
        rs->moveNext();
        yield();
    }
    return ids;
}

} // namespace Checks
