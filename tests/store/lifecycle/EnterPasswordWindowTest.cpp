/*
 * Checks the password prompt that appears when an encrypted data file is opened, both through a
 * real load and on the window alone. The fixture encrypts a new file and installs the window as
 * the prompt; a scripted handler then plays the user each time the load shows a modal window. That
 * handler records what each prompt displayed before it types, and the tests compare these records
 * after the load returns. The script must be set before the load, which runs the prompts within
 * its own call.
 */
#include "store/lifecycle/EnterPasswordWindow.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"
#include "ui/toolkit/ButtonBars.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace {

class PasswordPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        // Reset comes before the install, since the hooks are shared by the whole program and a
        // later reset could take the prompt away again.
        OpeningHooks::Reset();
        EnterPasswordWindow::InstallAsPasswordPrompt();
        path = QDir(newTestFolder()).filePath(QStringLiteral("Household Budget.cqd"));
        std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->encrypt("Open Sesame"));
    }
    void TearDown() override { OpeningHooks::Reset(); }

    // The user types each text in turn into a fresh prompt and presses OK;
    // when the texts run out, Cancel.
    void userTypes(const QStringList &texts)
    {
        user->onModal = [this, texts](QWidget *window) {
            auto *prompt = qobject_cast<EnterPasswordWindow *>(window);
            ASSERT_TRUE(prompt);
            EXPECT_EQ(prompt->windowType(), Qt::Dialog); // a dialog to the window manager, not a tool window
            shownNames << prompt->FilenameLabel()->text();
            fieldsAtStart << prompt->PasswordField()->text();
            // With two texts, the calls see attempts at 0 and 1 and type; a third would see 2 and
            // cancel, so a load that keeps asking still ends.
            if (attempts >= texts.size()) {
                prompt->OkCancelButtonsContainer1()->CancelButton()->click();
                return;
            }
            prompt->PasswordField()->setText(texts.at(attempts++));
            prompt->OkCancelButtonsContainer1()->OkButton()->click();
        };
    }

    ScopedScriptedInteraction user;
    QString path;
    int attempts = 0;
    QStringList shownNames;
    QStringList fieldsAtStart;
};

TEST_F(PasswordPromptTest, OpensAfterAWrongAndTheRightPasswordEachInAFreshPrompt)
{
    // The two texts differ only in case, so the first must fail.
    userTypes({QStringLiteral("open sesame"), QStringLiteral("Open Sesame")});

    std::shared_ptr<AppDatabase> db = AppDatabase::LoadDatabase(path, nullptr, false);

    ASSERT_TRUE(db);
    EXPECT_EQ(user->modalWindows, QStringList({QStringLiteral("EnterPasswordWindow"),
                                               QStringLiteral("EnterPasswordWindow")}));
    EXPECT_EQ(shownNames, QStringList({QStringLiteral("Household Budget.cqd"),
                                       QStringLiteral("Household Budget.cqd")}));
    // Read before typing: the wrong text carried over into the second prompt would show here.
    EXPECT_EQ(fieldsAtStart, QStringList({QString(), QString()}));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.first().text,
              QStringLiteral("The password you have entered is incorrect, please try again."));
}

TEST_F(PasswordPromptTest, CancelGivesNoDatabaseAndNoMessage)
{
    // An empty script cancels the first prompt, as 0 >= 0.
    userTypes({});

    EXPECT_FALSE(AppDatabase::LoadDatabase(path, nullptr, false));
    EXPECT_EQ(user->modalWindows.size(), 1);
    EXPECT_TRUE(user->messages.isEmpty());
}

TEST(EnterPasswordWindow, OkKeepsTheTextAsTypedAndCancelKeepsNothing)
{
    EnterPasswordWindow ok;
    EXPECT_EQ(ok.windowTitle(), QStringLiteral("Coinquill Password"));
    EXPECT_EQ(ok.size(), QSize(445, 138));
    EXPECT_EQ(ok.FilenameLabel()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(ok.PasswordField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(ok.OkCancelButtonsContainer1()->OkButton()->isDefault());
    // Outer spaces and mixed case would expose any trimming or case folding.
    ok.PasswordField()->setText(QStringLiteral("  Mixed Case  "));
    ok.OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(ok.ButtonResult, ButtonResultOk);
    EXPECT_EQ(ok.Password, QStringLiteral("  Mixed Case  "));

    EnterPasswordWindow cancelled;
    // Text is typed first, so that an empty Password below shows Cancel dropped it.
    cancelled.PasswordField()->setText(QStringLiteral("typed"));
    cancelled.OkCancelButtonsContainer1()->CancelButton()->click();
    EXPECT_EQ(cancelled.ButtonResult, ButtonResultCancel);
    EXPECT_TRUE(cancelled.Password.isEmpty());
}

} // namespace
