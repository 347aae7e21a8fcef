#pragma once

#include "core/Money.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QDate>

class CustomDateControl;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SafePopupMenu;
class ThemedListBox;

// The portfolio: every security with the shares held over all accounts, their
// value at the stored price and the gain, worked out afresh at every fill.
// Every action stores at once; closing stores nothing.
class InvestmentManagerWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvestmentManagerWindow)

public:
    explicit InvestmentManagerWindow(QWidget *parent = nullptr);
    ~InvestmentManagerWindow() override;

    ThemedListBox *InvestmentList() const { return m_investmentList; }
    QPushButton *DownloadButton() const { return m_downloadButton; }
    QPushButton *SplitButton() const { return m_splitButton; }
    QPushButton *AddButton() const { return m_addButton; }
    QPushButton *EditButton() const { return m_editButton; }
    QPushButton *DeleteButton() const { return m_deleteButton; }
    SafePopupMenu *ShowPopup() const { return m_showPopup; }

    // A DatabaseException of the fill (already shown) leaves here.
    void PopulateInvestmentList();
    static bool CheckInvestmentInUse(int id);

    void AddButton_Action();
    void EditButton_Action();
    void DeleteButton_Action();
    void DownloadButton_Action();
    void SplitButton_Action();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The securities of the selected rows, in list order.
    QList<int> SelectedIds() const;
    void OpenEditor(int id);

    ThemedListBox *m_investmentList = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QPushButton *m_splitButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    SafePopupMenu *m_showPopup = nullptr;
};

// The security editor: name, symbol, currency, price with its date, notes,
// and the history of superseded prices. ID -1 adds a security.
class InvestmentWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvestmentWindow)

public:
    explicit InvestmentWindow(QWidget *parent = nullptr);
    ~InvestmentWindow() override;

    int ID = -1;
    // Loads the security (when ID is set) and sets the title; once, before showing.
    void Initialize();

    QLineEdit *NameField() const { return m_nameField; }
    QLineEdit *SymbolField() const { return m_symbolField; }
    SafePopupMenu *CurrencyPopup() const { return m_currencyPopup; }
    QLineEdit *PriceField() const { return m_priceField; }
    CustomDateControl *PriceDate() const { return m_priceDate; }
    QPushButton *ClearHistoryButton() const { return m_clearHistoryButton; }
    ThemedListBox *PriceHistoryList() const { return m_priceHistoryList; }
    QLabel *PriceHistoryText() const { return m_priceHistoryText; }
    QPlainTextEdit *NotesArea() const { return m_notesArea; }
    QPushButton *OKButton() const { return m_okButton; }
    QPushButton *CancelButton() const { return m_cancelButton; }

    void ClearHistoryButton_Action();
    void OKButton_Action();
    void PriceField_LostFocus();

private:
    void SymbolField_TextChange();

    QLineEdit *m_nameField = nullptr;
    QLineEdit *m_symbolField = nullptr;
    SafePopupMenu *m_currencyPopup = nullptr;
    QLineEdit *m_priceField = nullptr;
    CustomDateControl *m_priceDate = nullptr;
    QLabel *m_priceHistoryText = nullptr;
    QPushButton *m_clearHistoryButton = nullptr;
    ThemedListBox *m_priceHistoryList = nullptr;
    QPlainTextEdit *m_notesArea = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;

    QDate m_oldDate;
    Money m_oldPrice;
    bool m_clearPriceHistory = false;
};

// "Split Shares": new shares for old shares of one security, applied to every
// investment transaction of it in every account.
class StockSplitWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockSplitWindow)

public:
    explicit StockSplitWindow(QWidget *parent = nullptr);
    ~StockSplitWindow() override;

    int SecurityID = -1;

    QLineEdit *NewSharesField() const { return m_newSharesField; }
    QLineEdit *OldSharesField() const { return m_oldSharesField; }
    QPushButton *OKButton() const { return m_okButton; }
    QPushButton *CancelButton() const { return m_cancelButton; }

    void OKButton_Action();

private:
    QLineEdit *m_newSharesField = nullptr;
    QLineEdit *m_oldSharesField = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

namespace UIHelpers {

// Opens the portfolio modally (a visible one is brought forward instead) and,
// when it closes over an investment account's register, redraws that register.
void OpenPortfolio();

} // namespace UIHelpers
