// The Direct Connect set-up window and its questions, driven as a user would
// (keys and buttons) against the HTTPS test bank, and the download assistant.

#include "EditorFixture.h"
#include "OfxTestBank.h"
#include "support/EscapeOnProgressWindow.h"
#include "support/SilentServer.h"
#include "support/ActiveWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Money.h"
#include "editors/AccountWindow.h"
#include "importexport/engines/OfxImport.h"
#include "online/DirectConnect.h"
#include "online/FinancialInstitutions.h"
#include "online/OfxPassword.h"
#include "online/directconnect/DirectConnectWindow.h"
#include "online/directconnect/OfxPasswordWindow.h"
#include "online/directconnect/OfxSetupDialogs.h"
#include "online/directconnect/OfxSetupWindow.h"
#include "store/SecretProtection.h"
#include "store/lifecycle/Archive.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <map>

namespace {

QString hostOf(const QString &url)
{
    const QUrl u(url);
    return QStringLiteral("%1:%2").arg(u.host()).arg(u.port());
}

// Answers both account questions of an import with no account. The downloads in these tests must
// therefore reach their expected transactions without help from the user; a question does not fail
// the test by itself, it only gets an empty answer.
class NoQuestions final : public OfxImport::OfxImportQuestions
{
public:
    std::optional<int> ChooseOfxAccount(const OfxImport::StatementSummary &) override { return std::nullopt; }
    std::optional<int> ChooseInvestmentTransferAccount() override { return std::nullopt; }
};

// The tests share settings that live outside the fixture: the registered set-up handler, the
// password prompt, the list host, the institutions and the clock. A test may change them freely
// because TearDown puts them back; a new setting of this kind needs its own line there.
class DirectConnectWindowsTest : public EditorTest
{
protected:
    // Runs once before the first test of the suite. ASSERT_TRUE leaves the function when it fails,
    // so the test authority is trusted only after the certificates have been made.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OfxTestBank::MakeCertificates());
        OfxTestBank::TrustTestAuthority();
    }
    void SetUp() override
    {
        EditorTest::SetUp();
        // The institutions are held by OfxImport and not by the fixture, so they are reset here as
        // well as in TearDown. The test then does not depend on what ran before it.
        OfxImport::ResetFinancialInstitutions();
    }
    void TearDown() override
    {
        // The process-wide hooks are cleared while the fixture still exists, and the base class is
        // torn down last. A handler left registered would otherwise answer the set-up button of
        // the next test.
        DirectConnectSetup::Register(nullptr);
        OfxImport::SetOfxPasswordPrompt(nullptr);
        OfxImport::SetInstitutionListHost(QString());
        OfxImport::ResetFinancialInstitutions();
        Clock::reset();
        EditorTest::TearDown();
    }

    // Plays the user's part in each modal window by its class name.
    void play(std::map<QString, std::function<void(QWidget *)>> parts)
    {
        // Installing a new set of parts replaces the previous one as a whole. A window without a
        // part is still recorded in shown but gets no click, so it ends with whatever result it
        // started with. The closure owns the parts, so callers can pass temporaries; variables the
        // parts capture by reference must outlive the windows.
        user->onModal = [parts = std::move(parts), this](QWidget *window) {
            // The meta-object gives the class name of the actual window, not of QWidget, which is
            // why the keys in parts are plain class names such as OfxSetupWindow. Renaming a
            // window class means changing the keys here too, since a key that matches nothing goes
            // unnoticed at this point.
            const QString name = QString::fromLatin1(window->metaObject()->className());
            shown << name;
            const auto it = parts.find(name);
            if (it != parts.end())
                it->second(window);
        };
    }

    // Uses click(), which does nothing on a disabled button. The test with an empty account list
    // relies on that: its click must leave the result at Cancel.
    static void clickOk(OkCancelButtonsContainer *bar) { bar->OkButton()->click(); }

    // Class names of the modal windows in the order they appeared. The list keeps growing across
    // calls of play(), so a test that compares it more than once has to clear it in between.
    QStringList shown;
    OfxTestBank m_bank;
};

// ---- the three questions ----

TEST_F(DirectConnectWindowsTest, ManualAccountAsksAboutARoutingNumberOfAnotherLength)
{
    OfxSetupAccountWindow w;
    // The third entry is the money market type; the check for MONEYMRKT at the end of this part
    // depends on it.
    w.AccountTypePopup->setCurrentIndex(2);
    // Blanks alone count as no account number, so the message must come before the routing number
    // is looked at.
    w.AccountNumberField->setText(QStringLiteral("   "));
    clickOk(w.OkCancelButtonsContainer1);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Please enter your account number.")});

    w.AccountNumberField->setText(QStringLiteral("  000123  "));
    // The text is ten characters long with its blanks but eight without them. The question must
    // say 8, which shows that the length is taken after trimming.
    w.RoutingNumberField->setText(QStringLiteral(" 12345678 "));
    // An answer is the index of the button in the question, so 1 is the second button and 0 the
    // first. It has to be queued before the click, because the question is asked and answered
    // inside it.
    answer({1}); // Change routing number
    clickOk(w.OkCancelButtonsContainer1);
    ASSERT_EQ(questionTexts().size(), 1);
    EXPECT_EQ(questionTexts().at(0), QStringLiteral("The routing number should be 9 digits long, but you entered one "
                                                    "that is 8 digit(s) long."));
    EXPECT_EQ(user->questions.at(0).buttons,
              (QStringList{QStringLiteral("Keep routing number as is"), QStringLiteral("Change routing number")}));
    EXPECT_EQ(user->questions.at(0).title, QStringLiteral("Routing Number"));
    EXPECT_EQ(user->questions.at(0).icon, Interaction::QuestionIcon::Note);
    // Choosing to change the number keeps the window at Cancel and leaves its result fields empty,
    // although the account number typed was valid. Results are taken over only once the whole
    // input is accepted.
    EXPECT_EQ(w.ButtonResult, ButtonResultCancel);
    EXPECT_EQ(w.AccountNumber, QString());

    answer({0}); // Keep routing number as is
    clickOk(w.OkCancelButtonsContainer1);
    EXPECT_EQ(w.ButtonResult, ButtonResultOk);
    EXPECT_EQ(w.AccountNumber, QStringLiteral("000123"));
    EXPECT_EQ(w.RoutingNumber, QStringLiteral("12345678"));
    EXPECT_EQ(w.BankAccountType, QStringLiteral("MONEYMRKT"));

    // Nine characters, digits or not, pass without a question.
    OfxSetupAccountWindow nine;
    nine.AccountNumberField->setText(QStringLiteral("1"));
    // Eleven characters with the blanks, nine without. The last one is a letter, so only the
    // length can be what decides.
    nine.RoutingNumberField->setText(QStringLiteral(" 02100002A "));
    clickOk(nine.OkCancelButtonsContainer1);
    EXPECT_EQ(nine.ButtonResult, ButtonResultOk);
    EXPECT_EQ(nine.RoutingNumber, QStringLiteral("02100002A"));
    // Still the two questions from the first window, one for each OK with the eight-digit number.
    // The list accumulates over the whole test, so a third entry would mean that the
    // nine-character number was questioned.
    EXPECT_EQ(questionTexts().size(), 2);
}

TEST_F(DirectConnectWindowsTest, NewPasswordMustDifferAndBeTypedAlike)
{
    OfxSetupChangePasswordWindow w(QStringLiteral("Old-pass"));
    w.show();
    // Keyboard focus exists only in an active window. Without this step and the wait after it,
    // QApplication::focusWidget() could be null or belong to another window when the keys are
    // sent.
    TestWindows::activate(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.NewPasswordField->setFocus();
    QTest::keyClicks(w.NewPasswordField, QStringLiteral("Old-pass"));
    QTest::keyClick(w.NewPasswordField, Qt::Key_Tab);
    // Typed into whatever holds the focus after Tab instead of into the verify field by name, so
    // the tab order is tested along with the check.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Old-pass"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Your new password cannot be the same as your old password.")});
    // Both fields are emptied after a refusal, so the user types the pair again from the start and
    // no half of a rejected pair remains.
    EXPECT_EQ(w.NewPasswordField->text(), QString());
    EXPECT_EQ(w.VerifyPasswordField->text(), QString());
    EXPECT_EQ(w.ButtonResult, ButtonResultCancel);

    // Letter case counts on both checks.
    w.NewPasswordField->setText(QStringLiteral("old-pass"));
    // The new password old-pass differs from Old-pass in its first letter only, which is enough to
    // pass the first check. Against OLD-pass it then has to fail the second, so a comparison that
    // ignored case would show up in either check.
    w.VerifyPasswordField->setText(QStringLiteral("OLD-pass"));
    clickOk(w.OkCancelButtonsContainer1);
    // Uses last() because the message from the first refusal is still in the list.
    EXPECT_EQ(messageTexts().last(), QStringLiteral("Both passwords do not match, please try again."));
    EXPECT_EQ(w.NewPasswordField->text(), QString());

    w.NewPasswordField->setText(QStringLiteral("old-pass"));
    w.VerifyPasswordField->setText(QStringLiteral("old-pass"));
    clickOk(w.OkCancelButtonsContainer1);
    EXPECT_EQ(w.ButtonResult, ButtonResultOk);
    EXPECT_EQ(w.NewPassword, QStringLiteral("old-pass"));
    EXPECT_FALSE(w.AlreadyChangedPassword);

    OfxSetupChangePasswordWindow already(QStringLiteral("Old-pass"));
    // With the box ticked no new password is required, and the field is disabled. The result is
    // then OK with an empty NewPassword, so a caller has to look at AlreadyChangedPassword before
    // it uses the password.
    already.AlreadyChangedCheck->setChecked(true);
    EXPECT_FALSE(already.NewPasswordField->isEnabled());
    clickOk(already.OkCancelButtonsContainer1);
    EXPECT_EQ(already.ButtonResult, ButtonResultOk);
    EXPECT_TRUE(already.AlreadyChangedPassword);
    EXPECT_EQ(already.NewPassword, QString());
}

TEST_F(DirectConnectWindowsTest, PickListsTheAccountsAndAnEmptyListOffersOnlyCancel)
{
    // Both accounts carry the same description, so only the number tells them apart in the list.
    // The ampersand must also come through in the item text unchanged.
    const QList<OfxImport::OfxAccount> accounts{{QStringLiteral("1"), QStringLiteral("CHECKING"), QStringLiteral("A & B"), {}},
                                                {QStringLiteral("2"), QStringLiteral("SAVINGS"), QStringLiteral("A & B"), {}}};
    OfxSetupPickAccountWindow pick(accounts);
    ASSERT_EQ(pick.AccountPopup->count(), 2);
    EXPECT_EQ(pick.AccountPopup->itemText(0), QStringLiteral("A & B 1"));
    EXPECT_EQ(pick.AccountPopup->currentIndex(), 0);
    pick.AccountPopup->setCurrentIndex(1);
    clickOk(pick.OkCancelButtonsContainer1);
    EXPECT_EQ(pick.ButtonResult, ButtonResultOk);
    // The result is the position in the list given to the constructor, not the account number.
    // Here 1 stands for the savings account with number 2.
    EXPECT_EQ(pick.AccountIndex, 1);

    OfxSetupPickAccountWindow none({});
    EXPECT_FALSE(none.OkCancelButtonsContainer1->OkButton()->isEnabled());
    EXPECT_TRUE(none.SelectAccountLabel->text().contains(QStringLiteral("did not list any account")));
    // The button is disabled, so this click has no effect and the result stays at Cancel.
    clickOk(none.OkCancelButtonsContainer1);
    EXPECT_EQ(none.ButtonResult, ButtonResultCancel);
}

// ---- the set-up window ----

TEST_F(DirectConnectWindowsTest, AccountEditorSetsUpAgainstTheBankAndTheStatementDownloads)
{
    // Started with this option the bank takes the set-up through the window for a new password.
    // The tests that start it without options go straight from the set-up window to the account
    // list.
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--chgpinfirst")}));
    // The host must be set before the set-up window opens, as the window loads the list while it
    // is being constructed.
    OfxImport::SetInstitutionListHost(hostOf(m_bank.Url()));
    DirectConnectUi::RegisterSetupWindow();
    play({{QStringLiteral("OfxSetupWindow"),
           [](QWidget *window) {
               auto *w = static_cast<OfxSetupWindow *>(window);
               EXPECT_TRUE(w->EnableCheck->isChecked());
               ASSERT_EQ(w->FinancialInstitutionCombo->count(), 1);
               // The blanks around the name must be gone by the time it is stored; the check of
               // OfxUser below expects plain demo.
               w->UserField->setText(QStringLiteral("  demo "));
               w->PasswordField->setText(QStringLiteral("secret-pass"));
               // Typed, not picked: the typed name selects its row.
               w->FinancialInstitutionCombo->setEditText(QStringLiteral("coinquill test bank"));
               // The chosen day ends up as the stored last download date at midnight, 2024-01-01
               // 00:00:00, and so decides where the first download starts.
               w->DownloadStartDate->SetDateValue(QDate(2024, 1, 1));
               clickOk(w->OkCancelButtonsContainer1);
           }},
          {QStringLiteral("OfxSetupChangePasswordWindow"),
           [](QWidget *window) {
               auto *w = static_cast<OfxSetupChangePasswordWindow *>(window);
               w->NewPasswordField->setText(QStringLiteral("brand-new-1"));
               w->VerifyPasswordField->setText(QStringLiteral("brand-new-1"));
               clickOk(w->OkCancelButtonsContainer1);
           }},
          {QStringLiteral("OfxSetupPickAccountWindow"), [](QWidget *window) {
               auto *w = static_cast<OfxSetupPickAccountWindow *>(window);
               EXPECT_EQ(w->AccountPopup->count(), 4);
               EXPECT_EQ(w->AccountPopup->itemText(0), QStringLiteral("Everyday Checking 100011112222"));
               // Nothing is selected here, so OK takes the preselected first row. That is the
               // checking account whose number is looked for in the database below.
               clickOk(w->OkCancelButtonsContainer1);
           }}});

    // An id of -1 opens the editor for a new account, so there is no row to look at until the
    // record button has been clicked.
    AccountWindow editor(-1);
    editor.EnsureOpen();
    editor.NameField->setText(QStringLiteral("Checking"));
    // The modal windows run inside this click. When it returns, shown holds all three names in
    // order and the set-up is finished, but its result is still only in the editor.
    editor.ConfigureOfxButton->click();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("OfxSetupWindow"), QStringLiteral("OfxSetupChangePasswordWindow"),
                                  QStringLiteral("OfxSetupPickAccountWindow")}));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Direct Connect setup has been successfully completed.")});
    EXPECT_TRUE(user->errors.isEmpty());
    editor.RecordButtonsContainer1->RecordButton()->click();
    // Finds the account just recorded by taking the highest id, with accounts of type 10 left out
    // so that one of those with a higher id cannot be picked up by mistake.
    const int id = scalar(QStringLiteral("SELECT MAX(ID) FROM Accounts WHERE Type <> 10")).toInt();

    EXPECT_EQ(column(id, QStringLiteral("OfxUser")).toString(), QStringLiteral("demo"));
    EXPECT_EQ(column(id, QStringLiteral("OfxAccountNumber")).toString(), QStringLiteral("100011112222"));
    // Nobody typed a routing number in this test. Together with the account number and type it
    // comes from the account picked in the bank's list.
    EXPECT_EQ(column(id, QStringLiteral("OfxRoutingNumber")).toString(), QStringLiteral("021000021"));
    EXPECT_EQ(column(id, QStringLiteral("OfxBankAccountType")).toString(), QStringLiteral("CHECKING"));
    EXPECT_EQ(column(id, QStringLiteral("OfxFiOrg")).toString(), QStringLiteral("TESTBANK"));
    EXPECT_EQ(column(id, QStringLiteral("OfxFiId")).toString(), QStringLiteral("1234"));
    EXPECT_EQ(column(id, QStringLiteral("OfxFiBrokerId")).toString(), QStringLiteral("broker.example.com"));
    EXPECT_EQ(column(id, QStringLiteral("OfxBankUrl")).toString(), m_bank.Url());
    EXPECT_EQ(column(id, QStringLiteral("OfxBillPayUrl")).toString(), m_bank.Url());
    EXPECT_EQ(column(id, QStringLiteral("OfxLastDate")).toString(), QStringLiteral("2024-01-01 00:00:00"));
    const QString stored = column(id, QStringLiteral("OfxPassword")).toString();
    // Three separate checks: the column has the protected form, the password cannot be read in it
    // as plain text, and unprotecting gives back the new password and not the old one typed in the
    // set-up window.
    EXPECT_TRUE(SecretProtection::IsProtected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("brand-new-1")));
    EXPECT_EQ(SecretProtection::Unprotect(stored).text, QStringLiteral("brand-new-1"));

    // The stored settings download the statement with the new password.
    Clock::setFixed(QDateTime(QDate(2024, 2, 10), QTime(14, 0)));
    QList<int> ids;
    NoQuestions questions;
    // Uses the database row alone, without the set-up window. It succeeds only if the address, the
    // user, the account and the changed password were all stored in a form the download can use.
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, id, QStringLiteral("Checking"), ids, questions));
    EXPECT_EQ(ids.size(), 3);
}

TEST_F(DirectConnectWindowsTest, ReopeningTheSetUpShowsTheStoredInstitutionSoOnlyThePasswordNeedsTyping)
{
    ASSERT_TRUE(m_bank.Start());
    // The same stored institution is shown in two ways. With a list it must be found again as a
    // row of the combo; without one it must appear in the manual fields, with nothing lost.
    for (const bool withList : {true, false}) {
        SCOPED_TRACE(withList ? "with the institution list" : "without a list");
        // Clears what the first pass loaded, so the second pass really runs without a list.
        OfxImport::ResetFinancialInstitutions();
        OfxImport::SetInstitutionListHost(withList ? hostOf(m_bank.Url()) : QString());
        // Each pass gets an account of its own. The second one therefore cannot pass on values
        // that the first one recorded.
        const int id = givenAccount(withList ? QStringLiteral("Listed") : QStringLiteral("Typed"));
        exec(QStringLiteral("UPDATE Accounts SET OfxUser = 'demo', OfxPassword = ?, OfxAccountNumber = '100011112222', "
                            "OfxRoutingNumber = '021000021', OfxBankAccountType = 'CHECKING', OfxFiId = '1234', "
                            "OfxFiOrg = 'TESTBANK', OfxFiBrokerId = 'broker.example.com', OfxBankUrl = ?, "
                            "OfxBillPayUrl = ? WHERE ID = ?"),
             {SecretProtection::Protect(QStringLiteral("old-pass")).text, m_bank.Url(), m_bank.Url(), id});
        DirectConnectUi::RegisterSetupWindow();
        // The expected sequence of windows is compared exactly, so the names from the previous
        // pass have to go first.
        shown.clear();
        // The part captures withList by reference, and that variable belongs to one pass of the
        // loop. It has to be installed anew in each pass before a window opens.
        play({{QStringLiteral("OfxSetupWindow"),
               [&](QWidget *window) {
                   auto *w = static_cast<OfxSetupWindow *>(window);
                   EXPECT_EQ(w->UserField->text(), QStringLiteral("demo"));
                   EXPECT_EQ(w->PasswordField->text(), QStringLiteral("old-pass"));
                   if (withList) {
                       EXPECT_FALSE(w->ManualInstitutionCheck->isChecked());
                       EXPECT_EQ(w->FinancialInstitutionCombo->currentIndex(), 0);
                       EXPECT_EQ(w->FinancialInstitutionCombo->currentText(), QStringLiteral("Coinquill Test Bank"));
                   } else {
                       EXPECT_TRUE(w->ManualInstitutionCheck->isChecked());
                       EXPECT_EQ(w->FiOrgField->text(), QStringLiteral("TESTBANK"));
                       EXPECT_EQ(w->FiIdField->text(), QStringLiteral("1234"));
                       EXPECT_EQ(w->FiBrokerIdField->text(), QStringLiteral("broker.example.com"));
                       EXPECT_EQ(w->FiUrlField->text(), m_bank.Url());
                   }
                   // Only the password is typed anew.
                   w->show();
                   TestWindows::activate(w);
                   ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                   w->PasswordField->setFocus();
                   // The stored password is already in the field. Selecting it makes the first key
                   // replace it; otherwise the new password would be mixed with old-pass.
                   w->PasswordField->selectAll();
                   QTest::keyClicks(w->PasswordField, QStringLiteral("secret-pass"));
                   // Return in the password field stands for OK, so the whole repeat of the set-up
                   // needs the keyboard only.
                   QTest::keyClick(w->PasswordField, Qt::Key_Return);
               }},
              {QStringLiteral("OfxSetupPickAccountWindow"), [](QWidget *window) {
                   clickOk(static_cast<OfxSetupPickAccountWindow *>(window)->OkCancelButtonsContainer1);
               }}});
        AccountWindow editor(id);
        editor.EnsureOpen();
        editor.ConfigureOfxButton->click();
        EXPECT_EQ(shown, (QStringList{QStringLiteral("OfxSetupWindow"), QStringLiteral("OfxSetupPickAccountWindow")}));
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Direct Connect setup has been successfully completed.")});
        // Messages accumulate like the window names. Without this the second pass would find two
        // of them where exactly one is expected.
        user->messages.clear();
        editor.RecordButtonsContainer1->RecordButton()->click();
        // The institution must survive a repeated set-up whichever way it was shown, while the
        // password is the one value that changes from old-pass to secret-pass.
        EXPECT_EQ(column(id, QStringLiteral("OfxFiOrg")).toString(), QStringLiteral("TESTBANK"));
        EXPECT_EQ(column(id, QStringLiteral("OfxFiId")).toString(), QStringLiteral("1234"));
        EXPECT_EQ(column(id, QStringLiteral("OfxBankUrl")).toString(), m_bank.Url());
        EXPECT_EQ(SecretProtection::Unprotect(column(id, QStringLiteral("OfxPassword")).toString()).text,
                  QStringLiteral("secret-pass"));
        EXPECT_TRUE(user->errors.isEmpty());
    }
}

TEST_F(DirectConnectWindowsTest, WithoutAKeyringEachDownloadAsksForThePasswordAndKeepsNone)
{
    ASSERT_TRUE(m_bank.Start());
    Clock::setFixed(QDateTime(QDate(2024, 2, 10), QTime(14, 0)));
    // Has to happen before the account is recorded, because recording is the moment at which the
    // password would be protected and stored.
    keyring.setAvailable(false);
    DirectConnectUi::RegisterSetupWindow();
    // The set-up as the editor records it without a keyring: it says so and keeps no password.
    DirectConnectSettings settings;
    settings.User = QStringLiteral("demo");
    settings.Password = QStringLiteral("secret-pass");
    settings.AccountNumber = QStringLiteral("100011112222");
    settings.RoutingNumber = QStringLiteral("021000021");
    settings.BankAccountType = QStringLiteral("CHECKING");
    settings.BankUrl = m_bank.Url();
    settings.FiOrg = QStringLiteral("TESTBANK");
    settings.FiId = QStringLiteral("1234");
    settings.LastDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    // Replaces the set-up window registered just before, so this call has to come second. The
    // handler returns finished settings without showing anything, and it holds a copy of them. The
    // test can then concentrate on what recording and downloading do with the password.
    DirectConnectSetup::Register([settings](QWidget *, int, const DirectConnectSettings &) {
        return std::optional<DirectConnectSettings>(settings);
    });
    AccountWindow editor(-1);
    editor.EnsureOpen();
    editor.NameField->setText(QStringLiteral("Checking"));
    editor.ConfigureOfxButton->click();
    editor.RecordButtonsContainer1->RecordButton()->click();
    // The user is told once, when the account is recorded. The account itself is kept; only its
    // password column stays empty.
    EXPECT_EQ(messageTexts(), QStringList{SecretProtection::NoKeyringMessage()});
    const int id = scalar(QStringLiteral("SELECT MAX(ID) FROM Accounts WHERE Type <> 10")).toInt();
    EXPECT_EQ(column(id, QStringLiteral("OfxPassword")).toString(), QString());

    // Each download asks, typed at the keyboard; the password goes to the bank and nowhere else.
    QStringList prompts;
    // Builds the user's part for the password window. The password is copied into the returned
    // closure, which outlives this call, while prompts is shared by reference so that the texts of
    // both downloads end up in one list.
    auto typePassword = [&prompts](const QString &password) {
        return [&prompts, password](QWidget *window) {
            auto *w = static_cast<OfxPasswordWindow *>(window);
            prompts << w->PromptLabel->text();
            w->show();
            TestWindows::activate(w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            QTest::keyClicks(w->PasswordField, password);
            // An empty password stands for a user who cancels. keyClicks sends nothing for an
            // empty text, so the window is closed with the field untouched.
            if (password.isEmpty())
                w->OkCancelButtonsContainer1->CancelButton()->click();
            else
                QTest::keyClick(w->PasswordField, Qt::Key_Return);
        };
    };
    play({{QStringLiteral("OfxPasswordWindow"), typePassword(QStringLiteral("secret-pass"))}});
    QList<int> ids;
    NoQuestions questions;
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, id, QStringLiteral("Checking"), ids, questions));
    EXPECT_EQ(ids.size(), 3);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("Checking")));
    // Looks at what the bank received, which shows that the typed password was used. The check
    // after it makes sure the same password was not written to the account on the way.
    EXPECT_TRUE(m_bank.Received().contains("<USERPASS>secret-pass"));
    EXPECT_EQ(column(id, QStringLiteral("OfxPassword")).toString(), QString());
    EXPECT_TRUE(user->errors.isEmpty());

    // Cancelled: nothing goes out, nothing changes.
    play({{QStringLiteral("OfxPasswordWindow"), typePassword(QString())}});
    // The earlier download has already left requests in the bank's record, so the cancelled one is
    // judged by the count staying the same and not by its being zero.
    const int requests = m_bank.Received().count("<OFX>");
    ids.clear();
    // Cancelling returns false like a failure but must not open an error window, so the return
    // value alone does not tell a caller that something went wrong.
    EXPECT_FALSE(OfxImport::ImportDirectConnect(*db, id, QStringLiteral("Checking"), ids, questions));
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(m_bank.Received().count("<OFX>"), requests);
    EXPECT_TRUE(user->errors.isEmpty());
}

// Download, archive what came in, run the set-up again and download once
// more: the archived rows must not come back.
TEST_F(DirectConnectWindowsTest, SetUpAgainKeepsTheLastDownloadSoArchivedRowsStayOut)
{
    ASSERT_TRUE(m_bank.Start());
    OfxImport::SetInstitutionListHost(hostOf(m_bank.Url()));
    const int id = givenAccount(QStringLiteral("Joint Checking"));
    exec(QStringLiteral("UPDATE Accounts SET OfxUser = 'demo', OfxPassword = ?, OfxAccountNumber = '100011112222', "
                        "OfxRoutingNumber = '021000021', OfxBankAccountType = 'CHECKING', OfxFiId = '1234', "
                        "OfxFiOrg = 'TESTBANK', OfxFiBrokerId = 'broker.example.com', OfxBankUrl = ?, "
                        "OfxLastDate = '2024-01-01 00:00:00' WHERE ID = ?"),
         {SecretProtection::Protect(QStringLiteral("secret-pass")).text, m_bank.Url(), id});
    // The time of day matters. The set-up window shows only the date, and the test later checks
    // that 14:00 is still there after the set-up has been run again.
    const QDateTime downloaded(QDate(2024, 2, 10), QTime(14, 0));
    Clock::setFixed(downloaded);
    QList<int> ids;
    NoQuestions questions;
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, id, QStringLiteral("Joint Checking"), ids, questions));
    ASSERT_EQ(ids.size(), 3);
    // Taken before archiving and compared twice below: archiving must remove the rows without
    // moving the balance, and the second download must not add their amounts once more.
    const Money balance = db->GetAccountBalance(id, false);
    EXPECT_EQ(balance, Money::fromDouble(1287.50));

    const QString archive = QFileInfo(db->databaseFile()).dir().filePath(QStringLiteral("archive.cqd"));
    // With the rows gone from the account, a new download can no longer recognise them as already
    // present. What keeps them out is the start date of the request, and that is what the repeated
    // set-up must not lose.
    ASSERT_TRUE(DataHelpers::ArchiveAccounts(*db, archive, QDate(2024, 1, 31), true));
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"), {id}), 0);
    ASSERT_EQ(db->GetAccountBalance(id, false), balance);

    DirectConnectUi::RegisterSetupWindow();
    QDate shownStart;
    play({{QStringLiteral("OfxSetupWindow"),
           [&shownStart](QWidget *window) {
               auto *w = static_cast<OfxSetupWindow *>(window);
               // Read before anything is changed, so it is the date the window itself proposes and
               // not one set by the test.
               shownStart = w->DownloadStartDate->DateValue();
               w->show();
               TestWindows::activate(w);
               ASSERT_TRUE(QTest::qWaitForWindowActive(w));
               w->PasswordField->setFocus();
               // Accepts the window exactly as it opened, stored password and proposed date
               // included.
               QTest::keyClick(w->PasswordField, Qt::Key_Return);
           }},
          {QStringLiteral("OfxSetupPickAccountWindow"), [](QWidget *window) {
               clickOk(static_cast<OfxSetupPickAccountWindow *>(window)->OkCancelButtonsContainer1);
           }}});
    {
        // The inner block destroys the editor before the next download reads the account from the
        // database.
        AccountWindow editor(id);
        editor.EnsureOpen();
        editor.ConfigureOfxButton->click();
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Direct Connect setup has been successfully completed.")});
        editor.RecordButtonsContainer1->RecordButton()->click();
    }
    EXPECT_EQ(shownStart, downloaded.date());
    // The proposed start is the day of the last download and so not an earlier one. Accepting it
    // must not raise the question about downloading old rows again.
    EXPECT_TRUE(questionTexts().isEmpty());
    // The field could only give 2024-02-10 at midnight. Since its day is unchanged the stored time
    // is kept, and the fourteen hours before the last download are not asked for again.
    EXPECT_EQ(column(id, QStringLiteral("OfxLastDate")).toString(), QStringLiteral("2024-02-10 14:00:00"));

    Clock::setFixed(QDateTime(QDate(2024, 2, 20), QTime(9, 0)));
    ids.clear();
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, id, QStringLiteral("Joint Checking"), ids, questions));
    // Empty here means that the download succeeded and brought nothing new. A return of the
    // archived rows would show in ids, in the row count and in the balance alike.
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"), {id}), 0);
    EXPECT_EQ(db->GetAccountBalance(id, false), balance);
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(DirectConnectWindowsTest, AnEarlierStartThanTheLastDownloadIsKeptOnlyAfterTheQuestion)
{
    ASSERT_TRUE(m_bank.Start());
    DirectConnectSettings stored;
    stored.User = QStringLiteral("demo");
    stored.Password = QStringLiteral("secret-pass");
    stored.FiOrg = QStringLiteral("TESTBANK");
    stored.FiId = QStringLiteral("1234");
    stored.BankUrl = m_bank.Url();
    // Has a time other than midnight, so the results below show whether the stored value was kept
    // or a new one was built from the date field.
    stored.LastDate = QDateTime(QDate(2024, 2, 10), QTime(14, 0));
    play({{QStringLiteral("OfxSetupPickAccountWindow"), [](QWidget *window) {
               clickOk(static_cast<OfxSetupPickAccountWindow *>(window)->OkCancelButtonsContainer1);
           }}});

    // Declined: the field goes back to the last download and nothing is sent.
    OfxSetupWindow w(0, stored);
    EXPECT_EQ(w.DownloadStartDate->DateValue(), QDate(2024, 2, 10));
    w.DownloadStartDate->SetDateValue(QDate(2024, 1, 15));
    // Index 1 declines the earlier start. The reply must put the field back to 10 February and
    // leave the window open for another try.
    answer({1});
    clickOk(w.OkCancelButtonsContainer1);
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_TRUE(user->questions.at(0).explanation.contains(QStringLiteral("archived or deleted")));
    EXPECT_TRUE(user->questions.at(0).explanation.contains(QStringLiteral("downloaded again")));
    EXPECT_EQ(w.ButtonResult, ButtonResultCancel);
    EXPECT_EQ(w.DownloadStartDate->DateValue(), QDate(2024, 2, 10));
    // The question comes before any traffic, so a declined start costs the bank no request.
    EXPECT_EQ(m_bank.Received().count("<OFX>"), 0);

    // Agreed: the earlier start is the result, at the start of its day.
    w.DownloadStartDate->SetDateValue(QDate(2024, 1, 15));
    answer({0});
    clickOk(w.OkCancelButtonsContainer1);
    // The same date is asked about again after the earlier refusal; each OK with a start before
    // the last download needs its own consent.
    EXPECT_EQ(user->questions.size(), 2);
    EXPECT_EQ(w.ButtonResult, ButtonResultOk);
    EXPECT_EQ(w.Settings().LastDate, QDateTime(QDate(2024, 1, 15), QTime(0, 0)));

    // A later start needs no question; switching Direct Connect off keeps the stored date.
    OfxSetupWindow later(0, stored);
    later.DownloadStartDate->SetDateValue(QDate(2024, 2, 12));
    clickOk(later.OkCancelButtonsContainer1);
    // Moving the start forward from 10 to 12 February cannot fetch old rows twice, so it passes
    // without a question. As the day differs from the stored one, it counts from midnight.
    EXPECT_EQ(later.Settings().LastDate, QDateTime(QDate(2024, 2, 12), QTime(0, 0)));
    OfxSetupWindow off(0, stored);
    off.EnableCheck->setChecked(false);
    clickOk(off.OkCancelButtonsContainer1);
    EXPECT_EQ(off.ButtonResult, ButtonResultOk);
    // Compares the full value, so 14:00 must still be there. Switching on again later can then
    // continue from the last download.
    EXPECT_EQ(off.Settings().LastDate, stored.LastDate);
    EXPECT_EQ(user->questions.size(), 2);

    // An account that never downloaded starts at the default, without a question.
    stored.LastDate = QDateTime();
    OfxSetupWindow fresh(0, stored);
    // An empty stored date leaves nothing to compare with, so the default start is proposed and
    // accepted without the question.
    EXPECT_EQ(fresh.DownloadStartDate->DateValue(), OfxImport::DefaultDownloadStart());
    clickOk(fresh.OkCancelButtonsContainer1);
    EXPECT_EQ(fresh.Settings().LastDate, QDateTime(OfxImport::DefaultDownloadStart(), QTime(0, 0)));
    EXPECT_EQ(user->questions.size(), 2);
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(DirectConnectWindowsTest, EachOkStartsAfreshAndACancelledPickCompletesNothing)
{
    ASSERT_TRUE(m_bank.Start());
    OfxImport::SetInstitutionListHost(hostOf(m_bank.Url()));
    OfxSetupWindow w(0, QStringLiteral("demo"), QStringLiteral("secret-pass"));
    ASSERT_EQ(w.FinancialInstitutionCombo->count(), 1);
    w.FinancialInstitutionCombo->setCurrentIndex(0);
    int picks = 0;
    // The part only counts and clicks nothing, so the account window ends at its initial Cancel.
    play({{QStringLiteral("OfxSetupPickAccountWindow"), [&picks](QWidget *) { ++picks; }}});
    clickOk(w.OkCancelButtonsContainer1);
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(w.ButtonResult, ButtonResultCancel);
    // The address was already taken over from the first bank although the set-up was not
    // completed. It is this leftover that the second half of the test must see cleared.
    EXPECT_EQ(w.BankUrl, m_bank.Url());

    // Another institution typed by hand, at an address that is not https: the
    // first bank's addresses are gone before anything is sent.
    w.ManualInstitutionCheck->setChecked(true);
    w.FiOrgField->setText(QStringLiteral("OTHER"));
    w.FiIdField->setText(QStringLiteral("99"));
    w.FiUrlField->setText(QStringLiteral("http://other.example/ofx"));
    // The first attempt has already reached the bank, so the second is measured against the count
    // from here.
    const int requests = m_bank.Received().count("<OFX>");
    clickOk(w.OkCancelButtonsContainer1);
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts().at(0).contains(QStringLiteral("https://")));
    // The refused address leaves BankUrl empty instead of holding the first bank's value, while
    // FiOrg already shows the new institution. The two can therefore never be a mix of both banks
    // at this point.
    EXPECT_EQ(w.BankUrl, QString());
    EXPECT_EQ(w.FiOrg, QStringLiteral("OTHER"));
    EXPECT_EQ(m_bank.Received().count("<OFX>"), requests);
    EXPECT_EQ(w.ButtonResult, ButtonResultCancel);
}

TEST_F(DirectConnectWindowsTest, NoInstitutionChosenPointsToTheSupportPage)
{
    ASSERT_TRUE(m_bank.Start());
    OfxImport::SetInstitutionListHost(hostOf(m_bank.Url()));
    OfxSetupWindow w(0, QStringLiteral("demo"), QStringLiteral("secret-pass"));
    ASSERT_EQ(w.FinancialInstitutionCombo->count(), 1);
    // Clears the selected row before the text is typed. The typed name matches no row, so the
    // window is left with no institution at all.
    w.FinancialInstitutionCombo->setCurrentIndex(-1);
    w.FinancialInstitutionCombo->setEditText(QStringLiteral("no such bank"));
    clickOk(w.OkCancelButtonsContainer1);
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_EQ(messageTexts().at(0), QStringLiteral("Please select your financial institution.\n\nIf your financial "
                                                   "institution is not listed, please visit ")
                                        + App::WebHost() + QStringLiteral("/support."));
}

TEST_F(DirectConnectWindowsTest, WithoutAListTheInstitutionIsTypedByHand)
{
    ASSERT_TRUE(m_bank.Start());
    OfxImport::SetInstitutionListHost(QString());
    OfxSetupWindow w(1, QString(), QString());
    // An empty host means that no list is configured, which is not an error: no error window
    // appears, and manual entry is switched on from the start.
    EXPECT_FALSE(w.ErrorFiList);
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_TRUE(w.ManualInstitutionCheck->isChecked());
    EXPECT_TRUE(w.FiUrlField->isEnabled());
    // isVisible() is false for any control in a window that is not shown, so the window has to be
    // shown before the status text can be checked.
    w.show();
    EXPECT_TRUE(w.ListStatusText->isVisible());
    EXPECT_TRUE(w.ListStatusText->text().contains(QStringLiteral("No financial institution list is configured")));

    clickOk(w.OkCancelButtonsContainer1);
    // With all fields empty the user id is the one reported. The checks run in a fixed order and
    // stop at the first gap.
    EXPECT_EQ(messageTexts().last(), QStringLiteral("Please enter your user id."));
    w.UserField->setText(QStringLiteral("demo"));
    w.PasswordField->setText(QStringLiteral("secret-pass"));
    w.FiOrgField->setText(QStringLiteral("TESTBANK"));
    w.FiIdField->setText(QStringLiteral("1234"));
    w.FiUrlField->setText(m_bank.Url());
    // This bank lists the accounts: the first is picked.
    play({{QStringLiteral("OfxSetupPickAccountWindow"), [](QWidget *window) {
               clickOk(static_cast<OfxSetupPickAccountWindow *>(window)->OkCancelButtonsContainer1);
           }}});
    clickOk(w.OkCancelButtonsContainer1);
    EXPECT_EQ(w.ButtonResult, ButtonResultOk);
    EXPECT_EQ(w.FiOrg, QStringLiteral("TESTBANK"));
    EXPECT_EQ(w.AccountNumber, QStringLiteral("100011112222"));

    // Switched off: everything but the start date is emptied.
    OfxSetupWindow off(0, QStringLiteral("demo"), QStringLiteral("secret-pass"));
    off.EnableCheck->setChecked(false);
    EXPECT_FALSE(off.UserField->isEnabled());
    clickOk(off.OkCancelButtonsContainer1);
    EXPECT_EQ(off.ButtonResult, ButtonResultOk);
    // This window was given no earlier download, so the comparison can cover the whole structure,
    // start date included, and not just the login and bank fields.
    EXPECT_EQ(off.Settings(), DirectConnectSettings{});
}

TEST_F(DirectConnectWindowsTest, SetUpByHandFromTheKeyboard)
{
    ASSERT_TRUE(m_bank.Start());
    OfxSetupWindow w(0, QString(), QString());
    w.show();
    TestWindows::activate(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(QApplication::focusWidget(), w.UserField);
    // Types into the control that has the focus and then moves on with Tab. No field is addressed
    // by name, so a changed tab order makes the text land in the wrong place and the set-up fail.
    auto type = [](const QString &text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    type(QStringLiteral("demo"));
    EXPECT_EQ(QApplication::focusWidget(), w.PasswordField);
    type(QStringLiteral("secret-pass"));
    // The list is not available: its combo is skipped for the typed details.
    EXPECT_EQ(QApplication::focusWidget(), w.ManualInstitutionCheck);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(QStringLiteral("TESTBANK"));
    type(QStringLiteral("1234"));
    // An empty text sends only the Tab, which leaves the field between the id and the address
    // blank. The focus check after it confirms that exactly one field was skipped.
    type(QString());
    EXPECT_EQ(QApplication::focusWidget(), w.FiUrlField);
    QTest::keyClicks(QApplication::focusWidget(), m_bank.Url());
    play({{QStringLiteral("OfxSetupPickAccountWindow"), [](QWidget *window) {
               auto *pick = static_cast<OfxSetupPickAccountWindow *>(window);
               pick->AccountPopup->setCurrentIndex(1);
               clickOk(pick->OkCancelButtonsContainer1);
           }}});
    // Starts the set-up from the address field. The part for the account window has to be
    // installed before this key, since that window opens while the key is being handled.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Direct Connect setup has been successfully completed.")});
    EXPECT_EQ(w.ButtonResult, ButtonResultOk);
    // The second row was picked, so both the number and the type must come from that entry; taking
    // the first row by default would give the checking account.
    EXPECT_EQ(w.AccountNumber, QStringLiteral("100033334444"));
    EXPECT_EQ(w.BankAccountType, QStringLiteral("MONEYMRKT"));
    EXPECT_EQ(w.FiId, QStringLiteral("1234"));
}

TEST_F(DirectConnectWindowsTest, UnreachableListHostIsToldOnceAndManualSetUpStillWorks)
{
    ASSERT_TRUE(m_bank.Start());
    // Read while the bank is still running. After Stop() nothing answers at this port, which gives
    // an address that is well formed but cannot be reached.
    const QString host = hostOf(m_bank.Url());
    m_bank.Stop();
    OfxImport::SetInstitutionListHost(host);
    // The list is requested in the constructor, so the error is already recorded when the next
    // line runs.
    OfxSetupWindow w(0, QString(), QString());
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors.at(0).message.contains(QStringLiteral("could not be reached")));
    EXPECT_TRUE(user->errors.at(0).message.contains(host));
    EXPECT_EQ(user->errors.at(0).location, QStringLiteral("OfxSetupWindow.Open"));
    // The failed list has been reported once and does not mark the window as unusable; it falls
    // back to typed details just as it does when no list is configured.
    EXPECT_FALSE(w.ErrorFiList);
    EXPECT_TRUE(w.ManualInstitutionCheck->isChecked());
}

TEST_F(DirectConnectWindowsTest, BankThatListsNoAccountsOffersOnlyCancel)
{
    QTemporaryFile data;
    ASSERT_TRUE(data.open());
    data.write(R"({"user":"demo","password":"pw","org":"O","fid":"1","accounts":[]})");
    // Closing writes the text out so that the bank can read it. QTemporaryFile deletes the file
    // only when the object goes, so data has to stay in scope while the bank uses it.
    data.close();
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--data"), data.fileName()}));
    OfxImport::SetInstitutionListHost(hostOf(m_bank.Url()));
    OfxSetupWindow w(1, QStringLiteral("demo"), QStringLiteral("pw"));
    w.FinancialInstitutionCombo->setCurrentIndex(0);
    bool pickOffered = false;
    // Looks at the OK button while the window is open, because the window is gone once the set-up
    // click returns. Cancel is the one way out for the user here.
    play({{QStringLiteral("OfxSetupPickAccountWindow"), [&pickOffered](QWidget *window) {
               auto *pick = static_cast<OfxSetupPickAccountWindow *>(window);
               pickOffered = pick->OkCancelButtonsContainer1->OkButton()->isEnabled();
               pick->OkCancelButtonsContainer1->CancelButton()->click();
           }}});
    clickOk(w.OkCancelButtonsContainer1);
    // This bank lists accounts but has none: only Cancel, and no success.
    EXPECT_FALSE(pickOffered);
    EXPECT_FALSE(messageTexts().contains(QStringLiteral("Direct Connect setup has been successfully completed.")));
    EXPECT_EQ(w.ButtonResult, ButtonResultCancel);
}

// ---- the download assistant ----

TEST_F(DirectConnectWindowsTest, AssistantDownloadsEveryTickedAccountPastAFailingOne)
{
    const int a = givenAccount(QStringLiteral("Alpha"));
    const int b = givenAccount(QStringLiteral("Beta"));
    // Two accounts named Beta show that the assistant works by id. If it looked accounts up by
    // name, the failure of one could be put down to the other.
    const int c = givenAccount(QStringLiteral("Beta")); // same name, another account
    const int offline = givenAccount(QStringLiteral("Offline"));
    // Only accounts with an OfxUser are offered. Offline gets none, so the list has three rows for
    // four accounts.
    for (int id : {a, b, c})
        exec(QStringLiteral("UPDATE Accounts SET OfxUser = 'demo' WHERE ID = ?"), {id});
    Q_UNUSED(offline);

    DirectConnectWindow w;
    ASSERT_EQ(w.AcctList->RowCount(), 3);
    QList<int> listed;
    for (int row = 0; row < 3; ++row) {
        listed << w.AcctList->RowTag(row).toInt();
        EXPECT_EQ(w.AcctList->CellCheck(row, 0), Qt::Checked);
    }
    EXPECT_EQ(listed, (QList<int>{a, b, c}));

    QList<int> contacted;
    // Takes the place of the real download and only reports success or failure, with Beta's first
    // account failing. Nothing is added to the received files, so the result must also say that
    // nothing was imported.
    w.SetDownloader([&](int id, const QString &, QList<OfxImport::FileResult::Received> &) {
        contacted << id;
        return id != b;
    });
    for (int row = 0; row < 3; ++row)
        w.AcctList->SetCellCheck(row, 0, Qt::Unchecked);
    clickOk(w.OkCancelButtonsContainer1);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Please specify the account(s) you want to connect to.")});
    // An empty selection keeps the assistant on its first page, where the accounts can be ticked
    // again.
    EXPECT_EQ(w.MainPanel->currentIndex(), DirectConnectWindow::AccountPage);
    for (int row = 0; row < 3; ++row)
        w.AcctList->SetCellCheck(row, 0, Qt::Checked);

    clickOk(w.OkCancelButtonsContainer1);
    EXPECT_EQ(w.MainPanel->currentIndex(), DirectConnectWindow::FilterPage);
    EXPECT_EQ(w.height(), 380);
    // The first OK only moved on to the filter page; this second one runs the downloads. The
    // account after the failing one must still be contacted.
    clickOk(w.OkCancelButtonsContainer1);
    EXPECT_EQ(contacted, (QList<int>{a, b, c}));
    EXPECT_EQ(w.FailedAccounts, QList<int>{b});
    // Not "Finished": one account was not downloaded.
    EXPECT_EQ(w.StatusText->text(),
              QStringLiteral("1 of 3 account(s) could not be downloaded. Nothing was imported."));
    // A partly failed run still counts as OK. The failures are found in FailedAccounts and in the
    // status text, not in ButtonResult.
    EXPECT_EQ(w.ButtonResult, ButtonResultOk);
    EXPECT_FALSE(w.OkCancelButtonsContainer1->OkButton()->isEnabled());
    EXPECT_TRUE(w.OkCancelButtonsContainer1->CancelButton()->isEnabled());
    EXPECT_EQ(w.OkCancelButtonsContainer1->CancelButton()->text(), QStringLiteral("Close"));
}

TEST_F(DirectConnectWindowsTest, AssistantAgainstTheBankNamesTheFailingAccountAndUpdatesTheOthers)
{
    ASSERT_TRUE(m_bank.Start());
    Clock::setFixed(QDateTime(QDate(2024, 2, 10), QTime(14, 0)));
    const QString password = SecretProtection::Protect(QStringLiteral("secret-pass")).text;
    // Creates an account ready for Direct Connect. Only the name and the account number vary, so
    // the number alone can explain why one of the three downloads fails.
    auto directConnect = [&](const QString &name, const QString &number) {
        const int id = givenAccount(name);
        exec(QStringLiteral("UPDATE Accounts SET OfxUser = 'demo', OfxPassword = ?, OfxAccountNumber = ?, "
                            "OfxRoutingNumber = '021000021', OfxBankAccountType = 'CHECKING', OfxFiId = '1234', "
                            "OfxFiOrg = 'TESTBANK', OfxBankUrl = ?, OfxLastDate = ? WHERE ID = ?"),
             {password, number, m_bank.Url(), QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), id});
        return id;
    };
    const int first = directConnect(QStringLiteral("A Checking"), QStringLiteral("100011112222"));
    // The number is not among the bank's accounts, so the request is sent but cannot bring a
    // statement. The account sits in the middle to show that the one after it is still reached.
    const int second = directConnect(QStringLiteral("B Closed"), QStringLiteral("999999999999"));
    const int third = directConnect(QStringLiteral("C Money Market"), QStringLiteral("100033334444"));

    DirectConnectWindow w;
    // Installs no parts: a modal window would only be recorded and left at its initial result.
    play({});
    clickOk(w.OkCancelButtonsContainer1);
    clickOk(w.OkCancelButtonsContainer1);
    ASSERT_EQ(user->errors.size(), 1);
    // With several accounts in one run the error is of use only if it names the account it belongs
    // to.
    EXPECT_TRUE(user->errors.at(0).message.contains(QStringLiteral("(B Closed)")));
    EXPECT_EQ(w.FailedAccounts, QList<int>{second});
    auto rowsOf = [this](int id) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"), {id}).toInt();
    };
    EXPECT_EQ(rowsOf(first), 3);
    EXPECT_EQ(rowsOf(second), 0);
    EXPECT_EQ(rowsOf(third), 1);
    // Three transactions from the first account and one from the third make the four in the text;
    // the failed account adds none.
    EXPECT_EQ(w.StatusText->text(),
              QStringLiteral("1 of 3 account(s) could not be downloaded. 4 transactions were imported."));
    EXPECT_EQ(w.ButtonResult, ButtonResultOk);
}

TEST_F(DirectConnectWindowsTest, AssistantSaysFinishedOnlyWhenEveryAccountCameIn)
{
    for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Beta")})
        exec(QStringLiteral("UPDATE Accounts SET OfxUser = 'demo' WHERE ID = ?"), {givenAccount(name)});
    struct Case
    {
        // One outcome for each download, in the order in which the accounts are contacted.
        QList<bool> succeeds;
        QString status;
    };
    const Case cases[] = {
        {{true, true}, QStringLiteral("Finished. Nothing new was imported.")},
        {{false, true}, QStringLiteral("1 of 2 account(s) could not be downloaded. Nothing was imported.")},
        {{false, false}, QStringLiteral("2 of 2 account(s) could not be downloaded. Nothing was imported.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        DirectConnectWindow w;
        int call = 0;
        // Takes the outcomes one after another. value() gives false past the end of the list
        // instead of failing, so the check that call is 2 is what catches a download too many.
        w.SetDownloader([&](int, const QString &, QList<OfxImport::FileResult::Received> &) { return c.succeeds.value(call++); });
        play({});
        clickOk(w.OkCancelButtonsContainer1);
        clickOk(w.OkCancelButtonsContainer1);
        EXPECT_EQ(call, 2);
        // A single failure is enough to replace the word Finished, and the count covers the case
        // where no account came in at all.
        EXPECT_EQ(w.StatusText->text(), c.status);
        EXPECT_TRUE(w.OkCancelButtonsContainer1->CancelButton()->isEnabled());
    }
}

// Each online request of Direct Connect, against a bank that never answers:
// the progress window shows with the request's text, Escape ends the request
// at once (far before its deadline), no error window follows, nothing is
// stored and the window takes input again.
TEST_F(DirectConnectWindowsTest, EscapeEndsARequestToASilentBankAtOnce)
{
    SilentServer bank;
    ASSERT_TRUE(bank.listening);
    const QString password = SecretProtection::Protect(QStringLiteral("secret-pass")).text;
    const QDateTime lastDate(QDate(2024, 1, 1), QTime(0, 0));
    const int account = givenAccount(QStringLiteral("Checking"));
    exec(QStringLiteral("UPDATE Accounts SET OfxUser = 'demo', OfxPassword = ?, OfxAccountNumber = '100011112222', "
                        "OfxRoutingNumber = '021000021', OfxBankAccountType = 'CHECKING', OfxFiId = '1234', "
                        "OfxFiOrg = 'TESTBANK', OfxBankUrl = ?, OfxLastDate = ? WHERE ID = ?"),
         {password, bank.Url(QStringLiteral("/ofx")), QVariant(lastDate), account});
    // The state before the requests, compared again after the last case. A cancelled request must
    // neither add rows nor move the last download date, or the next download would skip days that
    // never arrived.
    const int transactionsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt();
    const QVariant storedDate = scalar(QStringLiteral("SELECT OfxLastDate FROM Accounts WHERE ID = ?"), {account});

    struct Case
    {
        const char *request;
        QString label;
        // Runs the request in a window of its own (escape around the step
        // that sends it) and checks that window after.
        std::function<void(const std::function<void(const std::function<void()> &)> &)> run;
    };
    // Filled in by escaping and read in the loop below. They are declared outside because each
    // case sends its request from deep inside its own run function.
    bool pressed = false;
    qint64 shownAfter = -1;
    qint64 afterPress = -1;
    QString label;
    // The time from the Escape to the end of the step.
    const auto escaping = [&](const std::function<void()> &step) {
        // Must exist before the step starts, because the step does not return until the request
        // has ended. The measurements are read right after it, while the helper is still alive.
        EscapeOnProgressWindow escape;
        step();
        pressed = escape.Pressed();
        shownAfter = escape.ShownAfter();
        afterPress = escape.SincePressed();
        label = escape.Label();
    };
    const Case cases[] = {
        {"statement download", QStringLiteral("Connecting to Checking..."),
         [&](const auto &escape) {
             DirectConnectWindow w;
             w.show();
             // Moves to the filter page, which sends nothing, and so stays outside the measured
             // step. Only the second OK contacts the bank.
             clickOk(w.OkCancelButtonsContainer1);
             escape([&] { clickOk(w.OkCancelButtonsContainer1); });
             EXPECT_EQ(w.StatusText->text(), QStringLiteral("The download was cancelled. Nothing was imported."));
             // A cancelled account is not a failed one, so the list stays empty and the text
             // speaks of a cancelled download instead of counting failures.
             EXPECT_EQ(w.FailedAccounts, QList<int>());
             // The assistant's Close button takes the keyboard again.
             QPushButton *close = w.OkCancelButtonsContainer1->CancelButton();
             ASSERT_TRUE(close->isEnabled());
             // Space presses a focused button. The assistant closes only if the progress window
             // has really given input back to it.
             QTest::keyClick(close, Qt::Key_Space);
             EXPECT_FALSE(w.isVisible());
         }},
        {"institution list", QStringLiteral("Downloading the financial institution list..."),
         [&](const auto &escape) {
             OfxImport::SetInstitutionListHost(hostOf(bank.Url(QStringLiteral("/ofx"))));
             std::unique_ptr<OfxSetupWindow> w;
             // The request is made by the constructor, so the construction itself is the step to
             // cancel. The pointer keeps the window alive after the step so that its state can be
             // checked.
             escape([&] { w = std::make_unique<OfxSetupWindow>(0, QString(), QString()); });
             // Emptied again at once; otherwise the window of the next case would ask the silent
             // bank for the list before its own request.
             OfxImport::SetInstitutionListHost(QString());
             EXPECT_TRUE(w->ListStatusText->text().contains(QStringLiteral("was cancelled")));
             EXPECT_TRUE(w->ManualInstitutionCheck->isChecked());
         }},
        {"institution profile", QStringLiteral("Connecting to your financial institution..."),
         [&](const auto &escape) {
             OfxSetupWindow w(0, QString(), QString());
             w.show();
             w.UserField->setText(QStringLiteral("demo"));
             w.PasswordField->setText(QStringLiteral("secret-pass"));
             w.FiOrgField->setText(QStringLiteral("TESTBANK"));
             w.FiIdField->setText(QStringLiteral("1234"));
             w.FiUrlField->setText(bank.Url(QStringLiteral("/ofx")));
             escape([&] { clickOk(w.OkCancelButtonsContainer1); });
             EXPECT_NE(w.ButtonResult, ButtonResultOk);
             EXPECT_TRUE(w.isVisible());
             // The set-up window takes typing again.
             w.UserField->setFocus();
             QTest::keyClicks(w.UserField, QStringLiteral("x"));
             // setText leaves the cursor at the end, so the typed letter turns demo into demox.
             // The text would stay as it was if the window were still blocked.
             EXPECT_EQ(w.UserField->text(), QStringLiteral("demox"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        const qsizetype callers = bank.callers.size();
        // Reset for each case, so a request that never showed the progress window cannot pass on
        // the result of the case before.
        pressed = false;
        c.run(escaping);
        ASSERT_TRUE(pressed) << "no progress window during the request";
        // The progress window may not appear before its delay has run out, which keeps it from
        // flashing up during quick requests.
        EXPECT_GE(shownAfter, ProgressWindow::kShowDelayMs);
        EXPECT_EQ(label, c.label);
        // Measured in milliseconds from the key press to the end of the step, so the request must
        // stop within a second of Escape.
        EXPECT_LT(afterPress, 1000);
        // More callers than before show that the request had reached the bank; without this a
        // request that was never sent would look like one cancelled promptly.
        EXPECT_GT(bank.callers.size(), callers);
        EXPECT_EQ(ProgressWindow::Current(), nullptr);
        EXPECT_TRUE(user->errors.isEmpty());
        user->errors.clear();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), transactionsBefore);
    EXPECT_EQ(scalar(QStringLiteral("SELECT OfxLastDate FROM Accounts WHERE ID = ?"), {account}), storedDate);
}

} // namespace
