// File > Print from the main window: what the page on show holds.
#include "ui/mainwindow/MainWindow.h"

#include "core/App.h"
#include "reports/printing/ListPrinting.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/ReportsPage.h"
#include "ui/toolkit/RegisterListBox.h"

#include <QImage>

void MainWindow::_FilePrint_Action()
{
    switch (App::CurrentPage) {
    case PageToolsAndReports:
        Reports().PrintReport();
        break;
    case PageRegister:
        PrintThemedListBox::Print(*m_RegisterList, nullptr);
        break;
    case PageOverview: {
        // No selection highlight on paper; the picture is taken before the
        // dialog opens, so it shows the page as it was when chosen.
        mOverviewControls.OverviewBudgetList->SetListIndex(-1);
        mOverviewControls.OverviewReminderList->SetListIndex(-1);
        const QImage image = m_content->grab().toImage();
        const int left = qRound(m_MainPanel->geometry().left() * image.devicePixelRatio());
        PrintThemedListBox::PrintImage(image, QRect(left, 0, image.width() - left, image.height()), nullptr);
        break;
    }
    default:
        break;
    }
}
