#pragma once

#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/RegisterListBox.h"

#include <QApplication>

#include <memory>

// The main window as a register bench opens it, shown on the first bank
// account's register, newest first; gone with the window and its file.
struct RegisterScreen
{
    MainWindow *window = nullptr;
    int account = 0;
    ~RegisterScreen()
    {
        App::MainDatabase.reset();
        App::MainWindowPointer = nullptr;
        delete window;
    }
    RegisterListBox &list() const { return *window->RegisterList(); }
};

inline std::unique_ptr<RegisterScreen> openRegisterScreen(const QString &file)
{
    App::ResetState();
    App::LastFile = file;
    Preferences::SortColumn = RegisterColumns::FromPreferences().date + 1;
    Preferences::SortBackwards = true;
    auto shown = std::make_unique<RegisterScreen>();
    shown->window = new MainWindow();
    App::MainWindowPointer = shown->window;
    shown->window->resize(1200, 800);
    shown->window->show();
    shown->window->InitiateWindow();
    shown->account =
        App::MainDatabase->select(QStringLiteral("SELECT MIN(ID) FROM Accounts WHERE Type = 0"))->fieldAt(0).integerValue();
    shown->window->SwitchPage(MainWindow::PageRegister, shown->account);
    QApplication::processEvents();
    return shown;
}
