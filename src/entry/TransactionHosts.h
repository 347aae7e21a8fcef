#pragma once

#include "ui/toolkit/ButtonResultWindow.h"
#include "entry/InlineFormHost.h"

#include <QPointer>
#include <QString>

class ThemedListBox;
class TransactionContainer;

// The transaction form in its own modal window: for transactions opened from
// outside a register, for users who prefer windows, and for reminders (also
// recorded without ever being shown, through RecordButtonPush).
class TransactionWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionWindow)

public:
    // The form is built and filled here; a DatabaseException while it loads
    // (already shown) leaves this constructor.
    TransactionWindow(const QString &itemId, int reminderId, int accountId, bool cleared, ThemedListBox *list,
                      QWidget *parentWindow, int coveredRow, bool isInline, bool hideAddMore);
    ~TransactionWindow() override;

    TransactionContainer *Form() const { return m_transactionContainer; }
    // Records exactly as a click on Record does, without the window showing.
    void RecordButtonPush();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TransactionContainer *m_transactionContainer = nullptr;
};

// The transaction form laid over a register row: four rows high, each field
// over the column that shows its value (see InlineFormHost).
class InlineTransactionWindow final : public InlineFormHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InlineTransactionWindow)

public:
    InlineTransactionWindow(const QString &itemId, int reminderId, int accountId, bool cleared, ThemedListBox *list,
                            QWidget *parentWindow, int coveredRow, bool isInline, int column);
    ~InlineTransactionWindow() override;

    TransactionContainer *Form() const { return m_transactionContainer; }

private:
    TransactionContainer *m_transactionContainer = nullptr;
};
