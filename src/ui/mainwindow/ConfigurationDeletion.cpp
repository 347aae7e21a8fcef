// The configuration page's Delete command.
#include "ui/mainwindow/ConfigurationPage.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "editors/EditorSupport.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "store/RecordMaintenance.h"
#include "store/NumberPresets.h"
#include "ui/toolkit/ThemedListBox.h"

// Deletes the rows the user has selected in one of seven configuration lists, as a single database
// transaction. The command takes the first list, in a fixed order, that has a selection, asks for
// confirmation, and hands that list to a helper that checks and deletes row by row. The helper's
// false result, or a database exception, makes the command roll everything back, so a refusal on a
// late row also undoes the rows before it. The window is refreshed only after a commit.
std::array<ThemedListBox *, 7> ConfigurationPage::ListsInDeleteOrder() const
{
    return {m_controls.AccountList, m_controls.CategoryList,     m_controls.ReminderList,  m_controls.BudgetList,
            m_controls.PayeeList,   m_controls.ImportFilterList, m_controls.NumberItemList};
}

// Only one list is handled per run: with rows selected in both the category and payee lists, the
// categories go and the payees stay, because categories come earlier in the order.
void ConfigurationPage::CfgDeleteBtn_Action()
{
    ThemedListBox *list = nullptr;
    for (ThemedListBox *candidate : ListsInDeleteOrder()) {
        if (!candidate->SelectedRows().isEmpty()) {
            list = candidate;
            break;
        }
    }
    QWidget *host = m_host.HostWindow();
    if (!list) {
        Interaction::current().message(host, tr("Please select the items you want to delete from the list."));
        return;
    }
    if (!EditorSupport::AskDelete(host))
        return;
    // The shared pointer is copied so that the database object outlives the whole command,
    // including the helper, which works through a plain reference to it.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;

    // The current budget is a global in memory, which a database rollback does not restore, so its
    // value is saved here and put back on failure.
    const int budgetBefore = App::CurrentBudgetId;
    bool deleted = false;
    try {
        db->BeginTransactionFailsafe();
        if (DeleteSelectedRows(list)) {
            db->CommitTransactionFailsafe();
            deleted = true;
        }
    } catch (const DatabaseException &) {
        // Shown by the wrapper; rolled back below.
    }
    if (!deleted) {
        // Nothing of this command stays: the user fixes the selection and tries again.
        db->RollbackAfterFailure();
        App::CurrentBudgetId = budgetBefore;
        return;
    }
    m_host.RefreshWindowContents(list == m_controls.AccountList, true);
}

// Expects a transaction already opened by the caller and neither commits nor rolls back itself.
// False means a row was refused and the user has been told why.
bool ConfigurationPage::DeleteSelectedRows(ThemedListBox *list)
{
    AppDatabase &db = *App::MainDatabase;
    QWidget *host = m_host.HostWindow();
    // Returns false so that one return statement both shows the reason and ends the loop; the
    // message appears while the transaction is still open.
    auto refuse = [host](const QString &message) {
        Interaction::current().message(host, message);
        return false;
    };
    EventYield yield;

    if (list == m_controls.NumberItemList) {
        // Each removal applies to the text the one before it left.
        QString stored = NumberPresets::ReadStored(db);
        // Presets are identified by their text in column 0, not by a row tag, and are written back
        // once after the loop.
        for (int row : list->SelectedRows())
            stored = NumberPresets::RemovalRule(stored, list->Cell(row, 0));
        NumberPresets::WriteStored(db, stored, false);
        return true;
    }

    const QList<int> rows = list->SelectedRows();
    for (int row : rows) {
        const int id = list->RowTag(row).toInt();
        const QString text = list->Cell(row, 0);
        if (list == m_controls.AccountList) {
            if (DataHelpers::CheckAccountInUse(db, id))
                return refuse(tr("The account '%1' is in use and cannot be deleted.").arg(text)
                              + QStringLiteral("\n\n")
                              + tr("To delete the account, you must first delete the account's transactions, and "
                                   "remove any references to the account in your reminders."));
            // Tested again for each row, since earlier deletions count: with two unused accounts,
            // both selected, the first is deleted, the second is refused as the only one left, and
            // the caller's rollback restores the first.
            if (DataHelpers::CheckLastAccount(db))
                return refuse(tr("The account '%1' cannot be deleted because it is the only account left.").arg(text));
            DataHelpers::DeleteAccountFromDB(db, id);
        } else if (list == m_controls.CategoryList) {
            if (DataHelpers::CheckCategoryInUse(db, id))
                return refuse(tr("The category '%1' is in use and cannot be deleted.").arg(text)
                              + QStringLiteral("\n\n")
                              + tr("To delete the category, you must first delete the category's subcategories, and "
                                   "remove any references to the category in your transactions and reminders."));
            if (DataHelpers::CheckCategoryParent(db, id))
                return refuse(tr("The category '%1' is a parent of another category and cannot be deleted. Before "
                                 "deleting this category, you must first delete its child categories.")
                                  .arg(text));
            if (DataHelpers::CheckLastCategory(db))
                return refuse(
                    tr("The category '%1' cannot be deleted because it is the only category left.").arg(text));
            DataHelpers::DeleteCategoryFromDB(db, id);
        } else if (list == m_controls.ReminderList) {
            DataHelpers::DeleteReminderFromDB(db, id);
        } else if (list == m_controls.BudgetList) {
            DataHelpers::DeleteBudgetFromDB(db, id);
        } else if (list == m_controls.PayeeList) {
            DataHelpers::DeletePayeeFromDb(db, id);
        } else if (list == m_controls.ImportFilterList) {
            db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM ImportFilters WHERE ID = ?"), {id}, false);
        }
        yield();
    }
    return true;
}
