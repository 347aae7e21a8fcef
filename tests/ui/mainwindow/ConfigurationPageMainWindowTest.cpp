// The configuration page inside the program's main window.
#include "core/App.h"
#include "core/Clock.h"
#include "editors/AccountWindow.h"
#include "editors/ItemEditorRegistration.h"
#include "editors/PayeeWindow.h"
#include "platform/keyring/Keyring.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "ui/mainwindow/ConfigurationPage.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

// Runs the real main window on a freshly made database file, with a scripted user, a keyring of
// its own and a fixed clock. The globals and the file must be in place before the window starts,
// which sets the order in SetUp. TearDown deletes the window before it resets what the window may
// still use.
class ConfigurationPageInMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One QApplication serves the whole run, so closing the window of one test must not end
        // it.
        QApplication::setQuitOnLastWindowClosed(false);
        App::ResetState();
        Preferences::BackupFolderPath = newTestFolder(QStringLiteral("backups"));
        // The tests of one program share a temporary HOME, so preferences saved by an earlier test
        // would otherwise carry over.
        QFile::remove(Preferences::PreferencesFilePath());
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
        RecordEditors::RegisterItemEditors();
        ConfigurationPage::SetMenuChooser([](QWidget *, const QStringList &) { return QStringLiteral("&Account..."); });

        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Home.cqd"));
        auto db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Savings', 0, 1)"),
                               {}, true);
        // The seeding connection is closed before the window is created. The window gets the file
        // through App::LastFile, which must be set before InitiateWindow().
        db->close();
        App::LastFile = path;
        window = new MainWindow();
        App::MainWindowPointer = window;
        window->show();
        window->InitiateWindow();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed assertion in SetUp; window is then still
        // null and deleting it does nothing.
        delete window;
        ConfigurationPage::SetMenuChooser(nullptr);
        Clock::reset();
        App::ResetState();
    }

    static QStringList cells(const ThemedListBox *list)
    {
        QStringList texts;
        for (int row = 0; row < list->RowCount(); ++row)
            texts << list->Cell(row, 0);
        return texts;
    }

    ScopedScriptedInteraction user;
    MemoryKeyring keyring;
    // Declared after keyring, which it is built from, so it is destroyed before it.
    ScopedKeyring scopedKeyring{keyring};
    MainWindow *window = nullptr;
};

} // namespace

TEST_F(ConfigurationPageInMainWindow, ShowingThePageFillsTheLists)
{
    window->SwitchPage(MainWindow::PageConfiguration, -1);
    EXPECT_EQ(cells(window->AccountList()), QStringList{QStringLiteral("Savings")});
    // A new database already holds five number presets, so this list fills without any seeding.
    EXPECT_EQ(cells(window->NumberItemList()).size(), 5);
    EXPECT_EQ(window->AccountList()->DefaultRowHeight(), 2 * Preferences::GridFontSize);
}

TEST_F(ConfigurationPageInMainWindow, AddedAccountIsSelectedAndShownInTheSidebar)
{
    window->SwitchPage(MainWindow::PageConfiguration, -1);
    // Runs inside runModal() while the button push below is still in progress, so it has to be set
    // beforehand.
    user->onModal = [](QWidget *w) {
        auto *editor = qobject_cast<AccountWindow *>(w);
        ASSERT_TRUE(editor);
        editor->NameField->setText(QStringLiteral("Checking"));
        editor->RecordButtonsContainer1->RecordButton()->click();
    };
    window->CfgAddBtn()->Push();

    ASSERT_EQ(window->AccountList()->SelectedRows().size(), 1);
    EXPECT_EQ(window->AccountList()->Cell(window->AccountList()->ListIndex(), 0), QStringLiteral("Checking"));
    EXPECT_EQ(App::CurrentPage, 3);
    bool inSidebar = false;
    for (int row = 0; row < window->ContentsList()->RowCount(); ++row)
        inSidebar = inSidebar || window->ContentsList()->Cell(row, 0) == QStringLiteral("Checking");
    EXPECT_TRUE(inSidebar);
}

TEST_F(ConfigurationPageInMainWindow, EditMenuItemCommandsFollowThePageOnShow)
{
    QStringList menus;
    ConfigurationPage::SetMenuChooser([&menus](QWidget *, const QStringList &items) {
        // Noting the first entry is enough to tell that the menu came up. The empty string
        // returned dismisses it, so no editor follows.
        menus << items.first();
        return QString();
    });
    window->SwitchPage(MainWindow::PageOverview, -1);
    // The commands return true on this page too, so the return value alone does not show whether
    // they did anything; the empty menu and message lists do.
    EXPECT_TRUE(window->_EditAddItem_Action());
    EXPECT_TRUE(window->_EditEditItem_Action());
    EXPECT_TRUE(window->_EditDelete_Action());
    EXPECT_TRUE(menus.isEmpty());
    EXPECT_TRUE(user->messages.isEmpty());

    window->SwitchPage(MainWindow::PageConfiguration, -1);
    EXPECT_TRUE(window->_EditAddItem_Action());
    EXPECT_EQ(menus, QStringList{QStringLiteral("&Account...")});
    EXPECT_TRUE(window->_EditEditItem_Action());
    EXPECT_TRUE(window->_EditDelete_Action());
    // One message comes from Edit and one from Delete, as nothing is selected in the lists yet.
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Please select the item you want to edit from the list."));
    EXPECT_EQ(user->messages[1].text, QStringLiteral("Please select the items you want to delete from the list."));

    // Edit Item reaches the button also while the number items list disables it.
    window->NumberItemList()->setFocus();
    window->NumberItemList()->SetListIndex(0);
    // Edit needs a selected row to open an editor, so the expectation below also requires the
    // selection in the focused list to outlast this call.
    window->ConfigPage().ClearListSelections();
    user->onModal = [](QWidget *w) { EXPECT_STREQ(w->metaObject()->className(), "NumberItemWindow"); };
    EXPECT_TRUE(window->_EditEditItem_Action());
    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("NumberItemWindow")});
}

TEST_F(ConfigurationPageInMainWindow, PayeeAddedFromThePageIsSelected)
{
    window->SwitchPage(MainWindow::PageConfiguration, -1);
    ConfigurationPage::SetMenuChooser([](QWidget *, const QStringList &) { return QStringLiteral("&Payee..."); });
    user->onModal = [](QWidget *w) {
        auto *editor = qobject_cast<PayeeWindow *>(w);
        ASSERT_TRUE(editor);
        editor->NameField->setText(QStringLiteral("Grocer"));
        editor->RecordButtonsContainer1->RecordButton()->click();
    };
    window->CfgAddBtn()->Push();
    ASSERT_EQ(window->PayeeList()->SelectedRows().size(), 1);
    EXPECT_EQ(window->PayeeList()->Cell(window->PayeeList()->ListIndex(), 0), QStringLiteral("Grocer"));
}
