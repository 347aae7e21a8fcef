#pragma once

#include "ui/toolkit/RecordEditorWindow.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class SafePopupMenu;

// The category editor: adds a category (id -1, optionally with a proposed
// name, "Parent:Name" choosing the parent) or edits one. Categories are rows
// of Accounts with Type 10 forming a tree through ParentCategoryID; the editor
// refuses a parent that would make the category its own ancestor.
class CategoryWindow final : public RecordEditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryWindow)

public:
    explicit CategoryWindow(int itemId, const QString &proposedName = QString(), QWidget *parent = nullptr);
    ~CategoryWindow() override;

    QLineEdit *NameField = nullptr;
    SafePopupMenu *ParentPopup = nullptr;
    QRadioButton *ExpenseRadio = nullptr;
    QRadioButton *IncomeRadio = nullptr;
    QCheckBox *TaxCheck = nullptr;

    void ParentPopup_Change();
    void RecordButtonsContainer1_RecordAction() override;

protected:
    void Event_Open() override;

private:
    void PopulateCategoryFields();
    bool ValidateCategoryInput();
    // The parent chosen: -1 for "No Parent Category" or no row selected.
    int SelectedParent() const;

    const int mItemId;
    const QString mInitialName;
    bool mOldExpense = true;
};
