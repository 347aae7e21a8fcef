/*
 * Hosts the investment entry form in two ways: in a window of its own with a fixed design size, or
 * laid over a register row. Both constructors keep the same order: create the form with themselves
 * as host, give it the window's size, then call Event_Open once to fill it.
 */
#include "investments/InvestmentTransactionHosts.h"

#include "investments/InvestmentTransactionContainer.h"
#include "ui/toolkit/ButtonBars.h"

#include <QPushButton>

InvestmentTransactionWindow::InvestmentTransactionWindow(const QString &itemId, int accountId, bool cleared,
                                                         ThemedListBox *list, QWidget *parentWindow, int row,
                                                         bool isInline, bool hideAddMore)
    : ButtonResultWindow(nullptr)
{
    setObjectName(QStringLiteral("InvestmentTransactionWindow"));
    setWindowTitle(QStringLiteral("Investment Transaction"));
    setFixedSize(InvestmentTransactionContainer::kDesignWidth, InvestmentTransactionContainer::kDesignHeight);
    m_investmentTransactionContainer =
        new InvestmentTransactionContainer(itemId, accountId, cleared, list, parentWindow, row, isInline, this, -1);
    m_investmentTransactionContainer->setGeometry(0, 0, width(), height());
    m_investmentTransactionContainer->Event_Open();
    // Done after Event_Open, so that nothing the form does while opening can bring the button
    // back.
    if (hideAddMore)
        m_investmentTransactionContainer->RecordButtonsContainer1()->AddMoreButton()->setVisible(false);
    MakeHighContrastFriendly(m_investmentTransactionContainer);
}

InvestmentTransactionWindow::~InvestmentTransactionWindow() = default;

void InvestmentTransactionWindow::resizeEvent(QResizeEvent *event)
{
    ButtonResultWindow::resizeEvent(event);
    // A resize can arrive before the constructor has created the form, hence the null test. Later
    // ones keep the form filling the window.
    if (m_investmentTransactionContainer)
        m_investmentTransactionContainer->resize(size());
}

InlineInvestmentTransactionWindow::InlineInvestmentTransactionWindow(const QString &itemId, int accountId,
                                                                     bool cleared, ThemedListBox *list,
                                                                     QWidget *parentWindow, int row, bool isInline,
                                                                     int column)
    : InlineFormHost(InlineEditorWindow::Form::InvestmentTransaction, list)
{
    setObjectName(QStringLiteral("InlineInvestmentTransactionWindow"));
    m_investmentTransactionContainer = new InvestmentTransactionContainer(itemId, accountId, cleared, list,
                                                                          parentWindow, row, isInline, this, column);
    // This constructor sets no size itself; the form takes the one the InlineFormHost base gave
    // the window.
    m_investmentTransactionContainer->setGeometry(0, 0, width(), height());
    m_investmentTransactionContainer->Event_Open();
    // Comes last, so a form whose loading throws is never attached.
    AttachForm(m_investmentTransactionContainer, m_investmentTransactionContainer);
}

InlineInvestmentTransactionWindow::~InlineInvestmentTransactionWindow() = default;
