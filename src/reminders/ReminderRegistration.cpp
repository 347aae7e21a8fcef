#include "reminders/ReminderRegistration.h"

#include "app/core/App.h"
#include "app/core/Clock.h"
#include "entry/EntryEditors.h"
#include "reminders/ReminderRecording.h"
#include "reminders/ReminderWindow.h"
#include "reminders/ViewReminder.h"
#include "store/AppDatabase.h"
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
        return db && UIHelpers::OpenViewReminderWindow(*db, reminderId, false);
    });
}

} // namespace Reminders
