// The configuration page inside the program's main window.
#include "app/core/App.h"
#include "app/core/Clock.h"
#include "app/core/MainFileTypes.h"
#include "editors/AccountWindow.h"
#include "editors/ItemEditorRegistration.h"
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

class ConfigurationPageInMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        MainFileTypes::_Initialize();
        App::ResetState();
        Preferences::BackupFolderPath = newTestFolder(QStringLiteral("backups"));
        QFile::remove(Preferences::PreferencesFilePath());
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
        RecordEditors::RegisterItemEditors();
        ConfigurationPage::SetMenuChooser([](QWidget *, const QStringList &) { return QStringLiteral("&Account..."); });

        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Home.cqd"));
        auto db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Savings', 0, 1)"),
                               {}, true);
        db->close();
        App::LastFile = path;
        window = new MainWindow();
        App::MainWindowPointer = window;
        window->show();
        window->InitiateWindow();
    }
    void TearDown() override
    {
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
    ScopedKeyring scopedKeyring{keyring};
    MainWindow *window = nullptr;
};

} // namespace

TEST_F(ConfigurationPageInMainWindow, ShowingThePageFillsTheLists)
{
    window->SwitchPage(MainWindow::PageConfiguration, -1);
    EXPECT_EQ(cells(window->AccountList()), QStringList{QStringLiteral("Savings")});
    EXPECT_EQ(cells(window->NumberItemList()).size(), 5);
    EXPECT_EQ(window->AccountList()->DefaultRowHeight(), 2 * Preferences::GridFontSize);
}

TEST_F(ConfigurationPageInMainWindow, AddedAccountIsSelectedAndShownInTheSidebar)
{
    window->SwitchPage(MainWindow::PageConfiguration, -1);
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
