#pragma once

#include "entry/InlineFormHost.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppDatabase;
class ButtonResultWindow;
class ColonLabel;
class CustomDateControl;
class HelpButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class RecordButtonsContainer;
class SafePopupMenu;
class ThemedListBox;

// What the entry forms of a transaction (ordinary and investment) share: the
// host they live in, either a window of their own or a frame over a register
// row; the controls every such form has (date, memo, rate, source account,
// cleared mark, help and the Record bar); the placement of the bottom row
// and of the form over the register's columns; the keyboard order; the
// closing of the host with a result.
//
// A form creates the shared controls itself, in its own design order, and
// fills in the hooks below for the fields only it has.
class TransactionFormBase : public QWidget, public InlineForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionFormBase)

public:
    ~TransactionFormBase() override;

    // The shared controls.
    ColonLabel *DateLabel() const { return m_dateLabel; }
    CustomDateControl *TransactionDate() const { return m_transactionDate; }
    ColonLabel *RateLabel() const { return m_rateLabel; }
    QLineEdit *RateField() const { return m_rateField; }
    ColonLabel *MemoLabel() const { return m_memoLabel; }
    QLineEdit *MemoField() const { return m_memoField; }
    ColonLabel *AccountLabel() const { return m_accountLabel; }
    SafePopupMenu *AccountPopup() const { return m_accountPopup; }
    ::HelpButton *HelpButton() const { return m_helpButton; }
    ::RecordButtonsContainer *RecordButtonsContainer1() const { return m_recordButtons; }
    QCheckBox *ClearedBox() const { return m_clearedBox; }
    QLabel *ReconciledLabel() const { return m_reconciledLabel; }
    QLabel *ClrBalanceLabel() const { return m_clrBalanceLabel; }
    QTimer *InitialFocusTimer() const { return m_initialFocusTimer; }

    void RecordButtonsContainer1_CancelAction();

    QWidget *GetParent() const override { return m_parent; }
    // Lays the host over its register row and the fields over the columns.
    void SizeInlineWindow() override;

    // What the openers and tests read.
    int AccountID() const { return m_accountID; }
    int NewItemID() const { return m_newItemID; }
    bool RateShown() const { return m_rateShown; }
    // A control's place in the keyboard order; the inline placement gives
    // each column's control its register column. -1 for other widgets.
    int TabIndex(QWidget *control) const { return m_tabIndex.value(control, -1); }
    // Whether Record runs as Add More while the Add More button shows; the
    // Control key's state by default (null restores it).
    static void SetControlKeyProbe(bool (*probe)());

protected:
    TransactionFormBase(const QString &itemId, int accountId, bool cleared, ThemedListBox *list,
                        QWidget *parentWindow, int listRow, bool isInline, ButtonResultWindow *host, int column,
                        QSize designSize);

    // Once the controls are created: the widgets that keep their distance to
    // the form's bottom edge as it is now (the Record bar also to the right
    // edge), and the order that breaks ties of equal tab indexes.
    void KeepAtBottom(const QList<QWidget *> &widgets);
    void SetTieOrder(const QList<QWidget *> &designOrder);
    // Chains Tab through the controls with a tab index, by index and then by
    // the tie order; controls that take no focus are left out.
    void ApplyTabOrder();
    void PlaceBottomControls();
    void resizeEvent(QResizeEvent *event) override;

    // The cleared mark or the reconciled "R" by the stored status (2 is reconciled).
    void ShowStatus(int status);
    // The status of a stored transaction as the form's account sees it.
    int StoredStatus(AppDatabase &db, int transactionId) const;
    // The end of building: in a window the register-only marks go; over a
    // row the given controls take the small type and the bar its inline look.
    void FinishLook(const QList<QWidget *> &smallControls);
    // A new entry starts on the account's last date (if the user wants it)
    // with the cleared mark the opener asked for.
    void FillNewEntryDefaults(AppDatabase &db);
    // In its own account's register the form needs no source account; its
    // window gives up that line.
    void DropAccountChoice();
    // "Add " or "Edit " before the host's title, by mode.
    void PrefixHostTitle();

    // Shows or hides the rate field with the caption "Rate (second/first)";
    // an empty field shown gets the rate the data file suggests.
    void ShowRateField(bool show, const QString &first, const QString &second);
    // How the form writes a rate into its field.
    virtual QString RateFieldText(double rate) const = 0;
    // The form in its window makes room for the rate field or takes it back.
    virtual void FitAroundRate(bool rateShown) = 0;

    // The first steps once the form shows: the focus leaves whatever had it,
    // and a form in its own window starts at the date. True when the form is
    // inline and the field of the column clicked is still to be chosen.
    bool StartInitialFocus();
    static void SelectAllText(QWidget *field);

    // Inline: lays the first line of fields over the register's columns and
    // answers the number of columns. The form names its fields for the
    // number, payee, amount (debit and credit), category and balance
    // columns; the date, memo, cleared balance and cleared mark are shared.
    int PlaceFirstLine(const ThemedListBox &list, QWidget *number, QWidget *payee, QWidget *debit, QWidget *credit,
                       QWidget *category, QWidget *balance);
    // Inline: the form's own fields and captions, between the host's
    // placement and the shared marks, buttons and keyboard order.
    virtual void PlaceInlineFields(const ThemedListBox &list) = 0;
    static void PlaceUnder(QWidget *field, const QWidget *above);
    static void PlaceCaptionUnder(QWidget *caption, const QWidget *field);
    // The source account and the rate on the second line take the indexes
    // from first on, left to right.
    void OrderAccountAndRate(int first);

    // Gives the keyboard to the first control after from in the form's tab
    // order that can take it, or to Record when none can.
    void FocusNextField(QWidget *from);
    // Whether Record was asked to work as Add More.
    bool AddMoreWanted() const;
    void CloseHost(int result);
    // Ends the form's handlers before the controls go: the focus watchers,
    // and what the given and the shared controls send to this form.
    void DisconnectControls(const QList<QObject *> &own);

    // Shared controls, created by the form.
    ColonLabel *m_dateLabel = nullptr;
    CustomDateControl *m_transactionDate = nullptr;
    ColonLabel *m_rateLabel = nullptr;
    QLineEdit *m_rateField = nullptr;
    ColonLabel *m_memoLabel = nullptr;
    QLineEdit *m_memoField = nullptr;
    ColonLabel *m_accountLabel = nullptr;
    SafePopupMenu *m_accountPopup = nullptr;
    ::HelpButton *m_helpButton = nullptr;
    ::RecordButtonsContainer *m_recordButtons = nullptr;
    QCheckBox *m_clearedBox = nullptr;
    QLabel *m_reconciledLabel = nullptr;
    QLabel *m_clrBalanceLabel = nullptr;
    QTimer *m_initialFocusTimer = nullptr;

    // The form's data.
    int m_accountID = 0;
    bool m_cleared = false;
    QPointer<ThemedListBox> m_list;
    bool m_inline = false;
    QString m_itemId;
    QPointer<QWidget> m_parent;
    int m_scrollRow = -1;
    int m_newItemID = 0;
    ButtonResultWindow *m_containerParent = nullptr;
    int m_column = -1;
    // Tab indexes: design order, replaced by the register's column order inline.
    QHash<QWidget *, int> m_tabIndex;
    // Whether the rate field is meant to show (also in a host never shown).
    bool m_rateShown = false;

private:
    QSize m_designSize;
    QList<QWidget *> m_tieOrder;
    // Distance of the bottom-anchored controls from the form's bottom edge.
    QHash<QWidget *, int> m_bottomDistance;
    // Distance of the Record bar's left edge from the form's right edge.
    int m_barRightDistance = 0;
};
