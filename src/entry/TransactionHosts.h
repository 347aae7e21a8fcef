#pragma once

#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/InlineEditors.h"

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

// The transaction form laid over a register row: a frameless child of the
// register's viewport, four rows high, each field over the column that shows
// its value. It follows the list when it scrolls or its columns change, and
// shrinks to one pixel while its row is out of view.
class InlineTransactionWindow final : public ButtonResultWindow, public InlineEditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InlineTransactionWindow)

public:
    InlineTransactionWindow(const QString &itemId, int reminderId, int accountId, bool cleared, ThemedListBox *list,
                            QWidget *parentWindow, int coveredRow, bool isInline, int column);
    ~InlineTransactionWindow() override;

    TransactionContainer *Form() const { return m_transactionContainer; }
    QWidget *GetParent() const override;
    void SizeInlineWindow() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The form is a child of the list's viewport: Tab and the keys its fields
    // leave unused would otherwise travel up to the list and move its current
    // cell or row under the form. Tab stays inside the form, and no key
    // reaches the list.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TransactionContainer *m_transactionContainer = nullptr;
    QPointer<ThemedListBox> m_list;
    bool m_backgroundSet = false;
};
