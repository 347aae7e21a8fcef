// The register page as the main window carries it: its list, its Add and
// Edit buttons, the double-click timer, the balance cache and the menus.
#include "ui/mainwindow/MainWindow.h"

#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/SearchFieldContainer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace {

// The menu bar is the application's; its menus and items are found by name.
template <typename T>
T *findByName(QWidget *window, const QString &name)
{
    if (T *found = window->findChild<T *>(name))
        return found;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QStringLiteral("MainMenuBar")) {
            if (T *found = widget->findChild<T *>(name))
                return found;
        }
    }
    return nullptr;
}

class MainWindowRegisterHost final : public RegisterPageHost
{
public:
    explicit MainWindowRegisterHost(MainWindow &window)
        : m_window(window)
    {
    }

    QWidget *PageWindow() override { return &m_window; }
    RegisterListBox *RegisterList() override { return m_window.RegisterList(); }
    void StoreAccountBalance(int accountId, Money balance) override
    {
        if (m_window.mAccountBalanceDict)
            (*m_window.mAccountBalanceDict)[accountId] = balance;
    }
    void PopulateContentsListBalances() override { m_window.PopulateContentsListBalances(); }
    // The page has set its own flag, which the button's handler reads.
    void PushEditTxBtn() override { m_window.EditTxBtn()->Push(); }
    QMenu *EditMenu() override { return findByName<QMenu>(&m_window, QStringLiteral("EditMenu")); }
    QAction *ViewPayeeInfoItem() override { return findByName<QAction>(&m_window, QStringLiteral("ViewPayeeInfo")); }
    void UpdateMenus() override
    {
        // The menu bar brings its items up to date before a menu shows.
        if (QMenu *menu = EditMenu())
            Q_EMIT menu->aboutToShow();
    }
    void RunMenuItem(const QString &name) override
    {
        if (QAction *item = findByName<QAction>(&m_window, name))
            item->trigger();
    }
    void OpenPortfolio() override { m_window.PortfolioBtn()->Push(); }
    QTimer *DoubleClickTimerControl() override { return m_window.DoubleClickTimer(); }
    QString RegisterSearch() override { return m_window.RegisterSearch(); }
    void ApplyPendingSearch() override { m_window.SearchField()->ApplyPendingSearch(); }

private:
    MainWindow &m_window;
};

} // namespace

void MainWindow::ConnectRegisterPage()
{
    mRegisterPage = new RegisterPage(std::make_unique<MainWindowRegisterHost>(*this), this);
    connect(m_AddTxBtn, &PushBevelButton::Action, this, [this] { mRegisterPage->AddTxBtn_Action(); });
    connect(m_EditTxBtn, &PushBevelButton::Action, this, [this] { mRegisterPage->EditTxBtn_Action(false); });
    connect(m_DeleteTxBtn, &PushBevelButton::Action, this, [this] { mRegisterPage->DeleteTxBtn_Action(); });
    ConnectRegisterViewControls();
}

void MainWindow::RefreshPage()
{
    mRegisterPage->RefreshPage();
}

void MainWindow::RefreshBalances(bool contents, bool registerList)
{
    mRegisterPage->RefreshBalances(contents, registerList);
}

void MainWindow::OpenTransaction(const QString &itemId, int row, bool cleared, bool hideAddMore, bool inWindow,
                                 int focusColumn)
{
    mRegisterPage->OpenTransaction(itemId, row, cleared, hideAddMore, inWindow, focusColumn);
}
