#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

class CategoryComboBox;
class HelpButton;
class OkCancelButtonsContainer;
class QComboBox;
class QLineEdit;

// "Import Filter": one import rule, a search text with the category and the
// payee that an imported bank transaction gets when its payee (or else its
// memo) contains the text. OK may create the payee and, after asking, the
// category; a new payee and the rule are committed together.
class ImportFilterWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportFilterWindow)

public:
    // Empty; the opener sets the properties below before the window opens.
    ImportFilterWindow();
    // Loads the rule with that id; -1 (or an id of no rule) starts empty. A
    // database error while loading has been shown and also starts empty.
    explicit ImportFilterWindow(int id);
    ~ImportFilterWindow() override;

    int ID = 0;
    QString SearchText;
    int CategoryID = 0;
    int PayeeID = 0;

    QLineEdit *SearchTextField = nullptr;
    CategoryComboBox *CategoryCombo = nullptr;
    QComboBox *PayeeCombo = nullptr;
    HelpButton *HelpButtonControl = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

protected:
    void Event_Open() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    // Writes the rule (and the new payee, when payeeName names none) in one
    // transaction; false after a database error (shown, all rolled back).
    bool StoreRule(const QString &searchText, int categoryId, int payeeId, const QString &newPayeeName);
};

namespace UIHelpers {

// The import assistants' way in: opens the editor modally with the values of
// a list row (-1, "", -1, -1 for a new rule) without reading the data file.
void OpenFilterWindow(int id, const QString &searchText, int categoryId, int payeeId);

} // namespace UIHelpers
