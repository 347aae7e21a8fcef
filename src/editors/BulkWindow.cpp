/*
 * Asks for one value, a payee, category, number or memo, and leaves it in the public result
 * members for the opener. The opener sets Type, and ViewedAccountID where it matters, before
 * Initialize, which picks the input control and fills its list. In category mode a rate row
 * appears when the chosen row calls for one, and the window grows to hold it. OK checks the input,
 * adds an unknown payee to the database, stores the results and closes; a refused check leaves the
 * dialog open.
 */
#include "editors/BulkWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "entry/SplitLine.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QCollator>
#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int kWidth = 554;
constexpr int kHeight = 128;
constexpr int kRateRowHeight = 32;
constexpr int kInputLeft = 18;
constexpr int kInputTop = 38;
constexpr int kInputWidth = 518;

struct ModeTexts
{
    const char *label;
    const char *title;
};

// A mode without a case of its own gets the memo texts.
ModeTexts textsOf(int mode)
{
    switch (mode) {
    case BulkWindow::ModePayee:
        return {"Payee", "Set Payee"};
    case BulkWindow::ModeCategory:
        return {"Category", "Set Category"};
    case BulkWindow::ModeNumber:
        return {"Number", "Set Number"};
    default:
        return {"Memo", "Set Memo"};
    }
}

} // namespace

BulkWindow::BulkWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint)
    , m_fieldLabel(new ColonLabel(QString(), this))
    , m_field(new QLineEdit(this))
    , m_combo(new CategoryComboBox(this))
    , m_rateLabel(new ColonLabel(QString(), this))
    , m_rateField(new QLineEdit(this))
    , m_buttons(new OkCancelButtonsContainer(this))
{
    // Created in tab order: label, field, combo, rate, buttons.
    m_fieldLabel->setGeometry(kInputLeft, 12, kInputWidth, 20);
    m_field->setGeometry(kInputLeft, kInputTop, kInputWidth, 22);
    m_field->hide();
    // The combo waits below the visible part until Initialize brings it up.
    m_combo->setGeometry(kInputLeft, kHeight + 40, kInputWidth, 24);
    m_combo->hide();
    // The rate row sits 32 pixels below the input line, at 70 for the field and 72 for its label.
    // That is where the buttons stand until UpdateRateRow raises the height from 128 to 160.
    m_rateLabel->setGeometry(kInputLeft, kInputTop + kRateRowHeight + 2, 200, 20);
    m_rateLabel->hide();
    m_rateField->setGeometry(kInputLeft + 206, kInputTop + kRateRowHeight, 120, 22);
    m_rateField->hide();
    m_fieldLabel->setBuddy(m_field);
    m_rateLabel->setBuddy(m_rateField);
    setTabOrder(m_field, m_combo);
    setTabOrder(m_combo, m_rateField);
    setTabOrder(m_rateField, m_buttons);
    m_buttons->OkButton()->setDefault(true);
    setFixedSize(kWidth, kHeight);
    PlaceButtons();

    // The filter goes on the combo and on its line edit, since eventFilter watches for focus
    // leaving either one.
    m_combo->installEventFilter(this);
    m_combo->lineEdit()->installEventFilter(this);
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { UpdateRateRow(); });
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
}

BulkWindow::~BulkWindow() = default;

// Anchors the bar 12 pixels from the right edge and 10 from the bottom, so it must run again after
// each change of height.
void BulkWindow::PlaceButtons()
{
    const QSize bar = m_buttons->sizeHint();
    m_buttons->setGeometry(width() - bar.width() - 12, height() - bar.height() - 10, bar.width(), bar.height());
}

void BulkWindow::Initialize()
{
    const ModeTexts texts = textsOf(Type);
    m_fieldLabel->SetText(QString::fromLatin1(texts.label));
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    // Filling the list changes the current row, which would otherwise run UpdateRateRow before the
    // user has chosen anything.
    m_combo->blockSignals(true);
    if (Type == ModeCategory) {
        UIHelpers::PopulateCategoryPopup(m_combo, true);
        // Takes the current account and the viewed account out of the choices. The second is
        // looked up after the first removal because removing a row shifts the ones below it, and
        // skipped when both are the same account.
        const int own = UIHelpers::GetPopupRowFromTag(*m_combo, App::CurrentAccountID);
        if (own >= 0)
            m_combo->removeItem(own);
        if (ViewedAccountID != App::CurrentAccountID) {
            const int viewed = UIHelpers::GetPopupRowFromTag(*m_combo, ViewedAccountID);
            if (viewed >= 0)
                m_combo->removeItem(viewed);
        }
    } else if (Type == ModePayee) {
        UIHelpers::PopulatePayeePopup(m_combo, nullptr);
    } else if (Type == ModeNumber && db) {
        QStringList presets = db->GetNumberItems();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Numbers that differ just in case compare equal, and the stable sort keeps those in the
        // order the database gave.
        std::stable_sort(presets.begin(), presets.end(),
                         [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        for (const QString &preset : presets)
            m_combo->addItem(preset);
    }
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(QString());
    m_combo->blockSignals(false);

    QWidget *input = m_field;
    if (Type == ModeMemo) {
        m_field->show();
    } else {
        // Brings the combo up from below the visible part to the place the memo field would have.
        m_combo->move(kInputLeft, kInputTop);
        m_combo->show();
        input = m_combo;
    }
    m_fieldLabel->setBuddy(input);
    setWindowTitle(QString::fromLatin1(texts.title));
    input->setFocus();
}

// Runs on a change of row, on leaving the combo and on OK, so it must be harmless to repeat.
// Without a result from RateFieldFor the row stays as it is.
void BulkWindow::UpdateRateRow()
{
    if (Type != ModeCategory)
        return;
    const std::optional<EntrySplits::RateField> rate = EntrySplits::RateFieldFor(*m_combo, ViewedAccountID);
    if (!rate)
        return;
    // Nothing to do when the row stays hidden or already belongs to this category. Without this
    // test a rate typed by the user would be overwritten with the suggested one when OK is
    // pressed.
    if (rate->shown == m_rateShown && (!m_rateShown || m_rateFor == m_combo->currentData().toInt()))
        return;
    m_rateShown = rate->shown;
    m_rateLabel->setVisible(m_rateShown);
    m_rateField->setVisible(m_rateShown);
    if (m_rateShown) {
        // With "USD" first and "EUR" second the label reads "Rate (EUR/USD)". Its width varies
        // with the text, so the field is moved to follow it.
        m_rateLabel->SetText(QStringLiteral("Rate (") + rate->second + QLatin1Char('/') + rate->first +
                             QLatin1Char(')'));
        m_rateLabel->adjustSize();
        m_rateField->move(m_rateLabel->x() + m_rateLabel->width() + 8, m_rateField->y());
        m_rateFor = m_combo->currentData().toInt();
        m_rateField->setText(EntryAmounts::RateText(EntrySplits::SuggestedRate(rate->first, rate->second)));
    } else {
        m_rateFor = -1;
    }
    // The new height must be in place before PlaceButtons reads it.
    setFixedSize(kWidth, kHeight + (m_rateShown ? kRateRowHeight : 0));
    PlaceButtons();
}

bool BulkWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_combo || watched == m_combo->lineEdit()) && event->type() == QEvent::FocusOut) {
        // Leaving the combo for its own popup is not leaving it.
        if (!m_combo->hasFocus())
            Combo_LostFocus();
    }
    // The event is passed on, so the combo still handles its own loss of focus.
    return ButtonResultWindow::eventFilter(watched, event);
}

void BulkWindow::Combo_LostFocus()
{
    // Typed text is matched to a row first, as the rate row depends on the combo's current data.
    UIHelpers::EnsureComboSelection(*m_combo);
    UpdateRateRow();
}

void BulkWindow::OkCancelButtonsContainer1_OkAction()
{
    Interaction &ui = Interaction::current();
    // Read before EnsureComboSelection can touch the combo, so the number or new payee is what the
    // user typed, less outer blanks.
    const QString typed = m_combo->currentText().trimmed();
    if (Type == ModeCategory && typed.isEmpty()) {
        ui.message(this, QStringLiteral("Please enter a category."));
        m_combo->setFocus();
        return;
    }
    if (Type == ModePayee && typed.isEmpty()) {
        ui.message(this, QStringLiteral("Please enter a payee."));
        m_combo->setFocus();
        return;
    }
    if (Type == ModeCategory || Type == ModePayee)
        UIHelpers::EnsureComboSelection(*m_combo);
    if (Type == ModeCategory) {
        if (!UIHelpers::ValidateCategoryCombo(*m_combo, true))
            return;
        // The rate row follows the row that the check settled on.
        UpdateRateRow();
        if (m_rateShown && !EntrySplits::ValidateRate(this, *m_rateField))
            return;
    }
    // No row is selected, so the typed payee is new. It is added to the database and then selected
    // as a row tagged with its id, which lets the reading of ID below serve both old and new
    // payees.
    if (Type == ModePayee && m_combo->currentIndex() < 0) {
        const std::shared_ptr<AppDatabase> db = App::MainDatabase;
        if (!db)
            return;
        const int id = db->AddPayeeToDb(typed, true);
        if (id < 0)
            return; // the error has been shown; the dialog stays open
        m_combo->addItem(typed, id);
        m_combo->setCurrentIndex(m_combo->count() - 1);
    }
    // Just the result that belongs to the mode is set; an empty memo or number is accepted.
    if (Type == ModeMemo)
        Text = m_field->text().trimmed();
    else if (Type == ModeNumber)
        Text = typed;
    if (Type == ModeCategory || Type == ModePayee)
        ID = m_combo->currentData().toInt();
    // Zero stands for no rate, both in the other modes and for a category without a rate row.
    Rate = (Type == ModeCategory && m_rateShown) ? EntryAmounts::ReadRate(m_rateField->text().trimmed()) : 0.0;
    ButtonResult = ButtonResultOk;
    close();
}

// Closes without setting ButtonResult or any of the results.
void BulkWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}
