#pragma once

#include "search/TransactionSearch.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QHash>

#include <optional>
#include <utility>

class ColonCheckBox;
class CustomDateControl;
class OkCancelButtonsContainer;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class SafePopupMenu;

// The result list of a find window: amounts and check numbers in the
// register's styles, dates and amounts sorted by the values behind them,
// payees, categories, memos and accounts by the locale's alphabet (as the
// register sorts its texts), then by date and transaction, so that a
// descending sort is the exact reverse of an ascending one.
class FindResultsList final : public ThemedListBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindResultsList)

public:
    explicit FindResultsList(QWidget *parent = nullptr);

protected:
    bool CellTextPaint(CellPaint &cell) override;
    bool CompareRows(int row1, int row2, int column, int &result) override;
    bool SortRowsByKeys(int column, Qt::SortOrder order, QVector<int> &rows) override;
    void SortFinished() override;
};

// Edit > Find...: searches the transactions and split lines of the open file.
// Not modal and not single: each use opens a window of its own.
class FindWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindWindow)

public:
    explicit FindWindow(QWidget *parent = nullptr);
    ~FindWindow() override;

    // Every find window that stands now, shown or not, in the order they
    // were made: what a refresh after an edit searches again, without a walk
    // over all of the program's widgets.
    static QList<FindWindow *> Windows();

    // Opens a new find window beside any already open.
    static void OpenFromMenu();

    CustomDateControl *StartDate() const { return m_startDate; }
    CustomDateControl *EndDate() const { return m_endDate; }
    ColonCheckBox *DateCheck() const { return m_dateCheck; }
    ColonCheckBox *AmountCheck() const { return m_amountCheck; }
    SafePopupMenu *TypePopup() const { return m_typePopup; }
    QLineEdit *AmountField1() const { return m_amount1; }
    QLineEdit *AmountField2() const { return m_amount2; }
    ColonCheckBox *NumberCheck() const { return m_numberCheck; }
    QComboBox *NumberCombo() const { return m_numberCombo; }
    ColonCheckBox *PayeeCheck() const { return m_payeeCheck; }
    QComboBox *PayeeCombo() const { return m_payeeCombo; }
    ColonCheckBox *MemoCheck() const { return m_memoCheck; }
    QLineEdit *MemoField() const { return m_memoField; }
    ColonCheckBox *CategoryCheck() const { return m_categoryCheck; }
    QComboBox *CategoryCombo() const { return m_categoryCombo; }
    QLabel *TotalText() const { return m_totalText; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }
    FindResultsList *TxList() const { return m_list; }
    QTimer *DoubleClickTimer() const { return m_doubleClickTimer; }

    // The criteria as the controls show them (fills an empty second amount).
    TransactionSearch::Criteria ReadCriteria();

    // Searches again with the criteria of the results on show (none yet:
    // nothing), keeping the list's sort and the selected transaction: the refresh after
    // an edit in any window runs it. Given the transactions an edit changed
    // (a few), only they are tested again and only their rows replaced.
    void RefreshResults(const QList<int> &transactionIds = {});

    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();
    void DoubleClickTimer_Action();

protected:
    void Event_Open() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillNumberPresets();
    void rewriteAmount(QLineEdit *field);
    // Fills the list afresh and sorts it by the column given.
    void runSearch(const TransactionSearch::Criteria &criteria, int sortColumn, Qt::SortOrder order);
    void researchTransactions(const TransactionSearch::Criteria &criteria, const QList<int> &transactionIds,
                              int sortColumn, Qt::SortOrder order);
    // The rows added to the list; with a sort (column and order), each put
    // in its place in the list sorted so.
    void addRows(const QList<TransactionSearch::Row> &rows,
                 std::optional<std::pair<int, Qt::SortOrder>> sort = std::nullopt);
    void showTotal();
    void selectTransaction(int transactionId);

    CustomDateControl *m_startDate;
    CustomDateControl *m_endDate;
    QLabel *m_dateSeparator;
    QComboBox *m_numberCombo;
    ColonCheckBox *m_dateCheck;
    ColonCheckBox *m_amountCheck;
    QLineEdit *m_amount1;
    QLabel *m_amountSeparator;
    QLineEdit *m_amount2;
    ColonCheckBox *m_numberCheck;
    QComboBox *m_payeeCombo;
    ColonCheckBox *m_payeeCheck;
    ColonCheckBox *m_memoCheck;
    QLineEdit *m_memoField;
    QTimer *m_doubleClickTimer;
    QComboBox *m_categoryCombo;
    ColonCheckBox *m_categoryCheck;
    QLabel *m_totalText;
    SafePopupMenu *m_typePopup;
    OkCancelButtonsContainer *m_buttons;
    FindResultsList *m_list;
    // What the results on show were found with.
    std::optional<TransactionSearch::Criteria> m_shownCriteria;
    // What each listed transaction's rows add to the total, and the total.
    QHash<int, Money> m_shares;
    Money m_total;
    // The widest amount and date texts their columns were fitted to.
    QString m_widestAmount;
    QString m_widestDate;
};
