#include "importexport/assistants/DuplicateTransactionsWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "importexport/engines/DuplicateCheck.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <optional>
#include <utility>
#include <vector>

// The review's rows as the pairs were read, each cell's text made when the
// list shows or reads it, so that a review of many thousand pairs is listed
// at once. A row whose cell is written (a mark set by hand) keeps its cells
// in the list; the others keep their mark here. Every row's tag is its
// record, which stays when the list takes the row's cells over.
class DuplicateRowStore final : public ListRowStore
{
public:
    explicit DuplicateRowStore(OfxImport::DuplicateListings listings)
        : m_listings(std::move(listings))
        , m_checks(m_listings.rows.size(), qint8(Qt::Unchecked))
    {
    }

    int Size() const { return static_cast<int>(m_listings.rows.size()); }
    const OfxImport::DuplicateListing &Pair(int record) const { return m_listings.rows[static_cast<size_t>(record)]; }
    void SetMark(int record, int state) { m_checks[static_cast<size_t>(record)] = qint8(state); }

    ListCell MakeCell(int record, int column) const override
    {
        ListCell cell;
        if (record < 0 || record >= Size())
            return cell;
        const OfxImport::DuplicateListing &pair = Pair(record);
        switch (column) {
        case 0:
            cell.check = m_checks[static_cast<size_t>(record)];
            break;
        case 1:
            cell.text = m_listings.Number(pair);
            break;
        case 2:
            cell.text = UIHelpers::SafeShortDate(pair.date);
            break;
        case 3:
            cell.text = UIHelpers::FormatAmount(pair.amount, false, -1);
            break;
        case 4:
            cell.text = pair.originalDate.isValid() ? UIHelpers::SafeShortDate(pair.originalDate) : QString();
            break;
        case 5:
            cell.text = m_listings.Payee(pair);
            break;
        default:
            break;
        }
        return cell;
    }

    void Clear() override
    {
        m_listings = OfxImport::DuplicateListings();
        m_checks.clear();
    }

private:
    OfxImport::DuplicateListings m_listings;
    std::vector<qint8> m_checks;
};

namespace {

OfxImport::DuplicateListings readReviewPairs(const QList<int> &transactionIds,
                                             const QList<int> &originalTransactionIds)
{
    OfxImport::DuplicateListings listings;
    if (App::MainDatabase)
        OfxImport::ReadDuplicateListings(transactionIds, originalTransactionIds, *App::MainDatabase, listings);
    return listings;
}

// One statement prepared once and run for every ticked pair, its failure
// reported as the program's database wrappers report theirs.
class ReviewStatement final
{
public:
    ReviewStatement(AppDatabase &db, const QString &sql)
        : m_db(db)
        , m_statement(db, sql)
    {
        if (!m_statement.isPrepared())
            fail();
    }
    void Run(const sqldb::Params &values)
    {
        if (!m_statement.execute(values))
            fail();
    }

private:
    [[noreturn]] void fail()
    {
        FailSafe::ReportAndThrow(m_db, QStringLiteral("Error executing SQL:"), QStringLiteral("SqlExecuteFailsafe"),
                                 m_statement.sql(), true);
    }

    AppDatabase &m_db;
    sqldb::Statement m_statement;
};

} // namespace

DuplicateTransactionsWindow::DuplicateTransactionsWindow(int accountId, const QList<int> &transactionIds,
                                                         const QList<int> &originalTransactionIds, QWidget *parent)
    : DuplicateTransactionsWindow(accountId, transactionIds, originalTransactionIds,
                                  readReviewPairs(transactionIds, originalTransactionIds), parent)
{
}

DuplicateTransactionsWindow::DuplicateTransactionsWindow(int accountId, const QList<int> &transactionIds,
                                                         const QList<int> &originalTransactionIds,
                                                         OfxImport::DuplicateListings listings, QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , mAccountId(accountId)
    , mTransactionIds(transactionIds)
    , mOriginalTransactionIds(originalTransactionIds)
    , m_list(new ThemedListBox(this))
    , m_marks(new OkCancelButtonsContainer(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Duplicate Transactions"));
    setFixedSize(764, 484);
    auto *label = new QLabel(QStringLiteral("Coinquill has found possible duplicate transactions while importing your "
                                            "data. Please go through the list and mark which transactions are "
                                            "actually duplicates, and they will be deleted."),
                             this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    label->setGeometry(20, 14, 724, 57);
    m_marks->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    m_marks->setGeometry(523, 80, 221, 32);
    m_marks->OkButton()->setText(QStringLiteral("All"));
    m_marks->CancelButton()->setText(QStringLiteral("&Clear"));
    m_marks->OkButton()->setAutoDefault(false);
    m_marks->CancelButton()->setAutoDefault(false);
    m_list->setObjectName(QStringLiteral("TxList"));
    m_list->setGeometry(20, 124, 724, 306);
    m_list->installEventFilter(this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setGeometry(664, 442, 80, 24);
    m_ok->setDefault(true);
    // Tab goes from OK through the marking pair to the list.
    setTabOrder(m_ok, m_marks->OkButton());
    setTabOrder(m_marks->OkButton(), m_marks->CancelButton());
    setTabOrder(m_marks->CancelButton(), m_list);
    connect(m_marks, &OkCancelButtonsContainer::OkAction, this, [this] { SetAllChecks(true); });
    connect(m_marks, &OkCancelButtonsContainer::CancelAction, this, [this] { SetAllChecks(false); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    Populate(std::move(listings));
    m_list->setFocus();
}

DuplicateTransactionsWindow::~DuplicateTransactionsWindow() = default;

void DuplicateTransactionsWindow::Populate(OfxImport::DuplicateListings listings)
{
    m_list->SetColumnCount(6);
    const QStringList headings{QStringLiteral(" "),    QStringLiteral("#"),     QStringLiteral("Date"),
                               QStringLiteral("Amount"), QStringLiteral("Original Date"), QStringLiteral("Payee")};
    for (int i = 0; i < headings.size(); ++i)
        m_list->SetHeading(i, headings.at(i));
    m_list->SetHasHeading(true);
    m_list->SetColumnWidths(QStringLiteral("30,70,110,120,110,*"));
    m_list->SetColumnAlignment(3, Qt::AlignRight | Qt::AlignVCenter);

    // The rows are put into the model in one step and the view learns of
    // them once.
    m_rows = std::make_shared<DuplicateRowStore>(std::move(listings));
    ListBoxModel &model = *m_list->Model();
    model.BeginUpdate();
    model.DeleteAllRows();
    model.SetRowStore(m_rows);
    model.ReserveRows(m_rows->Size());
    for (int record = 0; record < m_rows->Size(); ++record) {
        ListRow row;
        row.record = record;
        row.tag = record;
        model.AddRow(std::move(row));
    }
    model.EndUpdate();
    if (m_list->RowCount() > 0)
        m_list->SetListIndex(0);
}

void DuplicateTransactionsWindow::SetAllChecks(bool checked)
{
    const int state = checked ? Qt::Checked : Qt::Unchecked;
    ListBoxModel &model = *m_list->Model();
    for (int full = 0; full < model.AllRowCount(); ++full) {
        const int record = model.AllRow(full).record;
        if (record >= 0)
            m_rows->SetMark(record, state);
        else
            model.EditAllCell(full, 0).check = qint8(state);
    }
    if (model.rowCount() > 0)
        Q_EMIT model.dataChanged(model.index(0, 0), model.index(model.rowCount() - 1, 0), {Qt::CheckStateRole});
}

bool DuplicateTransactionsWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Space ticks or clears the selected pair, so the review works from the keyboard.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        const int row = m_list->ListIndex();
        if (row >= 0)
            m_list->SetCellCheck(row, 0, m_list->CellCheck(row, 0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    return HighContrastFriendlyWindow::eventFilter(watched, event);
}

void DuplicateTransactionsWindow::OKButton_Action()
{
    if (!App::MainDatabase) {
        close();
        return;
    }
    AppDatabase &db = *App::MainDatabase;
    std::vector<std::pair<int, int>> ticked;
    for (int row = 0; row < m_list->RowCount(); ++row) {
        if (m_list->CellCheck(row, 0) != Qt::Checked)
            continue;
        const OfxImport::DuplicateListing &pair = m_rows->Pair(m_list->RowTag(row).toInt());
        ticked.emplace_back(pair.importedId, pair.originalId);
    }

    enum class Outcome
    {
        Done,
        Cancelled,
        Failed,
    };
    Outcome outcome = Outcome::Done;
    // The progress window is gone before the window closes or says anything:
    // while it lives, the review takes no input, not even its own closing,
    // and the keyboard stays with the progress window.
    {
        ProgressWindow progress(QStringLiteral("Removing duplicate transactions..."), this);
        progress.SetTotal(static_cast<int>(ticked.size()));
        try {
            db.BeginTransactionFailsafe();
            ReviewStatement splits(db, QStringLiteral("DELETE FROM Splits WHERE TransactionID = ?"));
            ReviewStatement copies(db, QStringLiteral("DELETE FROM Transactions WHERE ID = ?"));
            // Only the import account's side of the original is marked, and a
            // reconciled side stays reconciled.
            ReviewStatement ownSide(db, QStringLiteral("UPDATE Transactions SET Status = 1 WHERE ID = ? AND "
                                                       "AccountID = ? AND (Status IS NULL OR Status < 1)"));
            ReviewStatement transferSide(db, QStringLiteral("UPDATE Transactions SET Status2 = 1 WHERE ID = ? AND "
                                                            "CategoryID = ? AND (Status2 IS NULL OR Status2 < 1)"));
            int done = 0;
            for (const auto &[importedId, originalId] : ticked) {
                if (progress.CancelRequested()) {
                    outcome = Outcome::Cancelled;
                    break;
                }
                splits.Run({importedId});
                copies.Run({importedId});
                ownSide.Run({originalId, mAccountId});
                transferSide.Run({originalId, mAccountId});
                progress.SetValue(++done);
            }
            if (outcome == Outcome::Cancelled)
                db.RollbackTransactionFailsafe();
            else
                db.CommitTransactionFailsafe();
        } catch (const DatabaseException &) {
            // Shown already; the review stays open with its marks for another try.
            db.RollbackAfterFailure();
            outcome = Outcome::Failed;
        }
    }
    switch (outcome) {
    case Outcome::Done:
        close();
        return;
    case Outcome::Cancelled:
        // The review stays open with its marks, for another try or for
        // clearing them.
        Interaction::current().message(
            this, QStringLiteral("Removing the duplicate transactions was cancelled. Nothing was changed."));
        return;
    case Outcome::Failed:
        return;
    }
}

namespace ImportAssistants {

void ReviewDuplicates(const QList<int> &newIds, int accountId, QWidget *parent)
{
    if (newIds.isEmpty() || !App::MainDatabase)
        return;
    AppDatabase &db = *App::MainDatabase;
    QList<int> duplicates = newIds;
    QList<int> originals;
    std::optional<OfxImport::DuplicateListings> listings;
    bool finished = false;
    {
        // The search and the reading of what it found for the review: on a
        // large import both take a while, under one window and one Cancel.
        ProgressWindow progress(QStringLiteral("Looking for duplicate transactions..."), parent);
        const auto showProgress = [&progress](int done, int total) {
            progress.SetTotal(total);
            progress.SetValue(done);
        };
        const std::function<bool()> cancelled = progress.CancelCheck();
        finished = OfxImport::CheckForDuplicates(duplicates, originals, accountId, db, cancelled, showProgress);
        if (finished && !originals.isEmpty()) {
            progress.SetLabel(QStringLiteral("Listing the duplicate transactions..."));
            listings.emplace();
            finished = OfxImport::ReadDuplicateListings(duplicates, originals, db, *listings, cancelled, showProgress);
        }
    }
    if (!finished) {
        // The import itself is complete and stored; only the review is left out.
        Interaction::current().message(parent, QStringLiteral("The search for duplicate transactions was "
                                                              "cancelled. All imported transactions were kept."));
        return;
    }
    if (originals.isEmpty())
        return;
    DuplicateTransactionsWindow window(accountId, duplicates, originals, std::move(*listings), parent);
    UIHelpers::OpenWindow(&window, true, false, parent);
    if (parent)
        parent->repaint();
}

} // namespace ImportAssistants
