#pragma once

#include "importexport/engines/DuplicateCheck.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <QList>

#include <memory>

class DuplicateRowStore;
class OkCancelButtonsContainer;
class QPushButton;
class ThemedListBox;

// "Duplicate Transactions": after an import into one account, the imported
// transactions that look like copies of ones the account already held, each
// beside its original. OK deletes the imported copy of every ticked pair and
// marks the original cleared, in one database transaction.
class DuplicateTransactionsWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DuplicateTransactionsWindow)

public:
    // The two lists are the duplicate search's result, element for element.
    DuplicateTransactionsWindow(int accountId, const QList<int> &transactionIds,
                                const QList<int> &originalTransactionIds, QWidget *parent = nullptr);
    // The same with the pairs read already (ReadDuplicateListings), under the
    // caller's progress window.
    DuplicateTransactionsWindow(int accountId, const QList<int> &transactionIds,
                                const QList<int> &originalTransactionIds, OfxImport::DuplicateListings listings,
                                QWidget *parent = nullptr);
    ~DuplicateTransactionsWindow() override;

    ThemedListBox *TxList() const { return m_list; }
    OkCancelButtonsContainer *MarkButtons() const { return m_marks; }
    QPushButton *OKButton() const { return m_ok; }

private:
    void Populate(OfxImport::DuplicateListings listings);
    void SetAllChecks(bool checked);
    void OKButton_Action();
    bool eventFilter(QObject *watched, QEvent *event) override;

    int mAccountId;
    QList<int> mTransactionIds;
    QList<int> mOriginalTransactionIds;
    ThemedListBox *m_list;
    std::shared_ptr<DuplicateRowStore> m_rows;
    OkCancelButtonsContainer *m_marks;
    QPushButton *m_ok;
};

namespace ImportAssistants {

// After an import of newIds into the account: the duplicate search, and the
// review when it found pairs, modal over parent. The search and the reading
// of the pairs for the review run under one progress window: Cancel there
// keeps the import as it was stored and skips the review (the user is told);
// Cancel while the review applies its marks changes nothing and leaves the
// review open. A database error has been shown and throws DatabaseException.
void ReviewDuplicates(const QList<int> &newIds, int accountId, QWidget *parent);

} // namespace ImportAssistants
