#pragma once

#include "core/Money.h"
#include "ui/toolkit/RecordEditorWindow.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ThemedListBox;

// The budget editor: a budget's name, notes, a monthly amount per category
// and a monthly allowance for expenses in categories without an amount.
// Amounts are edited in place over the list's Amount column and written only
// by Record, together with the Budgets row, in one database transaction.
// Categories made through "Add Category..." are stored at once by the
// category editor and stay whatever happens to the budget.
class BudgetWindow final : public RecordEditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BudgetWindow)

public:
    // itemId -1 for a new budget.
    explicit BudgetWindow(int itemId, QWidget *parent = nullptr);
    ~BudgetWindow() override;

    QLineEdit *NameField = nullptr;
    QPushButton *PushButton1 = nullptr;
    ThemedListBox *BudgetList = nullptr;
    QLineEdit *UnbudgetedExpensesField = nullptr;
    QPlainTextEdit *NotesField = nullptr;

    // Opens the Amount cell of a row for editing (any click on the row does).
    void BudgetList_CellClick(int row);
    // Ends an open amount edit, keeping (true) or dropping what was typed.
    void FinishAmountEdit(bool keep);
    // The editor over the Amount cell while an edit is open; null otherwise.
    QLineEdit *AmountEditor() const { return m_editor; }
    void UnbudgetedExpensesField_LostFocus();
    void PushButton1_Action();
    void RecordButtonsContainer1_RecordAction() override;

protected:
    void Event_Open() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BudgetList_Open();
    int AddCategoryRow(int at, int categoryId, const QString &path);
    QString FormatListAmount(Money amount) const;
    // The amount a cell or field shows, read back: thousands separators
    // ignored, the locale's decimal point; empty is 0.
    static Money ReadAmount(const QString &text);
    bool Record();

    const int mItemId;
    int m_editRow = -1;
    QLineEdit *m_editor = nullptr;
};
