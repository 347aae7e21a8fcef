#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

class AppDatabase;
class OkCancelButtonsContainer;
class QPlainTextEdit;

// A due general reminder shown as a message: "&Record" acknowledges it (the
// reminder moves on), "Remind Later" leaves it as it is.
class ViewGeneralReminderWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewGeneralReminderWindow)

public:
    explicit ViewGeneralReminderWindow(const QString &text, QWidget *parent = nullptr);
    ~ViewGeneralReminderWindow() override;

    QPlainTextEdit *ReminderArea = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    // The date in the locale's abbreviated form, the description and the memo.
    static QString ReminderText(const QDate &date, const QString &description, const QString &memo);
};

namespace UIHelpers {

// Acts on one due reminder. A general reminder is acknowledged (at once when
// automatic, else in ViewGeneralReminderWindow); a transaction reminder is
// recorded through the transaction form in its reminder mode (without
// showing it when automatic), which moves the reminder on in the same
// database transaction; Skip moves it on without a transaction. An automatic
// reminder that would pay a bill online asks before anything is recorded.
// True when the reminder was recorded or skipped; false when it was left for
// later, or its recording failed, and nothing changed. A failing read throws
// DatabaseException (already shown).
bool OpenViewReminderWindow(AppDatabase &db, int reminderId, bool automatic);

} // namespace UIHelpers
