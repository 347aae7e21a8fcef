/*
 * Builds the two hosts of a TransactionContainer, a fixed-size window and a frame over a register
 * row. Both create the form, give it their whole area and then call Event_Open, so the form is
 * filled before the constructor returns.
 */
#include "entry/TransactionHosts.h"

#include "entry/TransactionContainer.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QPushButton>

TransactionWindow::TransactionWindow(const QString &itemId, int reminderId, int accountId, bool cleared,
                                     ThemedListBox *list, QWidget *parentWindow, int coveredRow, bool isInline,
                                     bool hideAddMore)
    : ButtonResultWindow(nullptr)
{
    setObjectName(QStringLiteral("TransactionWindow"));
    setWindowTitle(QStringLiteral("Transaction"));
    setFixedSize(TransactionContainer::kDesignWidth, TransactionContainer::kDesignHeight);
    // A window covers no register column, so the column passed is -1.
    m_transactionContainer = new TransactionContainer(itemId, reminderId, accountId, cleared, list, parentWindow,
                                                      coveredRow, isInline, this, -1);
    m_transactionContainer->setGeometry(0, 0, width(), height());
    m_transactionContainer->Event_Open();
    // A hidden button also makes AddMoreWanted false, so Record cannot work as Add More here.
    if (hideAddMore)
        m_transactionContainer->RecordButtonsContainer1()->AddMoreButton()->setVisible(false);
    MakeHighContrastFriendly(m_transactionContainer);
}

TransactionWindow::~TransactionWindow() = default;

void TransactionWindow::RecordButtonPush()
{
    // Goes through the button, so the form's own Record handlers run before this returns; Qt
    // ignores the click while the button is disabled.
    m_transactionContainer->RecordButtonsContainer1()->RecordButton()->click();
}

void TransactionWindow::resizeEvent(QResizeEvent *event)
{
    ButtonResultWindow::resizeEvent(event);
    // The pointer is null until the constructor has built the form, and a resize before that is
    // passed over.
    if (m_transactionContainer)
        m_transactionContainer->resize(size());
}

InlineTransactionWindow::InlineTransactionWindow(const QString &itemId, int reminderId, int accountId, bool cleared,
                                                 ThemedListBox *list, QWidget *parentWindow, int coveredRow,
                                                 bool isInline, int column)
    : InlineFormHost(InlineEditorWindow::Form::Transaction, list)
{
    setObjectName(QStringLiteral("InlineTransactionWindow"));
    m_transactionContainer = new TransactionContainer(itemId, reminderId, accountId, cleared, list, parentWindow,
                                                      coveredRow, isInline, this, column);
    m_transactionContainer->setGeometry(0, 0, width(), height());
    m_transactionContainer->Event_Open();
    AttachForm(m_transactionContainer, m_transactionContainer);
}

InlineTransactionWindow::~InlineTransactionWindow() = default;
