/*
 * Connects seven menu items to MainWindow member functions and adds a rule that enables some of
 * them according to App::CurrentPage. Both go through MenuBinding: a chosen item calls back into
 * the window given here, so that window must outlive its bindings. The rule only switches items
 * on, so it relies on them being off when it runs.
 */
#include "app/PageCommandBinding.h"

#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/core/App.h"
#include "ui/mainwindow/MainWindow.h"

#include <QAction>

void BindPageCommands(MainWindow *window)
{
    const struct
    {
        const char *item;
        bool (MainWindow::*handler)();
    } bindings[] = {
        {"EditAddItem", &MainWindow::_EditAddItem_Action},
        {"EditEditItem", &MainWindow::_EditEditItem_Action},
        {"EditDelete", &MainWindow::_EditDelete_Action},
        {"EditSelectAll", &MainWindow::_EditSelectAll_Action},
        {"EditDeselectAll", &MainWindow::_EditDeselectAll_Action},
        {"EditViewItem", &MainWindow::_EditViewItem_Action},
        {"FileOpenRemoteFile", &MainWindow::_FileOpenRemoteFile_Action},
    };
    for (const auto &binding : bindings) {
        // The pointer is copied because the closure outlives the local table that the loop
        // variable refers to.
        const auto handler = binding.handler;
        MenuBinding::AddWindowHandler(window, QString::fromLatin1(binding.item),
                                      [window, handler] { return (window->*handler)(); });
    }
    MenuBinding::AddWindowEnableHandler(window, [] {
        auto enable = [](const char *name) {
            if (QAction *item = MainMenuBar::Instance()->FindItem(QString::fromLatin1(name)))
                item->setEnabled(true);
        };
        if (App::CurrentPage == MainWindow::PageConfiguration || App::CurrentPage == MainWindow::PageRegister) {
            enable("EditAddItem");
            enable("EditEditItem");
            enable("EditDelete");
        }
        // The register page passes both tests and gets five items; the configuration page gets the
        // first three.
        if (App::CurrentPage == MainWindow::PageRegister) {
            enable("EditSelectAll");
            enable("EditDeselectAll");
        }
    });
}
