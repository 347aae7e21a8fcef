// The Tools menu's Preferences command with the main window open.
#include "core/App.h"
#include "core/Clock.h"
#include "platform/keyring/Keyring.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/options/OptionsWindow.h"
#include "ui/options/ColourSwatch.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/RegisterListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include <functional>

namespace {

// Each test gets a new data file with one account and one withdrawal, shown in a real main window.
class OptionsCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Otherwise closing the last window could end the application object that later tests
        // still use.
        QApplication::setQuitOnLastWindowClosed(false);
        App::ResetState();
        Preferences::AssignDefaults(1400, 900);
        Preferences::BackupFolderPath = newTestFolder(QStringLiteral("backups"));
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Home.cqd"));
        auto db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Savings', 0, 1)"),
                               {}, true);
        // Read before the next insert, which would replace the last row id.
        account = static_cast<int>(db->LastRowId());
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, Memo) "
                                              "VALUES (?, '2024-04-02', 12.5, 'lunch')"),
                               {account}, true);
        // The file is closed here so that the main window opens it by itself through
        // App::LastFile.
        db->close();
        App::LastFile = path;
        window = new MainWindow();
        App::MainWindowPointer = window;
        window->show();
        window->InitiateWindow();
    }
    void TearDown() override
    {
        // The window goes first, so it is not alive while the clock, preferences and App state are
        // reset.
        delete window;
        Clock::reset();
        Preferences::AssignDefaults(1400, 900);
        App::ResetState();
    }

    QStringList headings() const
    {
        QStringList texts;
        const RegisterListBox *list = window->RegisterList();
        for (int column = 0; column < list->ColumnCount(); ++column)
            texts << list->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        return texts;
    }
    // Plays the user in the dialog: changes what `change` does, then OK or Cancel.
    void runCommand(const std::function<void(OptionsWindow &)> &change, bool ok)
    {
        // Installed before the command, because the command blocks in the modal dialog until this
        // handler clicks a button. Borrowing change and ok by reference works since the dialog
        // runs inside this call.
        user->onModal = [&](QWidget *w) {
            auto *dialog = qobject_cast<OptionsWindow *>(w);
            ASSERT_NE(dialog, nullptr);
            change(*dialog);
            auto *buttons = dialog->controls().OkCancelButtonsContainer1;
            (ok ? buttons->OkButton() : buttons->CancelButton())->click();
        };
        EXPECT_TRUE(App::_ToolsOptions_Action());
    }

    ScopedScriptedInteraction user;
    MemoryKeyring keyring;
    // Declared after the keyring it refers to, so it is destroyed first.
    ScopedKeyring scopedKeyring{keyring};
    MainWindow *window = nullptr;
    int account = 0;
};

// Each press of Up moves the row and the selection with it, so the loop ends at row 0. From the
// default order Memo starts at row 5 and takes five presses.
void moveMemoToTheTop(OptionsWindow &dialog)
{
    ThemedListBox *list = dialog.controls().ColumnList;
    for (int row = 0; row < list->RowCount(); ++row) {
        if (list->Cell(row, 0) == QLatin1String("Memo"))
            list->SetListIndex(row);
    }
    while (list->ListIndex() > 0)
        dialog.controls().UpButton->click();
}

} // namespace

TEST_F(OptionsCommand, OkShowsTheNewColumnOrderInTheOpenRegisterAtOnce)
{
    window->SwitchPage(MainWindow::PageRegister, account);
    const QStringList before = headings();
    // Memo is row 5 in the dialog but heading 6 in the register, since Amount fills two register
    // columns.
    ASSERT_EQ(before.indexOf(QStringLiteral("Memo")), 6);
    runCommand(moveMemoToTheTop, true);
    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("OptionsWindow")});
    EXPECT_EQ(Preferences::mMemoColumnIndex, 1);
    const QStringList after = headings();
    EXPECT_EQ(after.indexOf(QStringLiteral("Memo")), 0);
    // The first three headings keep their order and sit one place further right.
    EXPECT_EQ(after.mid(1, 3), before.mid(0, 3));
    // The cells must follow the headings: the first cell now holds the memo of the only
    // transaction.
    EXPECT_EQ(window->RegisterList()->Cell(0, 0), QStringLiteral("lunch"));
}

TEST_F(OptionsCommand, OkRestylesTheMainWindowsListsAndCancelLeavesThem)
{
    // The same edits are used for both runs, so only the button makes the difference.
    auto change = [](OptionsWindow &dialog) {
        dialog.controls().BGColorRect->SetFillColor(Preferences::Rgb(10, 20, 30));
        dialog.controls().GridFontSizeCombo->setCurrentText(QStringLiteral("20"));
    };
    const QColor bgBefore = window->AccountList()->CustomBgColor;
    const int sizeBefore = window->AccountList()->CustomTextSize;
    // Cancel runs first, while the lists and preferences still have their old values to compare
    // with.
    runCommand(change, false);
    EXPECT_EQ(window->AccountList()->CustomBgColor, bgBefore);
    EXPECT_EQ(window->AccountList()->CustomTextSize, sizeBefore);
    EXPECT_EQ(Preferences::GridFontSize, 12);

    runCommand(change, true);
    // A braced list needs one element type, so the register list is cast to the base class the
    // others already have.
    for (ThemedListBox *list : {static_cast<ThemedListBox *>(window->RegisterList()), window->AccountList(),
                                window->PayeeList(), window->ImportFilterList()}) {
        EXPECT_EQ(list->CustomBgColor, QColor(10, 20, 30));
        EXPECT_EQ(list->CustomTextSize, 20);
        EXPECT_EQ(list->DefaultRowHeight(), 40);
    }
    // The sidebar takes the size but keeps its own colours.
    EXPECT_EQ(window->ContentsList()->CustomTextSize, 20);
    // At text size 20 a sidebar row is 48 high, against 40 in the other lists.
    EXPECT_EQ(window->ContentsList()->DefaultRowHeight(), 48);
    EXPECT_NE(window->ContentsList()->CustomBgColor, QColor(10, 20, 30));
}
