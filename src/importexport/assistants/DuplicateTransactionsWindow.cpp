#include "importexport/assistants/DuplicateTransactionsWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "importexport/engines/DuplicateCheck.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

Money signedAmountOf(const sqldb::RecordSet &rs)
{
    const sqldb::Field withdrawal = rs.field(QStringLiteral("Withdrawal"));
    if (!withdrawal.isNull())
        return -Money::fromDouble(withdrawal.doubleValue());
    return Money::fromDouble(rs.field(QStringLiteral("Deposit")).doubleValue());
}

} // namespace

DuplicateTransactionsWindow::DuplicateTransactionsWindow(int accountId, const QList<int> &transactionIds,
                                                         const QList<int> &originalTransactionIds, QWidget *parent)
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
    // Tab goes from OK through the marking pair to the list, and Tab in the
    // list leaves it rather than walking its cells.
    m_list->setTabKeyNavigation(false);
    setTabOrder(m_ok, m_marks->OkButton());
    setTabOrder(m_marks->OkButton(), m_marks->CancelButton());
    setTabOrder(m_marks->CancelButton(), m_list);
    connect(m_marks, &OkCancelButtonsContainer::OkAction, this, [this] { SetAllChecks(true); });
    connect(m_marks, &OkCancelButtonsContainer::CancelAction, this, [this] { SetAllChecks(false); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    Populate();
    m_list->setFocus();
}

DuplicateTransactionsWindow::~DuplicateTransactionsWindow() = default;

void DuplicateTransactionsWindow::Populate()
{
    m_list->SetColumnCount(6);
    const QStringList headings{QStringLiteral(" "),    QStringLiteral("#"),     QStringLiteral("Date"),
                               QStringLiteral("Amount"), QStringLiteral("Original Date"), QStringLiteral("Payee")};
    for (int i = 0; i < headings.size(); ++i)
        m_list->SetHeading(i, headings.at(i));
    m_list->SetHasHeading(true);
    m_list->SetColumnWidths(QStringLiteral("30,70,110,120,110,*"));
    m_list->SetColumnAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    if (!App::MainDatabase)
        return;
    AppDatabase &db = *App::MainDatabase;
    EventYield yield;
    m_list->BeginUpdate();
    for (qsizetype i = 0; i < mTransactionIds.size() && i < mOriginalTransactionIds.size(); ++i) {
        RecordSetPtr imported =
            db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"), {mTransactionIds.at(i)});
        if (imported->eof())
            continue; // gone since the search: nothing to review
        RecordSetPtr original = db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"),
                                                     {mOriginalTransactionIds.at(i)});
        const int row = m_list->AddRow({QString(), imported->field(QStringLiteral("Number")).stringValue(),
                                        UIHelpers::SafeShortDate(imported->field(QStringLiteral("TransactionDate")).dateValue()),
                                        UIHelpers::FormatAmount(signedAmountOf(*imported), false, -1),
                                        original->eof() ? QString()
                                                        : UIHelpers::SafeShortDate(
                                                              original->field(QStringLiteral("TransactionDate")).dateValue()),
                                        original->eof() ? QString()
                                                        : db.GetPayeeName(original->field(QStringLiteral("PayeeID")).integerValue())});
        m_list->SetCellCheck(row, 0, Qt::Unchecked);
        m_list->SetRowTag(row, QStringLiteral("%1;%2").arg(mTransactionIds.at(i)).arg(mOriginalTransactionIds.at(i)));
        yield();
    }
    m_list->EndUpdate();
    if (m_list->RowCount() > 0)
        m_list->SetListIndex(0);
}

void DuplicateTransactionsWindow::SetAllChecks(bool checked)
{
    for (int row = 0; row < m_list->RowCount(); ++row)
        m_list->SetCellCheck(row, 0, checked ? Qt::Checked : Qt::Unchecked);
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
    int ticked = 0;
    for (int row = 0; row < m_list->RowCount(); ++row) {
        if (m_list->CellCheck(row, 0) == Qt::Checked)
            ++ticked;
    }
    ProgressWindow progress(QStringLiteral("Removing duplicate transactions..."), this);
    progress.SetTotal(ticked);
    int done = 0;
    bool cancelled = false;
    try {
        db.BeginTransactionFailsafe();
        for (int row = 0; row < m_list->RowCount(); ++row) {
            if (m_list->CellCheck(row, 0) != Qt::Checked)
                continue;
            if (progress.CancelRequested()) {
                cancelled = true;
                break;
            }
            const QStringList ids = m_list->RowTag(row).toString().split(u';');
            const int importedId = ids.value(0).toInt();
            const int originalId = ids.value(1).toInt();
            db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Splits WHERE TransactionID = ?"), {importedId}, false);
            db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Transactions WHERE ID = ?"), {importedId}, false);
            // Only the import account's side of the original is marked, and a
            // reconciled side stays reconciled.
            db.SqlExecuteFailsafe(
                QStringLiteral("UPDATE Transactions SET Status = 1 WHERE ID = ? AND AccountID = ? "
                               "AND (Status IS NULL OR Status < 1)"),
                {originalId, mAccountId}, false);
            db.SqlExecuteFailsafe(
                QStringLiteral("UPDATE Transactions SET Status2 = 1 WHERE ID = ? AND CategoryID = ? "
                               "AND (Status2 IS NULL OR Status2 < 1)"),
                {originalId, mAccountId}, false);
            progress.SetValue(++done);
        }
        if (cancelled)
            db.RollbackTransactionFailsafe();
        else
            db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        // Shown already; the review stays open with its marks for another try.
        db.RollbackAfterFailure();
        return;
    }
    if (cancelled) {
        // The review stays open with its marks, for another try or for
        // clearing them.
        Interaction::current().message(
            this, QStringLiteral("Removing the duplicate transactions was cancelled. Nothing was changed."));
        return;
    }
    close();
}

namespace ImportAssistants {

void ReviewDuplicates(const QList<int> &newIds, int accountId, QWidget *parent)
{
    if (newIds.isEmpty() || !App::MainDatabase)
        return;
    QList<int> duplicates = newIds;
    QList<int> originals;
    bool searched = false;
    {
        ProgressWindow progress(QStringLiteral("Looking for duplicate transactions..."), parent);
        searched = OfxImport::CheckForDuplicates(duplicates, originals, accountId, *App::MainDatabase,
                                                 progress.CancelCheck());
    }
    if (!searched) {
        // The import itself is complete and stored; only the review is left out.
        Interaction::current().message(parent, QStringLiteral("The search for duplicate transactions was "
                                                              "cancelled. All imported transactions were kept."));
        return;
    }
    if (originals.isEmpty())
        return;
    DuplicateTransactionsWindow window(accountId, duplicates, originals, parent);
    UIHelpers::OpenWindow(&window, true, false, parent);
    if (parent)
        parent->repaint();
}

} // namespace ImportAssistants
