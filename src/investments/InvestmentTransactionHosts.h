#pragma once

#include "entry/InlineFormHost.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QString>

class InvestmentTransactionContainer;
class ThemedListBox;

// The investment form in its own modal window, titled "Investment
// Transaction" ("Add " or "Edit " in front once the form has opened).
class InvestmentTransactionWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvestmentTransactionWindow)

public:
    // A DatabaseException while the form loads (already shown) leaves here.
    InvestmentTransactionWindow(const QString &itemId, int accountId, bool cleared, ThemedListBox *list,
                                QWidget *parentWindow, int row, bool isInline, bool hideAddMore);
    ~InvestmentTransactionWindow() override;

    InvestmentTransactionContainer *Form() const { return m_investmentTransactionContainer; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    InvestmentTransactionContainer *m_investmentTransactionContainer = nullptr;
};

// The investment form laid over its register row (see InlineFormHost).
class InlineInvestmentTransactionWindow final : public InlineFormHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InlineInvestmentTransactionWindow)

public:
    InlineInvestmentTransactionWindow(const QString &itemId, int accountId, bool cleared, ThemedListBox *list,
                                      QWidget *parentWindow, int row, bool isInline, int column);
    ~InlineInvestmentTransactionWindow() override;

    InvestmentTransactionContainer *Form() const { return m_investmentTransactionContainer; }

private:
    InvestmentTransactionContainer *m_investmentTransactionContainer = nullptr;
};
