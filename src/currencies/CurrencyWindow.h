#pragma once

#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <functional>

class AppDatabase;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ThemedListBox;

// A rate is stored only when it is a finite number above zero: every
// conversion divides by it.
bool IsValidCurrencyRate(double rate);

// Makes the currency with the given id the base currency and divides every
// stored rate by that currency's former rate, in one transaction, so that the
// balances shown in the base currency stay right without a download. Returns
// false after a database error (reported and rolled back) or when the new
// base's stored rate cannot be divided by; the file is then as it was.
bool ChangeBaseCurrency(AppDatabase &db, int newBaseId);

// The currencies of the open file: names the base currency, lists the others
// with their rates against it, and lets the user change the base, download
// the rates or type one in.
class CurrencyWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurrencyWindow)

public:
    explicit CurrencyWindow(AppDatabase &database, QWidget *parent = nullptr);
    ~CurrencyWindow() override;

    QComboBox *BaseCurrencyPopup() const { return m_baseCurrencyPopup; }
    ThemedListBox *CurrencyList() const { return m_currencyList; }
    QPushButton *DownloadRatesButton() const { return m_downloadRatesButton; }
    QPushButton *SetRateButton() const { return m_setRateButton; }

    // Where downloaded rates come from: the quote service unless a test
    // replaces it. Answers units of toCode per unit of fromCode, 0 for none.
    using RateSource = std::function<double(const QString &fromCode, const QString &toCode)>;
    static void SetRateSource(RateSource source);

    // The Tools > Currencies command: shows the window modally and refreshes
    // the main window's contents afterwards.
    static void OpenFromMenu(const std::function<void()> &refresh);

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BaseCurrencyPopup_Change();
    void CurrencyList_DoubleClick();
    void DownloadRatesButton_Action();
    void SetRateButton_Action();
    void PopulateCurrencyList();
    void SelectStoredBase();

    AppDatabase &m_db;
    QComboBox *m_baseCurrencyPopup;
    ThemedListBox *m_currencyList;
    QPushButton *m_downloadRatesButton;
    QPushButton *m_setRateButton;
    bool m_opening = false;
};

// The small dialog in which one rate is typed. It names the currency whose
// rate it sets; OK closes it only on a valid rate, and Cancel, Escape or the
// window system leave the stored rate alone (Rate() then answers 0).
class SetRateWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetRateWindow)

public:
    explicit SetRateWindow(QWidget *parent = nullptr);
    ~SetRateWindow() override;

    double Rate() const { return m_Rate; }
    void SetRate(double rate);
    // What the rate is of, as the dialog shows it.
    void SetCurrency(const QString &currency);

    QLineEdit *RateField() const { return m_rateField; }
    QLabel *CurrencyLabel() const { return m_currencyLabel; }
    QPushButton *OKButton() const { return m_okButton; }
    QPushButton *CancelButton() const { return m_cancelButton; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OKButton_Action();

    double m_Rate = 0;
    QString m_shownRate;
    QLineEdit *m_rateField;
    QLabel *m_currencyLabel;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    bool m_accepted = false;
};

// A rate as the currency list and the Set Rate dialog show it: the current
// locale's decimal mark, no grouping. ReadRate reads that notation back and
// nothing else, so a text never turns into a rate other than the one it
// shows; it answers false for text that is not such a number.
QString RateText(double rate);
bool ReadRate(const QString &text, double &rate);
