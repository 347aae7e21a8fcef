/*
 * Shows the dialog that sets up online downloads for one account and fills the settings it
 * inherits as the steps succeed. The constructors build the controls, make one attempt to fetch
 * the institution list and then lay any stored settings over the result. OK either clears the
 * settings, when the account is switched off, or runs SetUp, which checks the input locally before
 * it sends a request. The server's profile answer then decides whether a password change comes
 * next and whether the account is picked from a list or typed. A step that fails leaves the window
 * open, so the caller reads the settings only when ButtonResult is ButtonResultOk.
 */
#include "online/directconnect/OfxSetupWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "online/DirectConnect.h"
#include "online/FinancialInstitutions.h"
#include "online/InstitutionRequests.h"
#include "online/OfxPassword.h"
#include "online/OnlineProgress.h"
#include "online/directconnect/OfxPasswordWindow.h"
#include "online/directconnect/OfxSetupDialogs.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QUrl>

namespace {

constexpr int kWidth = 517;
constexpr int kHeight = 450;
constexpr int kLabelLeft = 20;
constexpr int kLabelWidth = 215;
constexpr int kFieldLeft = 245;
constexpr int kFieldWidth = 250;
constexpr int kRowHeight = 24;

// The two account types with special handling; every other value of mAccountType takes the bank
// path, with the bank address and a routing number.
constexpr int kCreditCardType = 1;
constexpr int kInvestmentType = 6;

QString setupRequestText()
{
    return QStringLiteral("Connecting to your financial institution...");
}

// Needs a strictly valid address, a host and the https scheme in any letter case, so an address
// with the right scheme but no host fails. Only the copy being checked is trimmed; the caller's
// string keeps its spaces.
bool isHttps(const QString &url)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    return address.isValid() && !address.host().isEmpty()
           && address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

QString insecureUrlMessage(const QString &url)
{
    return QStringLiteral("The address of your financial institution's OFX server must begin with \"https://\"; "
                          "your password is sent only over an encrypted connection.\n\n")
           + url;
}

} // namespace

// Construction can block, because FillInstitutions waits for the list download. BuildControls has
// to come first, since every later step works on the widgets it creates.
OfxSetupWindow::OfxSetupWindow(int accountType, const QString &user, const QString &password, QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , mAccountType(accountType)
{
    User = user;
    Password = password;
    setWindowTitle(QStringLiteral("Direct Connect Setup"));
    setFixedSize(kWidth, kHeight);
    BuildControls();
    // The open step: the fields from what the editor handed in, and the list.
    EnableCheck->setChecked(true);
    // With no institutions loaded yet, this leaves the combo disabled; FillInstitutions enables it
    // again once it has rows.
    EnableCheck_Action();
    UserField->setText(User);
    PasswordField->setText(Password);
    FillInstitutions();
    UserField->setFocus();
}

// Delegates first, because ShowStoredInstitution searches the rows that FillInstitutions has
// added. Of the stored values only the user, password and last date go into the result fields
// here; the institution goes into the controls and reaches the results through SetUp.
OfxSetupWindow::OfxSetupWindow(int accountType, const DirectConnectSettings &stored, QWidget *parent)
    : OfxSetupWindow(accountType, stored.User, stored.Password, parent)
{
    ShowStoredInstitution(stored);
    // The next download starts where the last one ended, so that what was
    // archived or deleted since is not brought back; an account that never
    // downloaded keeps the field's default.
    m_storedLastDate = stored.LastDate;
    LastDate = stored.LastDate;
    if (m_storedLastDate.isValid())
        DownloadStartDate->SetDateValue(m_storedLastDate.date());
}

OfxSetupWindow::~OfxSetupWindow() = default;

// Selects the stored institution in the list when both its organization and its id match, and
// otherwise puts the stored details into the typed fields.
void OfxSetupWindow::ShowStoredInstitution(const DirectConnectSettings &stored)
{
    // With neither value stored there is nothing to look up, so the controls stay as
    // FillInstitutions left them.
    if (stored.FiOrg.isEmpty() && stored.FiId.isEmpty())
        return;
    for (int row = 0; row < FinancialInstitutionCombo->count(); ++row) {
        // The row's data is the institution's index in the downloaded list, which is what the
        // GetFi functions take; the row number itself is not used for that.
        const int p = FinancialInstitutionCombo->itemData(row).toInt();
        if (OfxImport::GetFiOrg(p) == stored.FiOrg && OfxImport::GetFiId(p) == stored.FiId) {
            FinancialInstitutionCombo->setCurrentIndex(row);
            ManualInstitutionCheck->setChecked(false);
            // Called directly because a check box emits toggled only when its state changes, and
            // here it may have been unchecked already.
            ManualInstitutionCheck_Action();
            return;
        }
    }
    // Not in the list (or no list): the details as stored, the server address
    // being the one this kind of account was downloaded from.
    const QString kindUrl = mAccountType == kCreditCardType  ? stored.CreditCardUrl
                            : mAccountType == kInvestmentType ? stored.InvestmentUrl
                                                              : stored.BankUrl;
    // When the address for this kind of account is empty, the first one that isn't takes its
    // place, in the order bank, credit card, investment, bill payment. A credit card account that
    // has only bank and investment addresses therefore shows the bank address.
    QString url = kindUrl;
    for (const QString &other : {stored.BankUrl, stored.CreditCardUrl, stored.InvestmentUrl, stored.BillPayUrl}) {
        if (url.isEmpty())
            url = other;
    }
    FiOrgField->setText(stored.FiOrg);
    FiIdField->setText(stored.FiId);
    FiBrokerIdField->setText(stored.FiBrokerId);
    FiUrlField->setText(url);
    ManualInstitutionCheck->setChecked(true);
    // Needed even after setChecked: without a list FillInstitutions has already checked the box,
    // so no toggled signal comes.
    ManualInstitutionCheck_Action();
}

// Lays out the rows from top to bottom with one running offset, then fills the two groups of
// controls that are enabled together, and connects the signals last.
void OfxSetupWindow::BuildControls()
{
    int top = 48;
    // Both helpers capture top by reference, so a label and a field made before the next increase
    // of top share a row. Changing one increase moves everything below it.
    auto label = [this, &top](const QString &words, const QString &name) {
        auto *l = new ColonLabel(words, this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(kLabelLeft, top, kLabelWidth, kRowHeight);
        return l;
    };
    auto field = [this, &top](const QString &name) {
        auto *f = new QLineEdit(this);
        f->setObjectName(name);
        f->setGeometry(kFieldLeft, top, kFieldWidth, kRowHeight);
        return f;
    };

    // Created in tab order; the enable box comes last in it.
    QWidget *userLabel = label(QStringLiteral("User ID"), QStringLiteral("UserLabel"));
    UserField = field(QStringLiteral("UserField"));
    top += 32;
    QWidget *passwordLabel = label(QStringLiteral("Password"), QStringLiteral("PasswordLabel"));
    PasswordField = field(QStringLiteral("PasswordField"));
    PasswordField->setEchoMode(QLineEdit::Password);
    top += 32;
    QWidget *institutionLabel = label(QStringLiteral("Financial Institution"), QStringLiteral("FinancialInstitutionLabel"));
    FinancialInstitutionCombo = MakeCompletingCombo(this);
    FinancialInstitutionCombo->setObjectName(QStringLiteral("FinancialInstitutionCombo"));
    FinancialInstitutionCombo->setGeometry(kFieldLeft, top, kFieldWidth, 26);
    top += 28;
    ListStatusText = new QLabel(this);
    ListStatusText->setObjectName(QStringLiteral("ListStatusText"));
    ListStatusText->setTextFormat(Qt::PlainText);
    ListStatusText->setWordWrap(true);
    ListStatusText->setGeometry(kLabelLeft + 40, top, kWidth - kLabelLeft - 60, 32);
    ListStatusText->setAlignment(Qt::AlignRight | Qt::AlignTop);
    ListStatusText->hide();
    top += 34;
    ManualInstitutionCheck = new QCheckBox(QStringLiteral("Enter the institution's details by hand"), this);
    ManualInstitutionCheck->setObjectName(QStringLiteral("ManualInstitutionCheck"));
    ManualInstitutionCheck->setGeometry(kFieldLeft, top, kFieldWidth, kRowHeight);
    top += 30;
    QWidget *orgLabel = label(QStringLiteral("Organization (FIORG)"), QStringLiteral("FiOrgLabel"));
    FiOrgField = field(QStringLiteral("FiOrgField"));
    top += 30;
    QWidget *fidLabel = label(QStringLiteral("Institution ID (FID)"), QStringLiteral("FiIdLabel"));
    FiIdField = field(QStringLiteral("FiIdField"));
    top += 30;
    QWidget *brokerLabel = label(QStringLiteral("Broker ID (Optional)"), QStringLiteral("FiBrokerIdLabel"));
    FiBrokerIdField = field(QStringLiteral("FiBrokerIdField"));
    top += 30;
    QWidget *urlLabel = label(QStringLiteral("OFX Server Address"), QStringLiteral("FiUrlLabel"));
    FiUrlField = field(QStringLiteral("FiUrlField"));
    FiUrlField->setPlaceholderText(QStringLiteral("https://"));
    top += 36;
    QLabel *startLabel = label(QStringLiteral("Download Start Date (Optional)"), QStringLiteral("DownloadStartDateLabel"));
    QFont small = startLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    startLabel->setFont(small);
    DownloadStartDate = new CustomDateControl(this);
    DownloadStartDate->setObjectName(QStringLiteral("DownloadStartDate"));
    DownloadStartDate->setGeometry(kFieldLeft, top, 150, 26);
    // The default start; the constructor for stored settings replaces it when the account has
    // downloaded before.
    DownloadStartDate->SetDateValue(OfxImport::DefaultDownloadStart());
    top += 38;
    auto *note = new NoteLabel(QStringLiteral("It is highly recommended that you read the help manual regarding "
                                              "Direct Connect for some very important notes"),
                               this);
    note->setObjectName(QStringLiteral("NoteLabel1"));
    note->setWordWrap(true);
    note->setGeometry(kLabelLeft, top, kWidth - 40, 36);

    auto *help = new HelpButton(this);
    help->setObjectName(QStringLiteral("HelpButton"));
    help->setToolTip(QStringLiteral("Help"));
    help->setHelpTopic(QStringLiteral("Direct%20Connect.html"));
    help->setGeometry(kLabelLeft, kHeight - 40, 22, 22);
    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    OkCancelButtonsContainer1->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    OkCancelButtonsContainer1->setGeometry(kWidth - 20 - 221, kHeight - 46, 221, 32);

    EnableCheck = new QCheckBox(QStringLiteral("Enable Direct Connect for this account"), this);
    EnableCheck->setObjectName(QStringLiteral("EnableCheck"));
    EnableCheck->setGeometry(kLabelLeft, 14, kWidth - 40, kRowHeight);

    // The first group follows EnableCheck alone, the second also needs ManualInstitutionCheck. OK
    // and Cancel belong to neither, so the window can be confirmed with Direct Connect switched
    // off.
    m_enabledWithCheck = {userLabel,       UserField, passwordLabel,     PasswordField, institutionLabel,
                          FinancialInstitutionCombo, ManualInstitutionCheck, DownloadStartDate};
    m_manualControls = {orgLabel, FiOrgField, fidLabel, FiIdField, brokerLabel, FiBrokerIdField, urlLabel, FiUrlField};

    // Connected only now because the handlers walk both groups and read the combo, which have to
    // exist by then.
    connect(EnableCheck, &QCheckBox::toggled, this, [this] { EnableCheck_Action(); });
    connect(ManualInstitutionCheck, &QCheckBox::toggled, this, [this] { ManualInstitutionCheck_Action(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this, [this] { close(); });
}

// Fills the combo from the list, or explains why there is none and switches to typed details.
// Either way the window stays usable.
void OfxSetupWindow::FillInstitutions()
{
    // One download attempt per opening: an unreachable host blocks only once.
    int count = 0;
    bool cancelled = false;
    {
        // The progress object lives only in this block, so it is gone before an error window can
        // open. Whether the user cancelled has to be read while it still exists.
        OfxImport::OnlineRequestProgress progress(QStringLiteral("Downloading the financial institution list..."),
                                                  this);
        count = OfxImport::GetFiCount();
        cancelled = progress.WasCancelled();
    }
    for (int i = 0; i < count; ++i)
        FinancialInstitutionCombo->addItem(OfxImport::GetFiName(i), i);
    // Adding the first row to an empty combo selects it. Clearing the selection and the text makes
    // the user choose, instead of silently accepting the first institution.
    FinancialInstitutionCombo->setCurrentIndex(-1);
    FinancialInstitutionCombo->setEditText(QString());
    if (count > 0) {
        // Enables the combo, which EnableCheck_Action disabled while it had no rows.
        ManualInstitutionCheck_Action();
        return;
    }
    QString status;
    // A list the user cancelled is no error: no error window, and its own
    // status below.
    switch (cancelled ? OfxImport::FiListProblem::None : OfxImport::LastFiListProblem()) {
    case OfxImport::FiListProblem::NotConfigured:
        status = QStringLiteral("No financial institution list is configured. Please enter your institution's "
                                "details by hand.");
        break;
    case OfxImport::FiListProblem::Unreachable: {
        const QString host = OfxImport::InstitutionListHost();
        status = QStringLiteral("The institution list host could not be reached. Please enter your institution's "
                                "details by hand.");
        App::ShowError(QStringLiteral("Error downloading the financial institution list: the host %1 could not be "
                                      "reached. Please ensure that you are connected to the Internet and try again "
                                      "later, or enter your institution's details by hand.")
                           .arg(host),
                       0, QStringLiteral("OfxSetupWindow.Open"));
        break;
    }
    case OfxImport::FiListProblem::Empty:
    case OfxImport::FiListProblem::None:
        status = QStringLiteral("The financial institution list is empty. Please enter your institution's details "
                                "by hand.");
        break;
    }
    // A cancelled download passes through the None case above and picks up the text for an empty
    // list; this replaces it.
    if (cancelled)
        status = QStringLiteral("The download of the financial institution list was cancelled. Please enter your "
                                "institution's details by hand.");
    ListStatusText->setText(status);
    ListStatusText->show();
    FinancialInstitutionCombo->setEnabled(false);
    // Typed details are now the only way to name an institution, so the box is checked for the
    // user.
    ManualInstitutionCheck->setChecked(true);
    ManualInstitutionCheck_Action();
}

// The order matters: the whole group is switched first, then a combo without rows is disabled
// again, and last ManualInstitutionCheck_Action settles the typed fields and the combo from both
// check boxes.
void OfxSetupWindow::EnableCheck_Action()
{
    const bool on = EnableCheck->isChecked();
    for (QWidget *control : std::as_const(m_enabledWithCheck))
        control->setEnabled(on);
    // Without a list (asked for once, when the window opened) only the typed details serve.
    if (on && FinancialInstitutionCombo->count() == 0)
        FinancialInstitutionCombo->setEnabled(false);
    ManualInstitutionCheck_Action();
}

// Makes the typed fields and the list exclude each other. With Direct Connect on and the box
// checked, the fields are enabled and the combo is disabled; unchecked, it is the reverse,
// provided the combo has rows. With Direct Connect off the combo is left alone, as
// EnableCheck_Action has already disabled it.
void OfxSetupWindow::ManualInstitutionCheck_Action()
{
    const bool manual = EnableCheck->isChecked() && ManualInstitutionCheck->isChecked();
    for (QWidget *control : std::as_const(m_manualControls))
        control->setEnabled(manual);
    if (EnableCheck->isChecked() && FinancialInstitutionCombo->count() > 0)
        FinancialInstitutionCombo->setEnabled(!ManualInstitutionCheck->isChecked());
}

// Returns a copy of the settings part alone, so the result stays valid after the window is
// destroyed.
DirectConnectSettings OfxSetupWindow::Settings() const
{
    return static_cast<const DirectConnectSettings &>(*this);
}

// Empties what comes from the institution and the account choice. User, Password and LastDate are
// not touched here.
void OfxSetupWindow::ClearInstitutionResults()
{
    // One bank's password must never go to another bank's address, so
    // nothing of an earlier press survives into this one.
    for (QString *value : {&FiOrg, &FiId, &FiBrokerId, &BankUrl, &CreditCardUrl, &InvestmentUrl, &BillPayUrl,
                           &AccountNumber, &RoutingNumber, &BankAccountType})
        value->clear();
}

// Closes with ButtonResultOk in two cases: Direct Connect is switched off, or SetUp has succeeded.
// After a failed SetUp the window stays open, so the user can correct the input and press OK
// again.
void OfxSetupWindow::OkCancelButtonsContainer1_OkAction()
{
    if (!EnableCheck->isChecked()) {
        // Switching off needs no request: the emptied credentials and institution fields are
        // themselves the result. LastDate keeps its value.
        for (QString *value : {&User, &Password})
            value->clear();
        ClearInstitutionResults();
        ButtonResult = ButtonResultOk;
        close();
        return;
    }
    if (!SetUp())
        return;
    Interaction::current().message(this, QStringLiteral("Direct Connect setup has been successfully completed."));
    ButtonResult = ButtonResultOk;
    close();
}

// Fills FiOrg, FiId, FiBrokerId and the server address from the typed fields or from the selected
// row. Every false follows a message and moves the focus to the control concerned. The fields may
// already be filled when the address is refused; the next press clears them first.
bool OfxSetupWindow::TakeInstitution(QString &url)
{
    Interaction &ui = Interaction::current();
    if (ManualInstitutionCheck->isChecked()) {
        // Checked in this order, so the first blank field is the one reported. The broker id is
        // missing here because it is optional.
        const struct
        {
            QLineEdit *field;
            const char *message;
        } required[] = {{FiOrgField, "Please enter your financial institution's organization (FIORG)."},
                        {FiIdField, "Please enter your financial institution's ID (FID)."},
                        {FiUrlField, "Please enter the address of your financial institution's OFX server."}};
        for (const auto &r : required) {
            if (r.field->text().trimmed().isEmpty()) {
                ui.message(this, QString::fromLatin1(r.message));
                r.field->setFocus();
                return false;
            }
        }
        FiOrg = FiOrgField->text().trimmed();
        FiId = FiIdField->text().trimmed();
        FiBrokerId = FiBrokerIdField->text().trimmed();
        url = FiUrlField->text().trimmed();
        if (!isHttps(url)) {
            ui.message(this, insecureUrlMessage(url));
            FiUrlField->setFocus();
            return false;
        }
        return true;
    }
    UIHelpers::EnsureComboSelection(*FinancialInstitutionCombo);
    // An index of -1 means that no row is selected, which is how FillInstitutions leaves the
    // combo.
    if (FinancialInstitutionCombo->currentIndex() < 0) {
        ui.message(this, QStringLiteral("Please select your financial institution.\n\nIf your financial institution is "
                                        "not listed, please visit ")
                             + App::WebHost() + QStringLiteral("/support."));
        FinancialInstitutionCombo->setFocus();
        return false;
    }
    const int p = FinancialInstitutionCombo->currentData().toInt();
    FiOrg = OfxImport::GetFiOrg(p);
    FiId = OfxImport::GetFiId(p);
    FiBrokerId = OfxImport::GetFiBrokerId(p);
    url = OfxImport::GetFiUrl(p);
    // An address from the downloaded list must pass the same check as a typed one, since the
    // password goes there too.
    if (!isHttps(url)) {
        ui.message(this, insecureUrlMessage(url));
        FinancialInstitutionCombo->setFocus();
        return false;
    }
    return true;
}

// Turns the date field into LastDate. Suppose the last download was on the 15th at 14:30: leaving
// the 15th keeps 14:30, choosing the 20th gives the 20th at midnight, and choosing the 10th asks
// first and then gives the 10th at midnight.
bool OfxSetupWindow::TakeStartDate()
{
    const QDate start = DownloadStartDate->DateValue();
    if (m_storedLastDate.isValid() && start == m_storedLastDate.date()) {
        // Unchanged: the stored moment itself, not the start of its day.
        LastDate = m_storedLastDate;
        return true;
    }
    // The agreement holds for one date only. Pressing OK again with the same earlier date does not
    // repeat the question, while a different earlier date asks anew.
    if (m_storedLastDate.isValid() && start < m_storedLastDate.date() && start != m_confirmedEarlierStart) {
        const QLocale locale;
        const int answer = Interaction::current().ask(
            this,
            QStringLiteral("Download again from %1?").arg(locale.toString(start, QLocale::ShortFormat)),
            QStringLiteral("This account last downloaded its transactions on %1. Transactions from before that "
                           "date that are no longer in this file, because they were archived or deleted, will "
                           "be downloaded again.")
                .arg(locale.toString(m_storedLastDate.date(), QLocale::ShortFormat)),
            {QStringLiteral("&Download Again"), QStringLiteral("&Keep Last Download Date")}, 1, 1,
            QStringLiteral("Download Start Date"));
        // Only answer 0, the download button, accepts the earlier date. Any other answer puts the
        // last download date back and stops the set-up, so the user sees the changed field before
        // pressing OK again.
        if (answer != 0) {
            DownloadStartDate->SetDateValue(m_storedLastDate.date());
            DownloadStartDate->setFocus();
            return false;
        }
        m_confirmedEarlierStart = start;
    }
    LastDate = QDateTime(start, QTime(0, 0));
    return true;
}

// Runs the steps in a fixed order: local checks, profile request, password change if demanded,
// then the account. It returns true only when the account's details have been taken. On false the
// result fields may be partly filled, which is harmless as long as they are read only after OK.
bool OfxSetupWindow::SetUp()
{
    Interaction &ui = Interaction::current();
    ClearInstitutionResults();
    if (UserField->text().trimmed().isEmpty()) {
        ui.message(this, QStringLiteral("Please enter your user id."));
        UserField->setFocus();
        return false;
    }
    if (PasswordField->text().isEmpty()) {
        ui.message(this, QStringLiteral("Please enter your password."));
        PasswordField->setFocus();
        return false;
    }
    // The user id loses its surrounding spaces, but the password is taken exactly as typed,
    // because spaces can be part of it.
    User = UserField->text().trimmed();
    Password = PasswordField->text();
    QString url;
    if (!TakeInstitution(url))
        return false;
    if (!TakeStartDate())
        return false;

    // The answer's addresses receive the password from now on: each must be https.
    auto takeAddresses = [&](const OfxImport::FiProfileAnswer &answer) {
        // All the addresses are checked before one is stored, so a refused answer leaves the four
        // address fields as they were. An empty address passes, as a service without one.
        for (const QString &address : {answer.signUpUrl, answer.bankUrl, answer.creditCardUrl, answer.investmentUrl,
                                       answer.billPayUrl}) {
            if (!address.isEmpty() && !isHttps(address)) {
                ui.message(this, insecureUrlMessage(address));
                return false;
            }
        }
        BankUrl = answer.bankUrl;
        CreditCardUrl = answer.creditCardUrl;
        InvestmentUrl = answer.investmentUrl;
        BillPayUrl = answer.billPayUrl;
        return true;
    };

    OfxImport::FiProfileAnswer answer;
    {
        // The wait cursor and the progress object end with this block, before a message or another
        // dialog can open.
        UIHelpers::WaitCursor wait;
        OfxImport::OnlineRequestProgress progress(setupRequestText(), this);
        if (!OfxImport::ImportFiProfile(User, Password, FiOrg, FiId, url, answer, QString()))
            return false;
    }
    // Has to precede the account request below, which sends the password to the answer's sign-up
    // address.
    if (!takeAddresses(answer))
        return false;

    if (answer.passwordChangeFirst) {
        OfxSetupChangePasswordWindow change(Password, this);
        if (UIHelpers::OpenWindow(&change, true, false, this) == ButtonResultOk && !change.AlreadyChangedPassword) {
            // Starts as a copy, so the first answer stays intact until the second request has
            // succeeded.
            OfxImport::FiProfileAnswer changed = answer;
            {
                UIHelpers::WaitCursor wait;
                OfxImport::OnlineRequestProgress progress(setupRequestText(), this);
                // Sends the current password together with the new one; Password may be replaced
                // only after this has succeeded.
                if (!OfxImport::ImportFiProfile(User, Password, FiOrg, FiId, url, changed, change.NewPassword))
                    return false;
            }
            // The institution now knows only the new password; the field
            // follows, so that a later OK signs on with it.
            Password = change.NewPassword;
            PasswordField->setText(Password);
            answer = changed;
            // The second answer can carry other addresses, so they go through the same check and
            // replace those stored from the first.
            if (!takeAddresses(answer))
                return false;
        }
    }

    if (answer.accountListAvailable) {
        QList<OfxImport::OfxAccount> accounts;
        {
            UIHelpers::WaitCursor wait;
            OfxImport::OnlineRequestProgress progress(setupRequestText(), this);
            if (!OfxImport::ImportAccountInfo(User, Password, FiOrg, FiId, answer.signUpUrl, accounts))
                return false;
        }
        OfxSetupPickAccountWindow pick(accounts, this);
        // The range check protects the at() call below, which requires a valid index. With an
        // empty list the default index 0 is already out of range, as 0 >= 0, and the set-up stops.
        if (UIHelpers::OpenWindow(&pick, true, false, this) != ButtonResultOk || pick.AccountIndex < 0
            || pick.AccountIndex >= accounts.size())
            return false;
        const OfxImport::OfxAccount &chosen = accounts.at(pick.AccountIndex);
        AccountNumber = chosen.accountnumber;
        RoutingNumber = chosen.routingnumber;
        BankAccountType = chosen.bankAccountType;
        return true;
    }

    // Without an account list from the institution, the user types the details.
    OfxSetupAccountWindow manual(this);
    // A routing number and a bank account type apply only to bank accounts, so for the other two
    // types those controls are disabled and the popup has no selection. The casts give the braced
    // list one element type, which the loop needs because the controls are of different classes.
    if (mAccountType == kCreditCardType || mAccountType == kInvestmentType) {
        for (QWidget *control : {static_cast<QWidget *>(manual.RoutingNumberField),
                                 static_cast<QWidget *>(manual.RoutingNumberLabel),
                                 static_cast<QWidget *>(manual.AccountTypePopup),
                                 static_cast<QWidget *>(manual.AccountTypeLabel)})
            control->setEnabled(false);
        manual.AccountTypePopup->setCurrentIndex(-1);
    } else {
        manual.AccountTypePopup->setCurrentIndex(0);
    }
    if (UIHelpers::OpenWindow(&manual, true, false, this) != ButtonResultOk)
        return false;
    AccountNumber = manual.AccountNumber;
    RoutingNumber = manual.RoutingNumber;
    BankAccountType = manual.BankAccountType;
    return true;
}

namespace DirectConnectUi {

// Installs two callbacks, the password prompt for requests and the opener of this window. Until it
// has run, neither leads to the windows here.
void RegisterSetupWindow()
{
    // Where no password could be kept, each request asks for it.
    OfxImport::SetOfxPasswordPrompt(&OfxPasswordWindow::Ask);
    // Returns no value when the window ends without OK, so the caller can tell a cancelled dialog
    // from one that switched Direct Connect off, which returns settings with emptied fields.
    DirectConnectSetup::Register([](QWidget *, int accountType,
                                    const DirectConnectSettings &current) -> std::optional<DirectConnectSettings> {
        // The wait cursor covers the constructor, where the list download takes place, and is
        // removed before the window opens for input.
        UIHelpers::ShowWaitCursor(true);
        OfxSetupWindow window(accountType, current);
        UIHelpers::ShowWaitCursor(false);
        if (window.ErrorFiList)
            return std::nullopt;
        if (UIHelpers::OpenWindow(&window, true, false, nullptr) != ButtonResultOk)
            return std::nullopt;
        return window.Settings();
    });
}

} // namespace DirectConnectUi
