#include "app/RegisterMenuBinding.h"

#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/RegisterPage.h"

void BindRegisterMenuItems(MainWindow &window)
{
    static const char *const items[] = {"EditDelete",      "EditMarkCleared", "EditMarkUncleared", "EditCut",
                                        "EditCopy2",       "EditPaste",       "EditSetCategory",   "EditSetPayee",
                                        "EditSetNumber",   "EditSetMemo",     "ViewPayeeInfo"};
    for (const char *item : items) {
        const QString name = QString::fromLatin1(item);
        // Off the register page the command is not the register's: another
        // handler of the item (the configuration page's Delete) runs.
        MenuBinding::AddWindowHandler(&window, name, [&window, name] { return window.Register()->RunCommand(name); });
    }
    MenuBinding::AddWindowEnableHandler(&window, [&window] {
        for (const QString &name : window.Register()->EnabledMenuItems())
            MainMenuBar::Instance()->EnableItem(name);
    });
}
