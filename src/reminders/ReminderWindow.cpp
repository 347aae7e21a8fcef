/*
 * The editor for one reminder: it fills its controls from a stored reminder or from a transaction
 * used as a pattern, and writes the result back as a row of Reminders with its lines in Splits.
 * The constructor builds the form and reads the split lines into parallel lists; Event_Open then
 * fills the fields and lets those lines decide category and amount. The split editor and the bill
 * pay dialog work on copies that are taken over when confirmed, so nothing of theirs reaches the
 * data file before recording. Recording validates first, then writes the row, the removed lines
 * and the remaining lines in one transaction. An id of -1 stands for "none" or "not stored yet"
 * throughout.
 */
#include "reminders/ReminderWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "entry/SplitsWindow.h"
#include "entry/TransactionStore.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include "entry/FieldEvents.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The window has a fixed size and its controls are placed by absolute coordinates, so a change
// here also means moving the controls and the footer.
constexpr int kWidth = 674;
constexpr int kHeight = 465;

// Holds the one bill pay dialog function shared by all reminder windows. As a static inside a
// function it exists from the first call on, whichever code asks first, and it is empty until
// SetBillPayDialog fills it.
ReminderWindow::BillPayDialog &billPayDialog()
{
    static ReminderWindow::BillPayDialog registered;
    return registered;
}

// The category text that marks a split reminder. Loading, validating and saving compare the
// combo's text with it, so it is deliberately one constant and not translated in one place and
// literal in another.
const QString &splitText()
{
    static const QString text = QStringLiteral("Split");
    return text;
}

// Goes through Money so that a stored number is shown in the same format as the split totals,
// which are Money already.
QString amountText(double value)
{
    return UIHelpers::FormatAmount(Money::fromDouble(value), true, -1);
}

// Keeps "no amount" apart from zero: an empty field becomes NULL. With 12.5 in the debit field and
// nothing in the credit field, Withdrawal gets 12.5 and Deposit gets NULL, and loading then leaves
// the credit field empty again.
QVariant amountOrNull(const QString &text)
{
    if (text.isEmpty())
        return QVariant();
    return EntryAmounts::ReadAmount(text).toDouble();
}

// A field label on a page, right-aligned to the field it names.
QLabel *rightLabel(QLabel *label, QWidget *page)
{
    label->setParent(page);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Replaces whatever was registered before, for windows already open as well, because the function
// is looked up at each click. Passing an empty function brings back the "not available" message.
void ReminderWindow::SetBillPayDialog(BillPayDialog dialog)
{
    billPayDialog() = std::move(dialog);
}

// Prepares the form without the reminder's own values, which follow in Event_Open. A reminderId of
// -1 means a new reminder; a transactionId other than -1 names the transaction whose split lines
// are copied. The signals are connected before any field is loaded, so loading also drives the
// page switch, the enabling of the repeat controls and the bill pay button.
ReminderWindow::ReminderWindow(int reminderId, int transactionId, bool hideAddMore, QWidget *parent)
    : RecordEditorWindow(parent)
    , mItemId(reminderId)
    , mTransactionId(transactionId)
{
    setWindowTitle(tr("Reminder"));
    setFixedSize(kWidth, kHeight);

    // Controls are created in their keyboard order.
    rightLabel(new ColonLabel(tr("Description")), this)->setGeometry(26, 24, 102, 20);
    DescriptionField = new QLineEdit(this);
    DescriptionField->setGeometry(139, 24, 336, 22);
    TransactionRadio = new QRadioButton(tr("Transaction Reminder"), this);
    TransactionRadio->setGeometry(487, 13, 166, 20);
    TransactionRadio->setChecked(true);
    GeneralRadio = new QRadioButton(tr("General Reminder"), this);
    GeneralRadio->setGeometry(487, 33, 166, 20);
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(TransactionRadio);
    kinds->addButton(GeneralRadio);

    auto *rGroup = new QGroupBox(this);
    rGroup->setGeometry(20, 56, 642, 218);
    RPanel = new QStackedWidget(rGroup);
    RPanel->setGeometry(3, 9, 636, 205);
    auto *transactionPage = new QWidget;
    auto *generalPage = new QWidget;
    RPanel->addWidget(transactionPage);
    RPanel->addWidget(generalPage);
    // Lets the page controls be given in window coordinates. The group at 20, 56 plus the panel's
    // offset of 3, 9 makes the amount to subtract, so the number combo given at 139, 106 lands at
    // 116, 41 on its page. Moving the group or the panel means changing these numbers too.
    const auto at = [](QWidget *w, int left, int top, int width, int height) {
        // The panel stands at 23, 65 in window coordinates.
        w->setGeometry(left - 23, top - 65, width, height);
        return w;
    };
    at(rightLabel(new ColonLabel(tr("Source Account")), transactionPage), 26, 73, 102, 20);
    SourceAccountPopup = new SafePopupMenu(transactionPage);
    at(SourceAccountPopup, 139, 74, 514, 22);
    at(rightLabel(new ColonLabel(tr("Number")), transactionPage), 26, 106, 102, 20);
    NumberCombo = MakeCompletingCombo(transactionPage);
    at(NumberCombo, 139, 106, 514, 22);
    at(rightLabel(new ColonLabel(tr("Payee")), transactionPage), 26, 140, 102, 20);
    PayeeCombo = MakeCompletingCombo(transactionPage);
    at(PayeeCombo, 139, 140, 514, 22);
    at(rightLabel(new ColonLabel(tr("Category")), transactionPage), 26, 172, 102, 20);
    CategoryCombo = new CategoryComboBox(transactionPage);
    at(CategoryCombo, 139, 172, 514, 22);
    at(rightLabel(new QLabel(tr("Debit")), transactionPage), 26, 204, 102, 20);
    DebitField = new AmountField(transactionPage);
    at(DebitField, 139, 204, 188, 22);
    at(rightLabel(new QLabel(tr("Credit")), transactionPage), 335, 204, 61, 20);
    CreditField = new AmountField(transactionPage);
    at(CreditField, 408, 204, 180, 22);
    SplitButton = new QPushButton(tr("&Split"), transactionPage);
    at(SplitButton, 593, 203, 60, 24);
    at(rightLabel(new QLabel(tr("Memo")), transactionPage), 26, 238, 102, 20);
    MemoField = new QLineEdit(transactionPage);
    at(MemoField, 139, 238, 514, 22);

    at(rightLabel(new ColonLabel(tr("Memo")), generalPage), 26, 73, 102, 20);
    MemoField2 = new QPlainTextEdit(generalPage);
    MemoField2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoField2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoField2->setTabChangesFocus(true);
    at(MemoField2, 139, 75, 514, 182);

    auto *groupBox1 = new QGroupBox(this);
    groupBox1->setGeometry(21, 279, 641, 75);
    // The same conversion for the schedule box, whose corner is at 21, 279: the date field given
    // at 36, 315 lands at 15, 36 inside it.
    const auto inBox = [](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(left - 21, top - 279, width, height);
        return w;
    };
    auto *nextLabel = new ColonLabel(tr("Next Date"), groupBox1);
    inBox(nextLabel, 36, 293, 200, 20);
    NextDateField = new CustomDateControl(groupBox1);
    inBox(NextDateField, 36, 315, 200, 24);
    RepeatCheckBox = new ColonCheckBox(tr("Repeat every"), groupBox1);
    inBox(RepeatCheckBox, 249, 293, 180, 20);
    RepeatField = new QLineEdit(QStringLiteral("1"), groupBox1);
    // The validator limits typing to five digits but does not hold back setText, and it accepts an
    // empty field. RepeatField_TextChange therefore enforces the range of 1 to 99999 for both.
    RepeatField->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")),
                                                              RepeatField));
    inBox(RepeatField, 249, 315, 44, 24);
    RepeatUp = new QToolButton(groupBox1);
    RepeatUp->setArrowType(Qt::UpArrow);
    RepeatUp->setFocusPolicy(Qt::NoFocus);
    inBox(RepeatUp, 294, 315, 14, 12);
    RepeatDown = new QToolButton(groupBox1);
    RepeatDown->setArrowType(Qt::DownArrow);
    RepeatDown->setFocusPolicy(Qt::NoFocus);
    inBox(RepeatDown, 294, 327, 14, 12);
    RepeatPopup = new SafePopupMenu(groupBox1);
    inBox(RepeatPopup, 312, 315, 117, 24);
    PopulatePeriodPopup(*RepeatPopup);
    RepeatUntilCheckBox = new ColonCheckBox(tr("Repeat until"), groupBox1);
    inBox(RepeatUntilCheckBox, 441, 293, 179, 20);
    RepeatUntilDateField = new CustomDateControl(groupBox1);
    inBox(RepeatUntilDateField, 441, 315, 212, 24);
    // The schedule controls start disabled to match the unchecked repeat box;
    // RepeatCheckBox_Action enables them.
    for (QWidget *w : std::initializer_list<QWidget *>{RepeatField, RepeatUp, RepeatDown, RepeatPopup,
                                                        RepeatUntilCheckBox, RepeatUntilDateField})
        w->setEnabled(false);

    AutoRecordCheckBox = new QCheckBox(tr("Automatically record reminder"), this);
    AutoRecordCheckBox->setGeometry(23, 368, 273, 20);
    MakeHelpButton(QStringLiteral("Adding%20Reminders.html"))->setFocusPolicy(Qt::NoFocus);
    ConfigureBillPayButton = new QPushButton(tr("Configure Online Bill Pay..."), this);
    ConfigureBillPayButton->setGeometry(54, 417, 210, 24);
    MakeRecordButtons()->RecordButton()->setDefault(true);
    PlaceFooter(QRect(20, 418, 22, 22), kWidth - 12, 413);
    if (hideAddMore)
        RecordButtonsContainer1->AddMoreButton()->hide();

    EntryAmounts::BindPair(DebitField, CreditField, [] { return -1; });
    connect(TransactionRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RPanel->setCurrentIndex(0);
    });
    connect(GeneralRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RPanel->setCurrentIndex(1);
    });
    connect(SourceAccountPopup, &QComboBox::currentIndexChanged, this, [this] { SourceAccountPopup_Change(); });
    connect(SplitButton, &QPushButton::clicked, this, [this] { SplitButton_Action(); });
    EntryFields::OnFocusOut(CategoryCombo, [this] { UIHelpers::EnsureComboSelection(*CategoryCombo); });
    EntryFields::OnFocusOut(PayeeCombo, [this] { PayeeCombo_LostFocus(); });
    // Choosing a row and typing raise different signals, so both lead to the same handler; the
    // category combo below is watched in the same way.
    connect(PayeeCombo, &QComboBox::currentIndexChanged, this, [this] { PayeeCombo_Change(); });
    connect(PayeeCombo, &QComboBox::editTextChanged, this, [this] { PayeeCombo_Change(); });
    connect(CategoryCombo, &QComboBox::currentIndexChanged, this, [this] { m_categorySuggestion.CategoryChanged(); });
    connect(CategoryCombo, &QComboBox::editTextChanged, this, [this] { m_categorySuggestion.CategoryChanged(); });
    connect(ConfigureBillPayButton, &QPushButton::clicked, this, [this] { ConfigureBillPayButton_Action(); });
    connect(RepeatField, &QLineEdit::textChanged, this, [this] { RepeatField_TextChange(); });
    // The arrows do no range check of their own. At 99999 this sets 100000 and at 1 the other
    // arrow sets 0; RepeatField_TextChange puts either back to the nearest limit.
    connect(RepeatUp, &QToolButton::clicked, this,
            [this] { RepeatField->setText(QString::number(RepeatField->text().toLongLong() + 1)); });
    connect(RepeatDown, &QToolButton::clicked, this,
            [this] { RepeatField->setText(QString::number(RepeatField->text().toLongLong() - 1)); });
    connect(RepeatCheckBox, &QCheckBox::toggled, this, [this] { RepeatCheckBox_Action(); });
    connect(RepeatUntilCheckBox, &QCheckBox::toggled, this, [this] { RepeatUntilCheckBox_Action(); });

    // The split lines to start from: the reminder's own, or copies of the
    // transaction's (ids -1, so they become new lines of the reminder).
    if (const std::shared_ptr<AppDatabase> db = App::MainDatabase) {
        // A given transaction takes precedence over the reminder id as the source of the lines.
        const bool fromTransaction = mTransactionId != -1;
        RecordSetPtr rs = db->SqlSelectFailsafe(
            fromTransaction ? QStringLiteral("SELECT * FROM Splits WHERE TransactionID = ? ORDER BY ID")
                            : QStringLiteral("SELECT * FROM Splits WHERE ReminderID = ? ORDER BY ID"),
            {fromTransaction ? mTransactionId : mItemId});
        EventYield yield;
        for (; !rs->eof(); rs->moveNext()) {
            const sqldb::Field withdrawal = rs->field(QStringLiteral("Withdrawal"));
            // The four lists are parallel: the same index in each describes one split line, so an
            // entry must be added to or removed from all of them together.
            mSplitId.append(fromTransaction ? -1 : rs->field(QStringLiteral("ID")).integerValue());
            mSplitCatId.append(rs->field(QStringLiteral("CategoryID")).integerValue());
            // Two unsigned columns become one signed amount, negative for a withdrawal. A
            // Withdrawal of 30 is kept as -30 and a Deposit of 5 as 5, which lets the lines simply
            // be added up. SaveSplitToDB reverses this.
            mSplitAmount.append(withdrawal.isNull() ? Money::fromDouble(rs->field(QStringLiteral("Deposit")).doubleValue())
                                                    : -Money::fromDouble(withdrawal.doubleValue()));
            mSplitMemo.append(rs->field(QStringLiteral("Memo")).stringValue());
            yield();
        }
    }
    PopulateNumberCombo();
}

ReminderWindow::~ReminderWindow()
{
    // The focus watchers hold functions that capture this window. They go before the base class
    // destroys the child controls, when a focus change could otherwise still call into it.
    EntryFields::DropFocusWatchers(this);
}

// The position of a unit is its item data and also the number stored after the comma in Repeat: 0
// days, 1 weeks, 2 months, 3 years. Reordering the list or inserting a unit before another would
// change the meaning of stored rules. Months are preselected.
void ReminderWindow::PopulatePeriodPopup(QComboBox &popup)
{
    const QStringList units = {tr("Day(s)"), tr("Week(s)"), tr("Month(s)"), tr("Year(s)")};
    for (int unit = 0; unit < units.size(); ++unit)
        popup.addItem(units[unit], unit);
    popup.setCurrentIndex(2);
}

// Offers the data file's number items together with two fixed entries, sorted as one list. Without
// an open file just the fixed entries appear.
void ReminderWindow::PopulateNumberCombo()
{
    QStringList items;
    if (App::MainDatabase)
        items = App::MainDatabase->GetNumberItems();
    items << QStringLiteral("Print Check") << TransactionStore::kNextCheckNumber;
    items.sort(Qt::CaseInsensitive);
    NumberCombo->addItems(items);
    // Adding items to an empty combo selects the first one, so the selection and its text are
    // cleared to let a new reminder start without a number.
    NumberCombo->setCurrentIndex(-1);
    NumberCombo->setEditText(QString());
}

// The order matters: the reminder's fields come first, then the split lines replace the category
// and amounts with the marker and their sum. A reminder made from a transaction still counts as an
// addition in the title, since it has no id yet.
void ReminderWindow::Event_Open()
{
    try {
        PopulateReminderFields();
        PopulateSplitFields();
    } catch (const DatabaseException &) {
        // Already shown; the form keeps what was filled before the failure.
    }
    setWindowTitle((mItemId == -1 ? tr("Add ") : tr("Edit ")) + tr("Reminder"));
    DescriptionField->setFocus();
}

// Answers the id behind the text that is actually shown. In an editable combo the current row can
// lag behind the typing: with the row "Rent" current and the text changed to "Ren", the answer is
// -1 and not the id of "Rent". No row and a row without data give -1 as well.
int ReminderWindow::SelectedTag(const QComboBox &combo) const
{
    const int row = combo.currentIndex();
    if (row < 0 || combo.itemText(row) != combo.currentText())
        return -1;
    const QVariant tag = combo.itemData(row);
    return tag.isValid() ? tag.toInt() : -1;
}

// Decides which page is validated and stored. For a stored reminder the radio buttons are disabled
// on loading, so the user cannot change its kind.
bool ReminderWindow::IsTransactionReminder() const
{
    return TransactionRadio->isChecked();
}

// Serves rows of both Reminders and Transactions, which are read here by the same column names.
// The popups must be filled beforehand, because ids are turned into rows of their lists. A NULL
// amount leaves its field untouched.
void ReminderWindow::FillTransactionPage(const sqldb::RecordSet &row)
{
    const auto select = [](QComboBox *combo, const sqldb::Field &id) {
        combo->setCurrentIndex(id.isNull() ? -1 : UIHelpers::GetPopupRowFromTag(*combo, QVariant(id.integerValue())));
        // An id that is NULL or has no row in the list must not leave earlier text standing beside
        // an empty selection.
        if (combo->isEditable() && combo->currentIndex() < 0)
            combo->setEditText(QString());
    };
    select(SourceAccountPopup, row.field(QStringLiteral("AccountID")));
    select(PayeeCombo, row.field(QStringLiteral("PayeeID")));
    select(CategoryCombo, row.field(QStringLiteral("CategoryID")));
    NumberCombo->setEditText(row.field(QStringLiteral("Number")).stringValue());
    const sqldb::Field withdrawal = row.field(QStringLiteral("Withdrawal"));
    const sqldb::Field deposit = row.field(QStringLiteral("Deposit"));
    if (!withdrawal.isNull())
        DebitField->setText(amountText(withdrawal.doubleValue()));
    if (!deposit.isNull())
        CreditField->setText(amountText(deposit.doubleValue()));
    MemoField->setText(row.field(QStringLiteral("Memo")).stringValue());
}

// Fills the form for one of three starts: an empty new reminder, a new one patterned on a
// transaction, or a stored one. The lists and the default account are set up first for all three;
// the early returns separate the cases.
void ReminderWindow::PopulateReminderFields()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // The stored payee comes with its stored category, not a suggestion.
    const PayeeCategorySuggestion::Quiet quiet(m_categorySuggestion);
    UIHelpers::PopulatePayeePopup(PayeeCombo, nullptr);
    UIHelpers::PopulateCategoryPopup(CategoryCombo, true, nullptr, true);
    UIHelpers::PopulateAccountPopup(SourceAccountPopup, nullptr);
    for (QComboBox *combo : std::initializer_list<QComboBox *>{PayeeCombo, CategoryCombo}) {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    // Going through -1 makes the selection that follows a real change even when it is row 0, so
    // SourceAccountPopup_Change runs and sets the bill pay button for that account.
    SourceAccountPopup->setCurrentIndex(-1);
    // Proposes the account of the last new transaction reminder, or the first account when none is
    // remembered. A loaded transaction or transaction reminder replaces it in FillTransactionPage.
    SourceAccountPopup->setCurrentIndex(App::LastReminderAccountID == -1
                                            ? (SourceAccountPopup->count() > 0 ? 0 : -1)
                                            : UIHelpers::GetPopupRowFromTag(*SourceAccountPopup,
                                                                            QVariant(App::LastReminderAccountID)));

    if (mItemId == -1) {
        if (mTransactionId == -1)
            return;
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"),
                                                {mTransactionId});
        if (rs->eof())
            return;
        // The transaction's own date becomes the next date. The description is not filled, as a
        // transaction supplies none here, and must be entered before recording.
        NextDateField->SetDateValue(rs->field(QStringLiteral("TransactionDate")).dateValue());
        FillTransactionPage(*rs);
        return;
    }

    TransactionRadio->setEnabled(false);
    GeneralRadio->setEnabled(false);
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Reminders WHERE ID = ?"), {mItemId});
    if (rs->eof())
        return;
    // The online payment details have no controls on the form. They are held in members so that
    // recording writes them back unchanged unless the bill pay dialog altered them.
    mOfxPayeeListId = rs->field(QStringLiteral("OfxPayeeListId")).stringValue();
    mOfxPayeeAccountNumber = rs->field(QStringLiteral("OfxPayeeAccountNumber")).stringValue();
    mOfxPaymentMemo = rs->field(QStringLiteral("OfxPaymentMemo")).stringValue();
    NextDateField->SetDateValue(rs->field(QStringLiteral("ReminderDate")).dateValue());
    DescriptionField->setText(rs->field(QStringLiteral("Description")).stringValue());
    AutoRecordCheckBox->setChecked(rs->field(QStringLiteral("AutoRecord")).booleanValue());
    if (!rs->field(QStringLiteral("TransactionReminder")).booleanValue()) {
        // Setting the button from code works although it is disabled, and its toggled signal
        // brings the general page to the front.
        GeneralRadio->setChecked(true);
        MemoField2->setPlainText(rs->field(QStringLiteral("Memo")).stringValue());
    } else {
        FillTransactionPage(*rs);
    }
    const sqldb::Field repeat = rs->field(QStringLiteral("Repeat"));
    if (!repeat.isNull()) {
        // Checking the box first enables the controls below it. The rule is a count and a unit
        // number: "2,1" gives 2 in the field and the weeks row. A missing unit reads as 0, days,
        // and a missing count is turned into 1 by RepeatField_TextChange.
        RepeatCheckBox->setChecked(true);
        const QStringList parts = repeat.stringValue().split(QLatin1Char(','));
        RepeatField->setText(parts.value(0).trimmed());
        RepeatPopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*RepeatPopup, QVariant(parts.value(1).trimmed().toInt())));
        const sqldb::Field end = rs->field(QStringLiteral("EndDate"));
        if (!end.isNull() && end.dateValue().isValid()) {
            RepeatUntilCheckBox->setChecked(true);
            RepeatUntilDateField->SetDateValue(end.dateValue());
        }
    }
}

// Brings category and amount in line with the split lines, after loading and after each confirmed
// edit of them. With lines present the three controls are locked, because their content is derived
// from the lines.
void ReminderWindow::PopulateSplitFields()
{
    Money total;
    for (const Money amount : std::as_const(mSplitAmount))
        total += amount;
    if (mSplitId.isEmpty()) {
        // The marker without any lines means that the last line was just removed: the controls are
        // unlocked and the category must be chosen anew, while the amount stays. An ordinary
        // reminder without lines is left alone.
        if (CategoryCombo->currentText() == splitText()) {
            for (QWidget *w : std::initializer_list<QWidget *>{DebitField, CreditField, CategoryCombo})
                w->setEnabled(true);
            CategoryCombo->setCurrentIndex(-1);
            CategoryCombo->setEditText(QString());
        }
        return;
    }
    for (QWidget *w : std::initializer_list<QWidget *>{DebitField, CreditField, CategoryCombo})
        w->setEnabled(false);
    CategoryCombo->setCurrentIndex(-1);
    CategoryCombo->setEditText(splitText());
    // The sign chooses the side. Lines of -30 and 5 total -25 and show 25 as a debit; a total of
    // zero goes to the debit side too. The other field is cleared so that one side alone carries
    // the amount.
    if (total > Money()) {
        CreditField->setText(UIHelpers::FormatAmount(total, true, -1));
        DebitField->clear();
    } else {
        DebitField->setText(UIHelpers::FormatAmount(-total, true, -1));
        CreditField->clear();
    }
}

// Enables the bill pay button when the chosen account has a bill pay address stored. It runs for
// selections made by loading as well as by the user; without a selection or an open file the
// button stays as it is.
void ReminderWindow::SourceAccountPopup_Change()
{
    if (SourceAccountPopup->currentIndex() < 0 || !App::MainDatabase)
        return;
    try {
        RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
            QStringLiteral("SELECT OfxBillPayUrl FROM Accounts WHERE ID = ?"), {SelectedTag(*SourceAccountPopup)});
        ConfigureBillPayButton->setEnabled(!rs->eof()
                                           && !rs->field(QStringLiteral("OfxBillPayUrl")).stringValue().isEmpty());
    } catch (const DatabaseException &) {
        // Already shown; the button keeps its state.
    }
}

void ReminderWindow::TakeSplitLines(const QList<int> &ids, const QList<int> &categoryIds, const QList<Money> &amounts,
                                    const QList<QString> &memos, const QList<int> &deleted)
{
    mSplitId = ids;
    mSplitCatId = categoryIds;
    mSplitAmount = amounts;
    mSplitMemo = memos;
    // Removed ids are added to the earlier ones, not put in their place, since the split editor
    // can be opened several times before recording. The rows themselves are deleted when the
    // reminder is recorded.
    m_DeletedItemIDs.append(deleted);
    PopulateSplitFields();
}

void ReminderWindow::SplitButton_Action()
{
    const int account = SelectedTag(*SourceAccountPopup);
    if (account == -1) {
        Interaction::current().message(this, tr("Please choose a source account for the reminder first."));
        return;
    }
    // Credit minus debit gives the sign the split lines use, so a debit of 40 is passed on as -40.
    const Money total = EntryAmounts::ReadAmount(CreditField->text()) - EntryAmounts::ReadAmount(DebitField->text());
    // The editor gets pointers to these copies and may change them while it is open. Leaving it
    // with anything but OK drops them, and the window's own lists are unchanged.
    QList<int> ids = mSplitId;
    QList<int> categories = mSplitCatId;
    QList<Money> amounts = mSplitAmount;
    QList<QString> memos = mSplitMemo;
    SplitsWindow editor(account, total, &ids, &categories, &amounts, nullptr, &memos, true);
    if (UIHelpers::OpenWindow(&editor, true, true, nullptr) != ButtonResultOk)
        return;
    TakeSplitLines(ids, categories, amounts, memos, editor.DeletedItemIDs);
}

// Matches the typed text to a payee first, then reports the payee once more, so that the
// suggestion also sees the final state when the matching raised no signal.
void ReminderWindow::PayeeCombo_LostFocus()
{
    UIHelpers::EnsureComboSelection(*PayeeCombo);
    PayeeCombo_Change();
}

// Runs from signals, where an exception must not escape into Qt's event handling, so a database
// failure ends here.
void ReminderWindow::PayeeCombo_Change()
{
    try {
        m_categorySuggestion.PayeeChanged(*PayeeCombo, *CategoryCombo);
    } catch (const DatabaseException &) {
        // Already shown; the category stays as it was.
    }
}

void ReminderWindow::ConfigureBillPayButton_Action()
{
    if (!billPayDialog()) {
        Interaction::current().message(this, tr("Online bill pay is not available in this version."),
                                       tr("The reminder keeps the online payment details it already has."));
        return;
    }
    // The dialog edits copies, so cancelling it leaves all three details as they were.
    QString listId = mOfxPayeeListId;
    QString accountNumber = mOfxPayeeAccountNumber;
    QString memo = mOfxPaymentMemo;
    if (!billPayDialog()(this, SelectedTag(*SourceAccountPopup), listId, accountNumber, memo))
        return;
    mOfxPayeeListId = listId;
    mOfxPayeeAccountNumber = accountNumber;
    mOfxPaymentMemo = memo;
}

// Each correction sets the text and thereby calls this method again; the second call finds a value
// in range and stops. Emptying the field counts as no number and yields 1.
void ReminderWindow::RepeatField_TextChange()
{
    bool ok = false;
    const qlonglong value = RepeatField->text().toLongLong(&ok);
    if (!ok || value < 1)
        RepeatField->setText(QStringLiteral("1"));
    else if (value > 99999)
        RepeatField->setText(QStringLiteral("99999"));
}

void ReminderWindow::RepeatCheckBox_Action()
{
    const bool on = RepeatCheckBox->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{RepeatField, RepeatUp, RepeatDown, RepeatPopup,
                                                        RepeatUntilCheckBox})
        w->setEnabled(on);
    // The end date needs both boxes checked, so switching the repetition back on restores it only
    // if its own box is still checked.
    RepeatUntilDateField->setEnabled(on && RepeatUntilCheckBox->isChecked());
}

// Does not ask for the repeat box: this box is disabled while that one is off, and loading checks
// the repeat box first.
void ReminderWindow::RepeatUntilCheckBox_Action()
{
    RepeatUntilDateField->setEnabled(RepeatUntilCheckBox->isChecked());
}

// Answers false as soon as one check fails, with the focus set to the field where the message
// comes from here. It needs an open data file, which the caller ensures. It is more than a test:
// it settles the combos on their rows and can add a new payee, so that FillReminderColumns finds
// the ids.
bool ReminderWindow::ValidateReminderInput()
{
    AppDatabase &db = *App::MainDatabase;
    const auto refuse = [this](const QString &text, QWidget *focus) {
        Interaction::current().message(this, text);
        focus->setFocus();
        return false;
    };
    const QString description = DescriptionField->text().trimmed();
    if (description.isEmpty())
        return refuse(tr("Please enter a description for the reminder."), DescriptionField);
    {
        // Descriptions are compared without regard to case. A stored reminder leaves itself out by
        // its id, so it can be recorded under its old name; a new one passes -1. The surrounding
        // braces release the record set before anything is written.
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID FROM Reminders WHERE UPPER(Description) = UPPER(?) AND ID <> ? LIMIT 1"),
            {description, mItemId});
        if (!rs->eof())
            return refuse(tr("The reminder description you have entered is already being used by another reminder. "
                             "Please enter a different reminder description."),
                          DescriptionField);
    }
    // An end date equal to the next date is accepted and allows that single occurrence. The check
    // stands before the split by kind, so it holds for general reminders too.
    if (RepeatUntilCheckBox->isChecked() && RepeatUntilDateField->DateValue() < NextDateField->DateValue())
        return refuse(tr("The end date must be on or after the start date. Please change the end date."),
                      RepeatUntilDateField->Date_Control1());
    if (!IsTransactionReminder())
        return true;

    if (SelectedTag(*SourceAccountPopup) == -1)
        return refuse(tr("Please choose a source account."), SourceAccountPopup);
    const QString payee = PayeeCombo->currentText().trimmed();
    if (payee.isEmpty())
        return refuse(tr("Please enter a payee."), PayeeCombo);
    // The record takes the category shown: the payee's selection made here
    // suggests none.
    const PayeeCategorySuggestion::Quiet quiet(m_categorySuggestion);
    UIHelpers::EnsureComboSelection(*PayeeCombo);
    if (SelectedTag(*PayeeCombo) == -1) {
        // A payee that matches no row is added, and its new id goes into the combo as a selected
        // row, because the saving code takes the payee from there. An answer of -1 ends the
        // recording without a further message here.
        const int id = db.AddPayeeToDb(payee, true);
        if (id == -1)
            return false;
        PayeeCombo->addItem(payee, id);
        PayeeCombo->setCurrentIndex(PayeeCombo->count() - 1);
    }
    const QString category = CategoryCombo->currentText().trimmed();
    if (category.isEmpty())
        return refuse(tr("Please enter a category."), CategoryCombo);
    // The marker is not a category, so the lookup is skipped for split reminders; their categories
    // are in the lines.
    if (category != splitText()) {
        UIHelpers::EnsureComboSelection(*CategoryCombo);
        if (!UIHelpers::ValidateCategoryCombo(*CategoryCombo, true))
            return false;
        // The category list also offers accounts, for transfers, under the same ids as the source
        // popup. Equal ids would be a transfer from an account to itself.
        if (SelectedTag(*CategoryCombo) == SelectedTag(*SourceAccountPopup))
            return refuse(tr("The category cannot be the same as the source account. Please choose another "
                             "category."),
                          CategoryCombo);
    }
    // Tests for empty text, not for zero. A split reminder passes through the sum
    // PopulateSplitFields put into one of the fields.
    if (DebitField->text().isEmpty() && CreditField->text().isEmpty())
        return refuse(tr("Please enter the transaction's amount."), DebitField);
    return true;
}

// Collects the columns for both the insert and the update. Values that are absent are set as NULL
// rather than left out, so that the update clears them in the row.
void ReminderWindow::FillReminderColumns(sqldb::DatabaseRecord &record, bool isNew)
{
    record.setText(QStringLiteral("OfxPayeeListId"), mOfxPayeeListId);
    record.setText(QStringLiteral("OfxPayeeAccountNumber"), mOfxPayeeAccountNumber);
    record.setText(QStringLiteral("OfxPaymentMemo"), mOfxPaymentMemo);
    record.setText(QStringLiteral("Description"), DataHelpers::MakeTextDbFriendly(DescriptionField->text().trimmed()));
    record.setDate(QStringLiteral("ReminderDate"), NextDateField->DateValue());
    record.setBoolean(QStringLiteral("AutoRecord"), AutoRecordCheckBox->isChecked());
    // The kind is written once, on insertion; an update leaves the stored kind alone.
    if (isNew)
        record.setBoolean(QStringLiteral("TransactionReminder"), IsTransactionReminder());
    if (IsTransactionReminder()) {
        const int account = SelectedTag(*SourceAccountPopup);
        record.setInteger(QStringLiteral("AccountID"), account);
        // Editing an old reminder does not change the account proposed for the next new one.
        if (isNew)
            App::LastReminderAccountID = account;
        const int payee = SelectedTag(*PayeeCombo);
        record.setColumn(QStringLiteral("PayeeID"), payee == -1 ? QVariant() : QVariant(payee));
        record.setText(QStringLiteral("Number"), DataHelpers::MakeTextDbFriendly(NumberCombo->currentText().trimmed()));
        const int category = SelectedTag(*CategoryCombo);
        // A split reminder stores no category of its own. On loading, PopulateSplitFields finds
        // its lines and shows the marker again.
        record.setColumn(QStringLiteral("CategoryID"),
                         CategoryCombo->currentText() == splitText() || category == -1 ? QVariant()
                                                                                      : QVariant(category));
        record.setColumn(QStringLiteral("Withdrawal"), amountOrNull(DebitField->text()));
        record.setColumn(QStringLiteral("Deposit"), amountOrNull(CreditField->text()));
        record.setText(QStringLiteral("Memo"), DataHelpers::MakeTextDbFriendly(MemoField->text().trimmed()));
    } else {
        record.setText(QStringLiteral("Memo"), DataHelpers::MakeTextDbFriendly(MemoField2->toPlainText().trimmed()));
    }
    // Writes the form PopulateReminderFields reads: 2 with the weeks row becomes "2,1". NULL means
    // that the reminder does not repeat, and AdvanceReminder then deletes it once its occurrence
    // is done.
    record.setColumn(QStringLiteral("Repeat"),
                     RepeatCheckBox->isChecked()
                         ? QVariant(RepeatField->text() + QLatin1Char(',') + QString::number(SelectedTag(*RepeatPopup)))
                         : QVariant());
    record.setColumn(QStringLiteral("EndDate"),
                     RepeatUntilCheckBox->isChecked() ? QVariant(RepeatUntilDateField->DateValue()) : QVariant());
}

// Turns a signed amount back into two columns: -30 is stored as Withdrawal 30 with Deposit NULL, 5
// as Deposit 5 with Withdrawal NULL, and zero as a withdrawal. Runs inside the caller's
// transaction.
void ReminderWindow::SaveSplitToDB(int categoryId, Money amount, const QString &memo, int splitId)
{
    AppDatabase &db = *App::MainDatabase;
    const QVariant withdrawal = amount > Money() ? QVariant() : QVariant((-amount).toDouble());
    const QVariant deposit = amount > Money() ? QVariant(amount.toDouble()) : QVariant();
    if (splitId == -1) {
        sqldb::DatabaseRecord record;
        // For a new reminder the id comes from m_NewItemID, so its row must be inserted before any
        // line is saved.
        record.setInteger(QStringLiteral("ReminderID"), mItemId == -1 ? m_NewItemID : mItemId);
        record.setInteger(QStringLiteral("CategoryID"), categoryId);
        record.setColumn(QStringLiteral("Withdrawal"), withdrawal);
        record.setColumn(QStringLiteral("Deposit"), deposit);
        record.setText(QStringLiteral("Memo"), DataHelpers::MakeTextDbFriendly(memo));
        db.InsertRecordFailsafe(QStringLiteral("Splits"), record, false);
        return;
    }
    db.SqlExecuteFailsafe(
        QStringLiteral("UPDATE Splits SET CategoryID = ?, Withdrawal = ?, Deposit = ?, Memo = ? WHERE ID = ?"),
        {categoryId, withdrawal, deposit, DataHelpers::MakeTextDbFriendly(memo), splitId}, false);
}

// Validation comes before the transaction, so no transaction is open while messages are shown. A
// failure while writing rolls everything back and leaves the window open with its input; mItemId
// is still -1 for a new reminder, so another attempt inserts it again.
void ReminderWindow::RecordButtonsContainer1_RecordAction()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    try {
        if (!ValidateReminderInput())
            return;
    } catch (const DatabaseException &) {
        return; // shown by the wrapper; nothing written
    }
    try {
        db->BeginTransactionFailsafe();
        const bool isNew = mItemId == -1;
        sqldb::DatabaseRecord record;
        FillReminderColumns(record, isNew);
        if (isNew) {
            db->InsertRecordFailsafe(QStringLiteral("Reminders"), record, false);
            // Must be read directly after the insert, since saving split lines inserts rows of its
            // own and would change the last row id.
            m_NewItemID = static_cast<int>(db->LastRowId());
        } else {
            // Every column the editor owns is written, NULLs included, so a
            // value cleared in the form is cleared in the file.
            QStringList sets;
            sqldb::Params values;
            // Names and values are collected in the same pass, so the placeholders match their
            // values; the id comes last, for the WHERE clause.
            for (const auto &[column, value] : record.columns()) {
                sets << column + QStringLiteral(" = ?");
                values << value;
            }
            values << mItemId;
            db->SqlExecuteFailsafe(QStringLiteral("UPDATE Reminders SET ") + sets.join(QStringLiteral(", "))
                                       + QStringLiteral(" WHERE ID = ?"),
                                   values, false);
        }
        if (IsTransactionReminder()) {
            EventYield yield;
            for (const int splitId : std::as_const(m_DeletedItemIDs)) {
                // Lines removed before they were ever stored have no row to delete.
                if (splitId == -1)
                    continue;
                db->SqlExecuteFailsafe(QStringLiteral("DELETE FROM Splits WHERE ID = ?"), {splitId}, false);
                yield();
            }
            for (qsizetype i = 0; i < mSplitId.size(); ++i) {
                SaveSplitToDB(mSplitCatId.value(i), mSplitAmount.value(i), mSplitMemo.value(i), mSplitId.value(i));
                yield();
            }
            // Remembers the category for this payee as a later suggestion. A split has no single
            // category to remember.
            if (CategoryCombo->currentText() != splitText()) {
                const int payee = SelectedTag(*PayeeCombo);
                const int category = SelectedTag(*CategoryCombo);
                if (payee != -1 && category != -1)
                    db->SaveLastPayeeCategoryToDb(payee, category);
            }
        }
        db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        db->RollbackAfterFailure();
        return;
    }
    // Set after the commit, so that whoever opened the window learns of success only when the data
    // is in the file.
    ButtonResult = ButtonResultOk;
    close();
}
