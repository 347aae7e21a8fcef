/*
 * Lets the user enter or change one payee and sends it to the institution while the dialog is
 * still open. The constructor keeps the given values and builds the controls, and Event_Open
 * copies the values into them. OK checks the entries, gathers them in mPayee and runs the add or
 * change under a BusyGuard, with m_busy set so that neither a second OK nor a close gets in
 * between. Only an accepted request closes the dialog with ButtonResultOk; otherwise the fields
 * keep what was typed and ListMayHaveChanged tells the opener whether to load the list again.
 */
#include "online/billpay/OnlineBillPayPayeeWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "online/billpay/BillPay.h"
#include "online/billpay/BillPayBusy.h"
#include "online/billpay/BillPayCountries.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QValidator>

namespace {

constexpr int kWidth = 635;
constexpr int kHeight = 394;
constexpr int kFieldLeft = 180;

// Letters typed into the state field come out as capitals.
class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // The text is changed in place, so "ca" becomes "CA". Every input is answered as
        // acceptable, so no key is refused here.
        input = input.toUpper();
        return Acceptable;
    }
};

QLabel *fieldLabel(QLabel *label, QWidget *parent, int top)
{
    // The label arrives without a parent, and the window owns it from here on. It ends at 10 + 162
    // = 172, which leaves 8 pixels before the fields at 180.
    label->setParent(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(10, top, kFieldLeft - 18, 22);
    return label;
}

QLineEdit *field(QWidget *parent, int left, int top, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setGeometry(left, top, width, 22);
    return edit;
}

} // namespace

OnlineBillPayPayeeWindow::OnlineBillPayPayeeWindow(int accountId, const QString &payeeListId, const QString &name,
                                                   const QString &address1, const QString &address2,
                                                   const QString &address3, const QString &city,
                                                   const QString &state, const QString &postalCode,
                                                   const QString &country, const QString &phone, QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint),
      PayeeListId(payeeListId), mAccountDbId(accountId),
      mPayee{name, address1, address2, address3, city, state, postalCode, country, phone}
{
    CreateControls();
}

OnlineBillPayPayeeWindow::~OnlineBillPayPayeeWindow() = default;

void OnlineBillPayPayeeWindow::CreateControls()
{
    setWindowTitle(tr("Online Bill Pay Payee"));
    setFixedSize(kWidth, kHeight);
    const int wide = kWidth - kFieldLeft - 20;
    // Created in keyboard order.
    fieldLabel(new ColonLabel(tr("Payee Name")), this, 20);
    NameField = field(this, kFieldLeft, 20, wide);
    fieldLabel(new ColonLabel(tr("Payee Address")), this, 54);
    Address1Field = field(this, kFieldLeft, 54, wide);
    Address2Field = field(this, kFieldLeft, 82, wide);
    Address3Field = field(this, kFieldLeft, 110, wide);
    fieldLabel(new ColonLabel(tr("Payee City")), this, 144);
    CityField = field(this, kFieldLeft, 144, 260);
    fieldLabel(new ColonLabel(tr("Payee State")), this, 178);
    StateField = field(this, kFieldLeft, 178, 60);
    StateField->setValidator(new UpperCaseValidator(StateField));
    auto *postalLabel = new QLabel(tr("Postal Code"), this);
    postalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    postalLabel->setGeometry(kFieldLeft + 70, 178, 100, 22);
    PostalcodeField = field(this, kFieldLeft + 180, 178, 120);
    fieldLabel(new ColonLabel(tr("Payee Country")), this, 212);
    CountryPopup = new SafePopupMenu(this);
    CountryPopup->setGeometry(kFieldLeft, 212, 320, 22);
    // Holds the code of each country at the same row as its name in CountryPopup. Both lists must
    // be filled in the same loop and never sorted on their own, or a payee would be sent with
    // another country's code.
    CodesPopup = new SafePopupMenu(this);
    CodesPopup->hide();
    for (int row = 0; row < OfxImport::BillPayCountryCount(); ++row) {
        CountryPopup->AddRow(OfxImport::BillPayCountryName(row));
        CodesPopup->AddRow(OfxImport::BillPayCountryCode(row));
    }
    // Both lists are set by hand because the change signal is connected only further down, so
    // CountryPopup_Change does not run yet. Row 0, the United States, is thus the country of a
    // payee that comes without one.
    CountryPopup->setCurrentIndex(0);
    CodesPopup->setCurrentIndex(0);
    fieldLabel(new ColonLabel(tr("Payee Phone Number")), this, 246);
    PhoneField = field(this, kFieldLeft, 246, 200);
    NoteLabel1 = new NoteLabel(tr("State must be entered with the 2-letter abbreviation"), this);
    NoteLabel1->setGeometry(20, 290, kWidth - 40, 20);

    HelpButton = new ::HelpButton(this);
    HelpButton->setToolTip(tr("Help"));
    HelpButton->setFocusPolicy(Qt::NoFocus);
    HelpButton->setHelpTopic(QStringLiteral("Bill%20Pay.html"));
    HelpButton->setGeometry(20, kHeight - 42, 22, 22);
    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    const QSize bar = OkCancelButtonsContainer1->sizeHint();
    OkCancelButtonsContainer1->setGeometry(kWidth - 20 - bar.width(), kHeight - 20 - bar.height(), bar.width(),
                                           bar.height());
    OkCancelButtonsContainer1->OkButton()->setDefault(true);
    ProgressWheel1 = BillPayUi::NewProgressWheel(this);
    // The wheel is 16 pixels wide and high: 26 to the left leaves a gap of 10 before the buttons,
    // and the 8 centres it on their height.
    ProgressWheel1->move(OkCancelButtonsContainer1->x() - 26, kHeight - 20 - bar.height() / 2 - 8);

    connect(CountryPopup, &QComboBox::currentIndexChanged, this, [this] { CountryPopup_Change(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
}

void OnlineBillPayPayeeWindow::Event_Open()
{
    // The word goes in front of the title set by CreateControls, so running this twice on one
    // window would put it there twice.
    setWindowTitle((PayeeListId.isEmpty() ? QStringLiteral("Add ") : QStringLiteral("Edit ")) + windowTitle());
    NameField->setText(mPayee.name);
    Address1Field->setText(mPayee.address1);
    Address2Field->setText(mPayee.address2);
    Address3Field->setText(mPayee.address3);
    CityField->setText(mPayee.city);
    StateField->setText(mPayee.state);
    PostalcodeField->setText(mPayee.postalCode);
    // An empty country leaves row 0 chosen. A code the table does not hold gives row -1, which
    // clears both lists through CountryPopup_Change, and OK then stops at the country until the
    // user picks one.
    if (!mPayee.country.isEmpty())
        CountryPopup->setCurrentIndex(OfxImport::BillPayCountryRowOfCode(mPayee.country));
    PhoneField->setText(mPayee.phone);
    NameField->setFocus();
}

void OnlineBillPayPayeeWindow::CountryPopup_Change()
{
    CodesPopup->setCurrentIndex(CountryPopup->currentIndex());
}

void OnlineBillPayPayeeWindow::OkCancelButtonsContainer1_OkAction()
{
    // The guard below lets events run, so this handler could be entered again before the answer is
    // there.
    if (m_busy)
        return;
    const struct
    {
        QWidget *control;
        bool missing;
    } required[] = {{NameField, NameField->text().trimmed().isEmpty()},
                    {Address1Field, Address1Field->text().isEmpty()},
                    {CityField, CityField->text().isEmpty()},
                    {StateField, StateField->text().isEmpty()},
                    {PostalcodeField, PostalcodeField->text().isEmpty()},
                    {CountryPopup, CountryPopup->currentIndex() < 0},
                    {PhoneField, PhoneField->text().isEmpty()}};
    for (const auto &check : required) {
        if (check.missing) {
            Interaction::current().beep();
            check.control->setFocus();
            return;
        }
    }
    mPayee.name = NameField->text().trimmed();
    mPayee.address1 = Address1Field->text().trimmed();
    mPayee.address2 = Address2Field->text().trimmed();
    mPayee.address3 = Address3Field->text().trimmed();
    mPayee.city = CityField->text().trimmed();
    mPayee.state = StateField->text().trimmed();
    mPayee.postalCode = PostalcodeField->text().trimmed();
    mPayee.country = CodesPopup->currentText();
    mPayee.phone = PhoneField->text().trimmed();
    // A shared pointer of its own keeps the database alive until the request is over, even if
    // App::MainDatabase is replaced meanwhile.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;

    bool accepted = false;
    m_busy = true;
    try {
        // Lives only inside the try block, so the window is enabled again and the progress window
        // gone before the dialog closes or shows a message, also after an exception.
        BillPayUi::BusyGuard busy(this, ProgressWheel1);
        if (PayeeListId.isEmpty()) {
            const QString listId = OfxImport::AddOfxPayee(*db, mAccountDbId, mPayee);
            // Only "-1" means not added. An empty list id is still a success, so it must not be
            // tested for here.
            if (listId != QStringLiteral("-1")) {
                PayeeListId = listId;
                accepted = true;
            }
        } else {
            accepted = OfxImport::ModifyOfxPayee(*db, mAccountDbId, PayeeListId, mPayee);
        }
    } catch (const DatabaseException &) {
        // Already shown; the dialog stays open with the entries.
    }
    // Has to come before close(), because closeEvent turns down a close while this is set.
    m_busy = false;
    if (accepted) {
        ButtonResult = ButtonResultOk;
        close();
        return;
    }
    // Only ever set here and not cleared: when a first try loses its answer and a second is
    // clearly refused, the opener still has to load the list again.
    if (OfxImport::LastRequestMayHaveArrived())
        ListMayHaveChanged = true;
    // The other failures have shown their own message by now. A cancel has not, and it needs a
    // warning only when the payee may have got through, since sending it again could then add it
    // twice.
    if (OfxImport::LastRequestCanceled() && OfxImport::LastRequestMayHaveArrived())
        Interaction::current().message(
            this, tr("The request was cancelled."),
            tr("It may have reached your financial institution. Please look at the list of payees before you send "
               "it again."));
}

void OnlineBillPayPayeeWindow::OkCancelButtonsContainer1_CancelAction()
{
    // Passes through closeEvent and leaves ButtonResult alone, so the opener does not see
    // ButtonResultOk.
    close();
}

void OnlineBillPayPayeeWindow::closeEvent(QCloseEvent *event)
{
    // Not while the institution is being asked: the answer belongs to this dialog.
    if (m_busy) {
        event->ignore();
        return;
    }
    ButtonResultWindow::closeEvent(event);
}
