/*
 * Edits one split line held in the window's public properties, without writing to the database
 * itself. Initialize copies the properties into the controls, and only an accepted OK copies them
 * back, which is why Cancel needs no undo. The category decides whether a rate is asked for: it is
 * looked at on filling, when the focus leaves the category box and once more on OK. m_rateShown
 * carries that decision to the check and to the result.
 */
#include "entry/EditSplitWindow.h"

#include "core/App.h"
#include "entry/AmountField.h"
#include "entry/FieldEvents.h"
#include "entry/SplitLine.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// Hands the widget back with its own type, so a control can be created, placed and stored in one
// statement.
template<typename Widget>
Widget *place(Widget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

EditSplitWindow::EditSplitWindow(QWidget *parent)
    : ButtonResultWindow(parent)
{
    setObjectName(QStringLiteral("EditSplitWindow"));
    setWindowTitle(QStringLiteral("Edit Split"));
    setFixedSize(554, 172);

    place(new ColonLabel(QStringLiteral("Category"), this), 20, 14, 247, 20);
    m_categoryCombo = place(new CategoryComboBox(this), 20, 34, 247, 20);
    m_categoryCombo->setInsertPolicy(QComboBox::NoInsert);
    place(new ColonLabel(QStringLiteral("Debit"), this), 277, 14, 110, 20);
    m_withdrawalField = place(new AmountField(this), 277, 34, 110, 22);
    place(new ColonLabel(QStringLiteral("Credit"), this), 410, 14, 128, 20);
    m_depositField = place(new AmountField(this), 410, 34, 128, 22);
    for (AmountField *field : {m_withdrawalField, m_depositField})
        field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_memoText = place(new ColonLabel(QStringLiteral("Memo"), this), 20, 57, 367, 20);
    m_memoField = place(new QLineEdit(this), 20, 77, 367, 22);
    m_rateText = place(new ColonLabel(QStringLiteral("Rate"), this), 410, 57, 128, 20);
    m_rateField = place(new QLineEdit(this), 410, 78, 128, 22);
    m_buttons = place(new OkCancelButtonsContainer(this), 317, 120, 221, 32);

    setTabOrder(m_categoryCombo, m_withdrawalField);
    setTabOrder(m_withdrawalField, m_depositField);
    setTabOrder(m_depositField, m_memoField);
    setTabOrder(m_memoField, m_rateField);
    setTabOrder(m_rateField, m_buttons->OkButton());
    setTabOrder(m_buttons->OkButton(), m_buttons->CancelButton());

    EntryAmounts::BindPair(m_withdrawalField, m_depositField, [] { return -1; });
    EntryFields::OnFocusOut(m_categoryCombo, [this] { SCategoryCombo_LostFocus(); });
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this,
            &EditSplitWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &EditSplitWindow::OkCancelButtonsContainer1_CancelAction);
}

EditSplitWindow::~EditSplitWindow()
{
    // The fields outlive this destructor's body; their last events must not
    // reach handlers of a window that is going away.
    EntryFields::DropFocusWatchers(this);
    // The pair's handlers also hold a pointer to the other field, which may already be deleted
    // when the remaining one sends its last signals.
    m_withdrawalField->disconnect();
    m_depositField->disconnect();
}

void EditSplitWindow::Initialize()
{
    ShowRateField(false, QString(), QString());
    {
        // Clearing and refilling the list moves the current row; listeners should not see those
        // states in between.
        const QSignalBlocker quiet(m_categoryCombo);
        m_categoryCombo->clear();
        UIHelpers::PopulateCategoryPopup(m_categoryCombo, true, nullptr, true);
        // A CategoryID that is not in the list gives a negative row, which leaves the box without
        // a selection and its text empty.
        const int row = UIHelpers::GetPopupRowFromTag(*m_categoryCombo, CategoryID);
        m_categoryCombo->setCurrentIndex(row);
        m_categoryCombo->setEditText(row >= 0 ? m_categoryCombo->itemText(row) : QString());
    }
    m_memoField->setText(Memo);
    m_rateField->setText(EntryAmounts::RateText(Rate));
    // Has to follow the rate text: for a Rate of 0 the "0" just written is replaced by the
    // suggested rate if the row is shown.
    CheckShowRate();
    // The sign picks the field and the text itself carries none: -12.50 appears as 12.50 under
    // Debit, 12.50 under Credit. Zero goes to Debit.
    if (Amount > Money())
        m_depositField->setText(UIHelpers::FormatAmount(Amount, true, -1));
    else
        m_withdrawalField->setText(UIHelpers::FormatAmount(-Amount, true, -1));
}

void EditSplitWindow::SCategoryCombo_LostFocus()
{
    // The selection is settled first, because CheckShowRate works from what the box holds.
    UIHelpers::EnsureComboSelection(*m_categoryCombo);
    CheckShowRate();
}

void EditSplitWindow::OkCancelButtonsContainer1_OkAction()
{
    if (!EntrySplits::ValidateLine(this, *m_categoryCombo, *m_withdrawalField, *m_depositField, nullptr, AccountID))
        return;
    // Enter on the default button leaves the category box without a focus
    // change: its currency is looked at again, so a foreign transfer line never
    // goes without a rate nor another line with one.
    if (!IgnoreRate) {
        const std::optional<EntrySplits::RateField> field = EntrySplits::RateFieldFor(*m_categoryCombo, AccountID);
        // Acts only if the need for a rate has changed. A row that newly appears stops this OK,
        // and the next one finds m_rateShown matching and goes on; a row that is no longer needed
        // is hidden and the line is taken at once.
        if (field && field->shown != m_rateShown) {
            ShowRateField(field->shown, field->first, field->second);
            if (m_rateShown) {
                // The suggested rate is shown before the line is taken.
                m_rateField->setFocus();
                m_rateField->selectAll();
                return;
            }
        }
    }
    if (m_rateShown && !EntrySplits::ValidateRate(this, *m_rateField))
        return;

    // The properties are written from here on, after the last check that can return, so a refused
    // OK leaves them as they were.
    CategoryID = m_categoryCombo->itemData(m_categoryCombo->currentIndex()).toInt();
    Memo = m_memoField->text();
    // A filled Debit field gives a negative amount: "25" there is read as -25, and "25" under
    // Credit as 25.
    Amount = m_withdrawalField->text().isEmpty() ? EntryAmounts::ReadAmount(m_depositField->text())
                                                 : -EntryAmounts::ReadAmount(m_withdrawalField->text());
    // A hidden row gives 0.0, the value ShowRateField treats as no rate when the line is opened
    // again.
    Rate = m_rateShown ? EntryAmounts::ReadRate(m_rateField->text()) : 0.0;
    ButtonResult = ButtonResultOk;
    close();
}

void EditSplitWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}

void EditSplitWindow::CheckShowRate()
{
    if (IgnoreRate)
        return;
    // Without an answer from RateFieldFor the row stays as it is, shown or hidden.
    if (const std::optional<EntrySplits::RateField> field = EntrySplits::RateFieldFor(*m_categoryCombo, AccountID))
        ShowRateField(field->shown, field->first, field->second);
}

// Keeps m_rateShown and the visible row in step, so the row should be changed only through here.
// Rate is not written before OK, so while it is 0 each call that shows the row suggests a rate for
// the pair just passed in.
void EditSplitWindow::ShowRateField(bool show, const QString &first, const QString &second)
{
    m_rateShown = show;
    EntrySplits::PlaceRateRow(show, first, second, *m_rateText, *m_rateField, *m_memoField, *m_memoText);
    // A line handed in without a rate gets the suggested one.
    if (show && Rate == 0.0)
        m_rateField->setText(EntryAmounts::RateText(EntrySplits::SuggestedRate(first, second)));
}

