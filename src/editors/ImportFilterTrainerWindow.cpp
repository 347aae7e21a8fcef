/*
 * Creates import rules from the transactions already in the data file. For a payee name that no
 * rule has as its search text yet, the first transaction with a usable category decides the rule's
 * category. Train does this in one database transaction and returns the number of rules written.
 * The window runs it once on Start, with its buttons disabled meanwhile, reports completion if
 * nothing failed, and then closes.
 */
#include "editors/ImportFilterTrainerWindow.h"

#include "core/App.h"
#include "editors/EditorSupport.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "ui/toolkit/UIHelpersWindows.h"
#include "core/StringUtils.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSet>

namespace ImportFilterTraining {

namespace {

// Payee names as GetPayeeName reads them, in one query.
QHash<int, QString> payeeNames(AppDatabase &db)
{
    QHash<int, QString> names;
    // The cast delivers the name's raw bytes, letting TextFromUnknownBytes work out the text; a
    // value that is not a byte array, such as NULL, is read as an ordinary string.
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, CAST(Name AS BLOB) AS Name FROM Payees"));
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant value = rs->field(QStringLiteral("Name")).value();
        names.insert(rs->field(QStringLiteral("ID")).integerValue(),
                     value.typeId() == QMetaType::QByteArray ? StringUtils::TextFromUnknownBytes(value.toByteArray())
                                                             : rs->field(QStringLiteral("Name")).stringValue());
    }
    rs->close();
    return names;
}

} // namespace

int Train(AppDatabase &db)
{
    EventYield yield;
    // Case-folded, so that names differing only in case, in any script, count as one.
    QSet<QString> known;
    // Existing rules count as known from the start, so running the trainer again does not
    // duplicate them.
    RecordSetPtr rules = db.SqlSelectFailsafe(QStringLiteral("SELECT SearchText FROM ImportFilters"));
    for (; !rules->eof(); rules->moveNext())
        known.insert(rules->field(QStringLiteral("SearchText")).stringValue().toCaseFolded());
    rules->close();
    const QHash<int, QString> names = payeeNames(db);

    int written = 0;
    // The rules are written together or not at all: an error halfway leaves none of this run's
    // rules behind.
    db.BeginTransactionFailsafe();
    try {
        // The order decides which category wins. If a payee has category 12 in transaction 3 and
        // category 15 in transaction 8, the rule gets 12 and transaction 8 is skipped because the
        // name is known by then.
        RecordSetPtr rs =
            db.SqlSelectFailsafe(QStringLiteral("SELECT PayeeID, CategoryID FROM Transactions ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext()) {
            yield();
            const sqldb::Field category = rs->field(QStringLiteral("CategoryID"));
            // A split transaction has no category of its own (NULL); negative
            // ids are markers of other programs, not categories.
            if (category.isNull() || category.integerValue() <= 0)
                continue;
            const int payeeId = rs->field(QStringLiteral("PayeeID")).integerValue();
            // An id without a payee yields an empty name, so transactions with a missing or
            // nameless payee are skipped.
            const QString name = names.value(payeeId);
            if (name.isEmpty() || known.contains(name.toCaseFolded()))
                continue;
            sqldb::DatabaseRecord record;
            record.setText(QStringLiteral("SearchText"), name);
            record.setInteger(QStringLiteral("CategoryID"), category.integerValue());
            record.setInteger(QStringLiteral("PayeeID"), payeeId);
            db.InsertRecordFailsafe(QStringLiteral("ImportFilters"), record, false);
            // Marked only after the insert, so a payee whose earlier transactions had no usable
            // category can still get a rule from a later one.
            known.insert(name.toCaseFolded());
            ++written;
        }
        rs->close();
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        db.RollbackAfterFailure();
        // Passed on so that the window knows the run failed and leaves out the completion message.
        throw;
    }
    return written;
}

} // namespace ImportFilterTraining

// These flags ask for a title bar without the usual close button, leaving the window's own buttons
// as the visible way out.
ImportFilterTrainerWindow::ImportFilterTrainerWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(tr("Import Filter Trainer"));
    constexpr int width = 373;
    constexpr int height = 143;
    Label1 = new QLabel(tr("The import filter trainer will go through your existing transactions and automatically "
                           "setup import filters based on those transactions, so that you don't have to manually "
                           "configure your import filters."),
                        this);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(20, 14, width - 40, 76);
    Label2 = new QLabel(tr("Please wait..."), this);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setGeometry(20, height - 34, 140, 20);
    Label2->hide();
    // Created in tab order: Start first, as the default button.
    StartButton = new QPushButton(tr("Start"), this);
    StartButton->setDefault(true);
    StartButton->setAutoDefault(true);
    CancelButton = new QPushButton(tr("Cancel"), this);
    // Placed from the right edge: Start begins at 373 - 20 - 80 = 273, and Cancel, another 10 + 80
    // further left, at 183.
    StartButton->setGeometry(width - 20 - 80, height - 38, 80, 26);
    CancelButton->setGeometry(width - 20 - 80 - 10 - 80, height - 38, 80, 26);
    setTabOrder(StartButton, CancelButton);
    setFixedSize(width, height);

    connect(StartButton, &QPushButton::clicked, this, [this] { StartButton_Action(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
}

ImportFilterTrainerWindow::~ImportFilterTrainerWindow() = default;

void ImportFilterTrainerWindow::StartButton_Action()
{
    // Disabled before the work begins, so that no click can start a second run or close the window
    // during this one.
    CancelButton->setEnabled(false);
    StartButton->setEnabled(false);
    Label2->show();
    // Draws "Please wait..." at once; an ordinary update would wait for the event loop, which
    // Train holds up.
    repaint();
    // The local shared pointer keeps the database object alive until the run ends, even if
    // App::MainDatabase changes meanwhile.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    bool done = false;
    UIHelpers::ShowWaitCursor(true);
    try {
        if (db)
            ImportFilterTraining::Train(*db);
        done = true;
    } catch (const DatabaseException &) {
        // Shown by the wrapper; the run was rolled back.
    }
    // Reached after success and failure alike, so the wait cursor is gone before the completion
    // message appears.
    UIHelpers::ShowWaitCursor(false);
    Label2->hide();
    if (done)
        EditorSupport::Tell(this, tr("The import filter training process has completed."));
    // Closes after a failed run too; the buttons are not enabled again, so another attempt needs a
    // new window.
    close();
}

void ImportFilterTrainerWindow::CancelButton_Action()
{
    close();
}
