#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

class OkCancelButtonsContainer;
class QLineEdit;
class ThemedListBox;

// "Add Number Item": adds one number preset at the end of the stored list.
// It never edits a preset; ButtonResult becomes 0 once the preset is stored.
class NumberItemWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NumberItemWindow)

public:
    explicit NumberItemWindow(QWidget *parent = nullptr);
    ~NumberItemWindow() override;

    // The trimmed entry of the last OK press.
    QString Item() const { return m_Item; }

    QLineEdit *ItemField = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

private:
    QString m_Item;
};

// "Number Items": the stored presets, sorted, with Add and Delete. Modeless;
// it refills its list only after its own changes.
class NumberItemsManagerWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NumberItemsManagerWindow)

public:
    explicit NumberItemsManagerWindow(QWidget *parent = nullptr);
    ~NumberItemsManagerWindow() override;

    ThemedListBox *ItemList = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    // Add ("&Add", the bar's OK position) and Delete ("&Delete", its Cancel position).
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();
    // Refills ItemList from the stored list; a database error (shown) leaves it empty.
    void PopulateItems();

protected:
    void Event_Open() override;
};
