#pragma once

#include "core/Money.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QList>
#include <QString>

class AmountField;
class CategoryComboBox;
class ColonLabel;
class OkCancelButtonsContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class ThemedListBox;

// The split editor: divides one transaction (or a reminder) among categories
// and transfer accounts. It edits the caller's five split lists only when it
// closes with Record; until then its list is the working store. It never
// writes the data file.
//
// Each list row keeps its line's category or account id beside the name it
// shows, so a line always comes back with the id it was given or chosen
// with, whatever its text.
class SplitsWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplitsWindow)

public:
    // rates may be null when noRate is set (reminder splits carry no rates).
    SplitsWindow(int accountId, Money total, QList<int> *splitIds, QList<int> *splitCatIds,
                 QList<Money> *splitAmounts, QList<double> *splitRates, QList<QString> *splitMemos, bool noRate,
                 QWidget *parent = nullptr);
    ~SplitsWindow() override;

    // Split ids of the lines deleted here, in order (-1 for a line added here).
    QList<int> DeletedItemIDs;

    CategoryComboBox *SCategoryCombo() const { return m_categoryCombo; }
    AmountField *SWithdrawalField() const { return m_withdrawalField; }
    AmountField *SDepositField() const { return m_depositField; }
    QLineEdit *SMemoField() const { return m_memoField; }
    ColonLabel *SMemoText() const { return m_memoText; }
    QLineEdit *SplitRateField() const { return m_rateField; }
    ColonLabel *SplitRateText() const { return m_rateText; }
    QPushButton *SAddButton() const { return m_addButton; }
    QPushButton *SDeleteButton() const { return m_deleteButton; }
    QPushButton *SEditButton() const { return m_editButton; }
    QLabel *UnassignedLabel() const { return m_unassignedLabel; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }
    ThemedListBox *SplitList() const { return m_list; }
    bool Changed() const { return m_changed; }
    bool RateShown() const { return m_rateShown; }

    void SCategoryCombo_Open();
    void SCategoryCombo_LostFocus();
    void SplitList_Open();
    void SAddButton_Action();
    void SEditButton_Action();
    void SDeleteButton_Action();
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void PopulateSplitFields(bool reload);
    void AddRowToSplitGrid(const QString &name, int categoryId, Money amount, int splitId, const QString &memo,
                           double rate);
    void RecomputeTotals();
    void UpdateUnassignedLabel();
    bool SaveSplits();
    void CheckShowSplitRate();
    void ShowSplitRateField(bool show, const QString &first, const QString &second);
    bool IsForeignAccount(int id);
    void AddRateColumn();
    int RowCategoryId(int row) const;

    int m_accountId;
    Money m_unassigned;
    QList<int> *m_splitId;
    QList<int> *m_splitCatId;
    QList<Money> *m_splitAmount;
    QList<double> *m_splitRate;
    QList<QString> *m_splitMemo;
    bool m_noRate;
    bool m_changed = false;
    bool m_rateShown = false;

    CategoryComboBox *m_categoryCombo;
    AmountField *m_withdrawalField;
    AmountField *m_depositField;
    ColonLabel *m_memoText;
    QLineEdit *m_memoField;
    ColonLabel *m_rateText;
    QLineEdit *m_rateField;
    QPushButton *m_addButton;
    QPushButton *m_deleteButton;
    QPushButton *m_editButton;
    QLabel *m_unassignedLabel;
    OkCancelButtonsContainer *m_buttons;
    ThemedListBox *m_list;
};
