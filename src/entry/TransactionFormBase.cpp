/*
 * Carries what transaction forms have in common, whether the form fills a window of its own or
 * lies over a register row. A derived form creates the controls, hands the bottom-anchored ones to
 * KeepAtBottom and its design order to SetTieOrder; after that, a resize moves the anchored
 * controls, and ApplyTabOrder rebuilds the keyboard chain from the shared table of tab indexes.
 * Inline placement chains the controls last, since the register's columns decide those indexes.
 * The constructor makes only the focus timer, so the other controls must exist before these
 * methods run.
 */
#include "entry/TransactionFormBase.h"

#include "core/App.h"
#include "entry/FieldEvents.h"
#include "entry/FormControls.h"
#include "entry/InlinePlacement.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

bool (*g_controlKeyProbe)() = &EntryForms::ControlKeyDown;

} // namespace

void TransactionFormBase::SetControlKeyProbe(bool (*probe)())
{
    // Null falls back to the default, so the pointer is never null and AddMoreWanted can call it
    // unchecked. The probe is shared by all forms and stays in force until it is set again.
    g_controlKeyProbe = probe ? probe : &EntryForms::ControlKeyDown;
}

TransactionFormBase::TransactionFormBase(const QString &itemId, int accountId, bool cleared, ThemedListBox *list,
                                         QWidget *parentWindow, int listRow, bool isInline, ButtonResultWindow *host,
                                         int column, QSize designSize)
    : QWidget(host)
    , m_accountID(accountId)
    , m_cleared(cleared)
    , m_list(list)
    , m_inline(isInline)
    , m_itemId(itemId)
    , m_parent(parentWindow)
    , m_scrollRow(listRow)
    , m_containerParent(host)
    , m_column(column)
    , m_designSize(designSize)
{
    // The bar and the other controls are still null here. Qt holds back the resize event of a
    // widget not yet shown, so PlaceBottomControls does not run on them now.
    resize(designSize);
    m_initialFocusTimer = new QTimer(this);
    m_initialFocusTimer->setInterval(10);
}

TransactionFormBase::~TransactionFormBase() = default;

void TransactionFormBase::DisconnectControls(const QList<QObject *> &own)
{
    // The controls outlive the forms' destructors; none of their last focus
    // or text events may reach the handlers of a form that is going away.
    EntryFields::DropFocusWatchers(this);
    for (QObject *control : own)
        control->disconnect(this);
    for (QObject *control : std::initializer_list<QObject *>{m_accountPopup, m_recordButtons, m_initialFocusTimer})
        control->disconnect(this);
}

// ---- Placement and keyboard order ---------------------------------------------------------

void TransactionFormBase::KeepAtBottom(const QList<QWidget *> &widgets)
{
    // Measured from the form's bottom edge to the widget's top, so the form must have its design
    // size by now. In a form 200 high, a widget at y 170 stores 30; at height 260 it moves to 230.
    for (QWidget *widget : widgets)
        m_bottomDistance.insert(widget, height() - widget->y());
    m_barRightDistance = width() - m_recordButtons->x();
}

void TransactionFormBase::SetTieOrder(const QList<QWidget *> &designOrder)
{
    // The list is also the set of candidates: ApplyTabOrder walks it alone, so a widget missing
    // here stays out of the chain even with a tab index.
    m_tieOrder = designOrder;
}

void TransactionFormBase::ApplyTabOrder()
{
    // The tie order, not the hash's, breaks ties of the tab index: a hash's
    // order would differ from run to run.
    struct Entry
    {
        int index;
        int tieRank;
        QWidget *widget;
    };
    QList<Entry> order;
    int rank = 0;
    for (QWidget *widget : std::as_const(m_tieOrder)) {
        ++rank;
        if (!m_tabIndex.contains(widget))
            continue;
        // The date control and the bar stand for the fields and buttons inside them.
        if (widget->focusPolicy() == Qt::NoFocus && widget != m_transactionDate && widget != m_recordButtons)
            continue;
        order.append({m_tabIndex.value(widget), rank, widget});
    }
    // Ranks are unique, so the result is fixed although std::sort is not stable. Index and rank
    // pairs 2/5, 1/7 and 2/3 come out as 1/7, 2/3, 2/5.
    std::sort(order.begin(), order.end(), [](const Entry &a, const Entry &b) {
        return a.index != b.index ? a.index < b.index : a.tieRank < b.tieRank;
    });
    QList<QWidget *> widgets;
    for (const Entry &entry : std::as_const(order))
        widgets.append(entry.widget);
    EntryForms::ChainTabOrder(widgets, m_transactionDate, m_recordButtons);
}

void TransactionFormBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceBottomControls();
}

void TransactionFormBase::PlaceBottomControls()
{
    for (auto it = m_bottomDistance.cbegin(); it != m_bottomDistance.cend(); ++it) {
        QWidget *widget = it.key();
        widget->move(widget->x(), height() - it.value());
    }
    // Only x is set here; the bar's y follows the bottom edge through the loop, if the form gave
    // the bar to KeepAtBottom.
    m_recordButtons->move(width() - m_barRightDistance, m_recordButtons->y());
}

// ---- Opening -------------------------------------------------------------------------------

void TransactionFormBase::ShowStatus(int status)
{
    // Status 2 swaps the check box for the label. FinishLook hides both in a window, and a later
    // call here would bring one back.
    m_reconciledLabel->setVisible(status == 2);
    m_clearedBox->setVisible(status != 2);
}

int TransactionFormBase::StoredStatus(AppDatabase &db, int transactionId) const
{
    RecordSetPtr row =
        db.SqlSelectFailsafe(QStringLiteral("SELECT Status, Status2 FROM Transactions WHERE ID = ?"), {transactionId});
    if (row->eof())
        return 0;
    return row->field(AppDatabase::StatusField(m_accountID, App::CurrentAccountID)).integerValue();
}

void TransactionFormBase::FinishLook(const QList<QWidget *> &smallControls)
{
    // Names longer than their fields (an account, a security, "Reinvest
    // Dividend" in a narrow column) show their beginning once left, and the
    // lists show their entries whole.
    for (QComboBox *combo : findChildren<QComboBox *>()) {
        if (!qobject_cast<CategoryComboBox *>(combo))
            WidenListToEntries(*combo);
        ShowBeginningWhenLeft(*combo);
    }
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        if (!qobject_cast<QComboBox *>(edit->parentWidget()))
            ShowBeginningWhenLeft(*edit);
    }
    if (!m_inline) {
        m_clrBalanceLabel->hide();
        m_reconciledLabel->hide();
        m_clearedBox->hide();
        return;
    }
    // Over a register row: small type, a flat bar of narrow buttons pushed
    // down beside the row's fields.
    EntryForms::ApplyInlineLook(smallControls, *m_recordButtons, *m_helpButton, m_bottomDistance);
    m_clrBalanceLabel->clear();
    PlaceBottomControls();
}

void TransactionFormBase::FillNewEntryDefaults(AppDatabase &db)
{
    if (Preferences::RememberLastTransactionDate) {
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT LastTransactionDate FROM Accounts WHERE ID = ?"),
                                               {m_accountID});
        if (!rs->eof() && !rs->field(QStringLiteral("LastTransactionDate")).isNull())
            m_transactionDate->SetDateValue(rs->field(QStringLiteral("LastTransactionDate")).dateValue());
    }
    m_clearedBox->setChecked(m_cleared);
}

void TransactionFormBase::DropAccountChoice()
{
    m_accountPopup->hide();
    m_accountLabel->hide();
    // Reckoned from the design height, not the present one, so a second call does not shrink the
    // window again: a design height of 345 gives 300 each time. A host over a register row keeps
    // its size.
    if (!m_inline && m_containerParent)
        m_containerParent->setFixedHeight(m_designSize.height() - 45);
}

void TransactionFormBase::PrefixHostTitle()
{
    if (!m_containerParent)
        return;
    const QString title = m_containerParent->windowTitle();
    // The prefix goes before whatever title stands there, so call this once, after the host has
    // its title: "Transaction" becomes "Add Transaction", and a second call would add the word
    // again.
    m_containerParent->setWindowTitle(
        (m_itemId == UIHelpers::NewItemId ? QStringLiteral("Add ") : QStringLiteral("Edit ")) + title);
}

// ---- Exchange rate -------------------------------------------------------------------------

void TransactionFormBase::ShowRateField(bool show, const QString &first, const QString &second)
{
    m_rateShown = show;
    if (show) {
        m_rateField->show();
        m_rateLabel->SetText(QStringLiteral("Rate (") + second + QLatin1Char('/') + first + QLatin1Char(')'));
        if (m_inline) {
            QString text = m_rateLabel->text();
            const qsizetype colon = text.indexOf(QLatin1Char(':'));
            if (colon >= 0)
                text.remove(colon, 1);
            m_rateLabel->setText(text);
        }
        m_rateLabel->show();
        // Only an empty field is filled, so a rate typed or loaded earlier survives hiding and
        // showing. Without an open database the field stays empty.
        if (m_rateField->text().isEmpty()) {
            if (const std::shared_ptr<AppDatabase> db = App::MainDatabase)
                m_rateField->setText(RateFieldText(db->DetermineRate(first, second)));
        }
    } else {
        m_rateField->hide();
        m_rateLabel->hide();
    }
    if (!m_inline)
        FitAroundRate(show);
}

// ---- Focus ---------------------------------------------------------------------------------

bool TransactionFormBase::StartInitialFocus()
{
    // Leaving before the stop keeps a running timer going, so a try made while the form is hidden
    // does not use up the initial focus.
    if (!isVisible())
        return false;
    m_initialFocusTimer->stop();
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    if (!m_inline) {
        m_transactionDate->SetDateControlFocus();
        return false;
    }
    return true;
}

void TransactionFormBase::SelectAllText(QWidget *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

// ---- Inline placement ----------------------------------------------------------------------

void TransactionFormBase::SizeInlineWindow()
{
    if (!m_inline || !m_list || !m_containerParent)
        return;
    const ThemedListBox &list = *m_list;
    QWidget *host = m_containerParent;
    if (!InlinePlacement::PlaceHost(*m_list, *host, m_scrollRow))
        return;
    resize(host->size());
    // Called outright, since a hidden form, or one that already has this size, gets no resize
    // event at this point and the lines below need settled positions.
    PlaceBottomControls();
    m_rateLabel->setAlignment(Qt::AlignCenter);

    PlaceInlineFields(list);

    // The label is placed before the box is moved and narrowed, as it reads the box's position and
    // full width. With the box at x 100 both end at 97; the other way round the label would land
    // at 94 and be 16 wide.
    m_reconciledLabel->setGeometry(m_clearedBox->x() - 3, m_clearedBox->y(), m_clearedBox->width(),
                                   m_reconciledLabel->height());
    m_clearedBox->setGeometry(m_clearedBox->x() - 3, m_clearedBox->y(), 16, m_clearedBox->height());
    m_helpButton->move(4, m_helpButton->y());
    ApplyTabOrder();
    host->update();
}

int TransactionFormBase::PlaceFirstLine(const ThemedListBox &list, QWidget *number, QWidget *payee, QWidget *debit,
                                        QWidget *credit, QWidget *category, QWidget *balance)
{
    // The controls in the order that decides ties, with their register columns.
    const int amount = Preferences::AmountColumnIndex();
    // Debit and credit are neighbours: with an amount index of 5 the debit goes to column 4 and
    // the credit to column 5.
    const QList<QPair<QWidget *, int>> columnControls = {
        {m_transactionDate, Preferences::DateColumnIndex() - 1},
        {number, Preferences::NumberColumnIndex() - 1},
        {payee, Preferences::PayeeColumnIndex() - 1},
        {m_memoField, Preferences::MemoColumnIndex() - 1},
        {debit, amount - 1},
        {credit, amount},
        {category, Preferences::CategoryColumnIndex() - 1},
        {balance, Preferences::BalanceColumnIndex() - 1},
        {m_clrBalanceLabel, Preferences::ClearedBalanceColumnIndex() - 1},
        {m_clearedBox, Preferences::ClearedColumnIndex() - 1},
    };
    InlinePlacement::PlaceFirstLine(list, columnControls, m_clearedBox, m_tabIndex);
    return list.ColumnCount();
}

void TransactionFormBase::PlaceUnder(QWidget *field, const QWidget *above)
{
    field->setGeometry(above->x(), above->y() + above->height() + 4, above->width(), field->height());
}

void TransactionFormBase::PlaceCaptionUnder(QWidget *caption, const QWidget *field)
{
    caption->setGeometry(field->x(), field->y() + field->height() - 2, field->width(), caption->height());
}

void TransactionFormBase::OrderAccountAndRate(int first)
{
    // With first 12, an account list at x 50 and a rate at x 200 get 12 and 13; at equal x the
    // rate goes first. Both are given an index even if they had none.
    const bool accountFirst = m_accountPopup->x() < m_rateField->x();
    m_tabIndex[m_accountPopup] = accountFirst ? first : first + 1;
    m_tabIndex[m_rateField] = accountFirst ? first + 1 : first;
}

// ---- Recording -----------------------------------------------------------------------------

void TransactionFormBase::FocusNextField(QWidget *from)
{
    // Qt's focus chain is a ring through the whole window, so the walk ends on coming back to
    // from, and controls outside the form are passed over. Visibility is asked relative to the
    // form, which also works while the host is not shown.
    for (QWidget *candidate = from->nextInFocusChain(); candidate && candidate != from;
         candidate = candidate->nextInFocusChain()) {
        // A combo's line edit comes with its combo.
        if (!isAncestorOf(candidate) || candidate->focusProxy() || !candidate->isEnabled()
            || !candidate->isVisibleTo(this) || (candidate->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        candidate->setFocus(Qt::TabFocusReason);
        return;
    }
    m_recordButtons->RecordButton()->setFocus(Qt::OtherFocusReason);
}

bool TransactionFormBase::AddMoreWanted() const
{
    // isHidden asks for the button's own flag, not the window's, so the answer does not depend on
    // whether the host is on screen.
    return !m_recordButtons->AddMoreButton()->isHidden() && g_controlKeyProbe();
}

void TransactionFormBase::CloseHost(int result)
{
    if (!m_containerParent)
        return;
    // Set before the close, so whatever runs on closing already finds the result.
    m_containerParent->ButtonResult = result;
    m_containerParent->close();
}

void TransactionFormBase::RecordButtonsContainer1_CancelAction()
{
    CloseHost(ButtonResultCancel);
}
