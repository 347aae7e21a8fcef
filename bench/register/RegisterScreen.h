#pragma once

#include "core/App.h"
#include "support/BenchCleanup.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/RegisterListBox.h"

#include <QApplication>

#include <map>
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

// The register of the file makeFile gives for count transactions (made once
// for each count), opened once for every benchmark of that count in a row.
inline RegisterScreen &registerScreenOf(int count, QString (*makeFile)(int))
{
    static std::unique_ptr<RegisterScreen> *shown = [] {
        auto *held = new std::unique_ptr<RegisterScreen>();
        BenchData::DeleteAtEnd(held);
        return held;
    }();
    static std::map<int, QString> files;
    static int shownCount = 0;
    if (!*shown || shownCount != count) {
        shown->reset();
        if (!files.count(count))
            files[count] = makeFile(count);
        *shown = openRegisterScreen(files[count]);
        shownCount = count;
    }
    return **shown;
}
