/*
 * Connects transaction entry to the rest of the program through registered callbacks, and works
 * out which accounts a stored transaction affects. RegisterEditors has to run before the windows
 * can be opened through the item dispatch. The reminder callback is kept in one function-local
 * static that registering replaces and recording calls.
 */
#include "entry/EntryEditors.h"

#include "core/App.h"
#include "entry/TransactionContainer.h"
#include "entry/TransactionHosts.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <memory>

namespace TransactionEntry {

namespace {

// Built on first use, so it exists however early a caller registers; until then it holds an empty
// function, which AdvanceRecordedReminder tests for.
ReminderAdvance &reminderAdvance()
{
    static ReminderAdvance registered;
    return registered;
}

} // namespace

void RegisterReminderAdvance(ReminderAdvance advance)
{
    reminderAdvance() = std::move(advance);
}

void AdvanceRecordedReminder(AppDatabase &db, int reminderId)
{
    if (reminderAdvance())
        reminderAdvance()(db, reminderId);
}

void RegisterEditors()
{
    using namespace UIHelpers;
    RegisterItemEditor(ItemEditor::TransactionWindow, [](const ItemEditorRequest &request) -> QWidget * {
        const OpenItemArgs &a = request.args;
        return new TransactionWindow(request.itemId, a.reminderId, a.accountId, a.cleared, a.list, a.parentWindow,
                                     -1, false, a.hideAddMore);
    });
    // Positions that differ from the call above matter here: -1 stands where a.reminderId was
    // passed, so no reminder reaches the inline editor.
    RegisterItemEditor(ItemEditor::InlineTransactionWindow, [](const ItemEditorRequest &request) -> QWidget * {
        const OpenItemArgs &a = request.args;
        return new InlineTransactionWindow(request.itemId, -1, a.accountId, a.cleared, a.list, a.parentWindow,
                                           request.row, true, a.column);
    });
    RegisterTransactionRecorder([](QWidget *window) {
        // Gives null for a window of another type, which is then left alone without a message.
        auto *host = qobject_cast<TransactionWindow *>(window);
        if (!host)
            return;
        // A reminder that pays a bill online is recorded by paying it: the
        // user has just agreed to record it, and a transaction without the
        // payment would say the bill is paid when it is not.
        if (host->Form()->PaysOnline())
            host->Form()->PayOnlineButton_Action();
        else
            host->RecordButtonPush();
    });
}

QList<int> TouchedAccountIds(int transactionId)
{
    QList<int> accounts;
    // The local shared pointer keeps the database alive until the function returns.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return accounts;
    const auto addIfAccount = [&](const sqldb::Field &field) {
        if (field.isNull())
            return;
        const int id = field.integerValue();
        if (!accounts.contains(id) && db->IsAccountId(id))
            accounts.append(id);
    };
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT AccountID, CategoryID FROM Transactions WHERE ID = ?"),
                                            {transactionId});
    if (rs->eof())
        return accounts;
    const sqldb::Field own = rs->field(QStringLiteral("AccountID"));
    const sqldb::Field category = rs->field(QStringLiteral("CategoryID"));
    // The fields were copied out above, so the record set can be released before IsAccountId and
    // the next query use the database.
    rs.reset();
    if (!own.isNull())
        accounts.append(own.integerValue());
    addIfAccount(category);
    RecordSetPtr splits = db->SqlSelectFailsafe(QStringLiteral("SELECT CategoryID FROM Splits WHERE TransactionID = ?"),
                                                {transactionId});
    // Collected first for the same reason: the accounts are looked up after the split rows are
    // released.
    QList<sqldb::Field> lines;
    for (; !splits->eof(); splits->moveNext())
        lines.append(splits->field(QStringLiteral("CategoryID")));
    splits.reset();
    for (const sqldb::Field &line : std::as_const(lines))
        addIfAccount(line);
    return accounts;
}

} // namespace TransactionEntry
