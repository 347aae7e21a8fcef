// The Edit menu's item commands, which act through the buttons of the page on
// show so that a menu command and a click behave alike, and the small
// commands of the main window's own.
#include "ui/mainwindow/MainWindow.h"

#include "core/App.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include <numeric>

bool MainWindow::_EditAddItem_Action()
{
    switch (App::CurrentPage) {
    case PageRegister:
        m_AddTxBtn->Push();
        break;
    case PageConfiguration:
        mConfigurationControls.CfgAddBtn->Push();
        break;
    default:
        break;
    }
    return true;
}

bool MainWindow::_EditEditItem_Action()
{
    switch (App::CurrentPage) {
    case PageRegister:
        // The button opens the selected row at once instead of its popup.
        mRegisterPage->mNoEditPopup = true;
        m_EditTxBtn->Push();
        mRegisterPage->mNoEditPopup = false;
        break;
    case PageConfiguration:
        mConfigurationControls.CfgEditBtn->Push();
        break;
    default:
        break;
    }
    return true;
}

bool MainWindow::_EditDelete_Action()
{
    switch (App::CurrentPage) {
    case PageRegister:
        m_DeleteTxBtn->Push();
        break;
    case PageConfiguration:
        mConfigurationControls.CfgDeleteBtn->Push();
        break;
    default:
        break;
    }
    return true;
}

bool MainWindow::_EditSelectAll_Action()
{
    QList<int> rows(m_RegisterList->RowCount());
    std::iota(rows.begin(), rows.end(), 0);
    m_RegisterList->SetSelectedRows(rows);
    return true;
}

bool MainWindow::_EditDeselectAll_Action()
{
    m_RegisterList->SetListIndex(-1);
    return true;
}

bool MainWindow::_EditViewItem_Action()
{
    return true;
}

bool MainWindow::_FileOpenRemoteFile_Action()
{
    UIHelpers::OpenOpenFileWindow(this, true);
    return true;
}
