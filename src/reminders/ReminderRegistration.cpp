#include "reminders/ReminderRegistration.h"

#include "core/App.h"
#include "core/Clock.h"
#include "entry/EntryEditors.h"
#include "reminders/ReminderRecording.h"
#include "reminders/ReminderWindow.h"
#include "reminders/ViewReminder.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowOpen.h"
#include "ui/mainwindow/OverviewPage.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersWindows.h"

namespace Reminders {

namespace {

void catchUp(AppDatabase &db)
{
    UIHelpers::ShowWaitCursor(true);
    // The cursor comes back also when a failing select ends the catch-up.
    struct CursorBack
    {
        ~CursorBack() { UIHelpers::ShowWaitCursor(false); }
    } cursorBack;
    ProcessAutoRecordReminders(db, Clock::today(),
                               [&db](int reminderId) { UIHelpers::OpenViewReminderWindow(db, reminderId, true); });
}

// The main window keeps each account's balance for the sidebar and the
// overview; a transaction recorded from a reminder changes the balances of
// every account it touches (both sides of a transfer), so those are read anew.
void storeTouchedBalances(AppDatabase &db, int transactionId)
{
    if (transactionId >= 0)
        MainWindow::StoreAccountBalances(db, TransactionEntry::TouchedAccountIds(transactionId));
}

} // namespace

void CatchUpAutomaticReminders()
{
    if (const std::shared_ptr<AppDatabase> db = App::MainDatabase)
        catchUp(*db);
}

void RegisterReminders()
{
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Reminder, [](const UIHelpers::ItemEditorRequest &request) {
        return new ReminderWindow(request.id, request.args.transactionId, request.args.hideAddMore);
    });
    TransactionEntry::RegisterReminderAdvance(&AdvanceReminder);
    MainWindowOpen::RegisterLoadedFileStep(&catchUp);
    OverviewPage::SetReminderOpener([](int reminderId) {
        const std::shared_ptr<AppDatabase> db = App::MainDatabase;
        if (!db)
            return false;
        App::LastAddedTransactionID = -1;
        if (!UIHelpers::OpenViewReminderWindow(*db, reminderId, false))
            return false;
        storeTouchedBalances(*db, App::LastAddedTransactionID);
        return true;
    });
}

} // namespace Reminders
