#include "reminders/ViewReminder.h"

#include "core/Interaction.h"
#include "entry/TransactionStore.h"
#include "reminders/ReminderRecording.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

ViewGeneralReminderWindow::ViewGeneralReminderWindow(const QString &text, QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("View Reminder"));
    ReminderArea = new QPlainTextEdit(this);
    ReminderArea->setGeometry(20, 14, 481, 92);
    ReminderArea->setReadOnly(true);
    ReminderArea->setFrameShape(QFrame::NoFrame);
    ReminderArea->setPlainText(text);
    QPalette palette = ReminderArea->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    ReminderArea->setPalette(palette);
    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    OkCancelButtonsContainer1->OkButton()->setText(tr("&Record"));
    OkCancelButtonsContainer1->CancelButton()->setText(tr("Remind Later"));
    const QSize bar = OkCancelButtonsContainer1->sizeHint();
    OkCancelButtonsContainer1->setGeometry(521 - bar.width() - 20, 118, bar.width(), bar.height());
    OkCancelButtonsContainer1->OkButton()->setDefault(true);
    setFixedSize(521, 118 + bar.height() + 10);
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this, [this] {
        ButtonResult = ButtonResultOk;
        close();
    });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this, [this] { close(); });
}

ViewGeneralReminderWindow::~ViewGeneralReminderWindow() = default;

namespace {

// The locale's long date without the weekday and with the month's short
// name ("Mar 5, 2024", "5. März 2024"); Qt names no such format of its own.
QString abbreviatedDate(const QDate &date)
{
    const QLocale locale;
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, pattern.trimmed());
}

} // namespace

QString ViewGeneralReminderWindow::ReminderText(const QDate &date, const QString &description, const QString &memo)
{
    return abbreviatedDate(date) + QLatin1Char('\n') + description + QStringLiteral("\n\n") + memo;
}

namespace UIHelpers {

bool OpenViewReminderWindow(AppDatabase &db, int reminderId, bool automatic)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT TransactionReminder, ReminderDate, Description, Memo, OfxPayeeListId "
                       "FROM Reminders WHERE ID = ?"),
        {reminderId});
    if (rs->eof())
        return false;
    const bool transaction = rs->field(QStringLiteral("TransactionReminder")).booleanValue();
    const QDate date = rs->field(QStringLiteral("ReminderDate")).dateValue();
    const QString description = rs->field(QStringLiteral("Description")).stringValue();
    const QString memo = rs->field(QStringLiteral("Memo")).stringValue();
    const bool paysOnline = !rs->field(QStringLiteral("OfxPayeeListId")).stringValue().trimmed().isEmpty();
    rs.reset();

    if (!transaction) {
        if (!automatic) {
            ViewGeneralReminderWindow window(ViewGeneralReminderWindow::ReminderText(date, description, memo));
            if (OpenWindow(&window, true, false, nullptr) != ButtonResultOk)
                return false;
        }
        DataHelpers::UpdateReminder(db, reminderId);
        return true;
    }

    if (automatic && paysOnline) {
        // Money must never leave the user's bank unasked: an automatic bill
        // payment waits for a yes, and a no leaves it due for later.
        const int answer = Interaction::current().ask(
            nullptr,
            QObject::tr("The reminder \"%1\" due on %2 is an online bill payment.")
                .arg(description, QLocale().toString(date, QLocale::ShortFormat)),
            QObject::tr("Do you want to record it now?"), {QObject::tr("&Record"), QObject::tr("Remind Later")}, 0, 1);
        if (answer != 0)
            return false;
    }

    if (automatic && !paysOnline) {
        // Nobody looks at an unattended occurrence, so it goes through the
        // form's store without the cost of building the form; catching up a
        // file closed for months records hundreds of them at once.
        if (const std::optional<TransactionStore::Entry> entry = TransactionStore::ReminderOccurrence(db, reminderId))
            return TransactionStore::Store(db, *entry) != -1;
        // Without a usable rate the form says why and records nothing.
    }

    OpenItemArgs args;
    args.reminderId = reminderId;
    args.autoRecord = automatic;
    const int result = OpenItemWindow(NewItemId, ItemKindTransaction, args);
    switch (result) {
    case ButtonResultCancel:
        return false;
    case ButtonResultSkip:
        DataHelpers::UpdateReminder(db, reminderId);
        return true;
    default:
        // Recorded: the form moved the reminder on inside its own transaction.
        return true;
    }
}

} // namespace UIHelpers
