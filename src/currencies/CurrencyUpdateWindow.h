#pragma once

#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <QStringList>

class AppDatabase;
class QComboBox;
class QLabel;
class QPoint;
class QPushButton;
class QTableWidget;

// The one-time notice that completes the upgrade of a file from before
// currencies existed: it asks for the local currency, which becomes the base
// currency, and for the currency of every account. It works on the file being
// migrated, inside the migration's open transaction, and can only be left
// through a successful OK.
class CurrencyUpdateWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurrencyUpdateWindow)

public:
    explicit CurrencyUpdateWindow(AppDatabase &database, QWidget *parent = nullptr);
    ~CurrencyUpdateWindow() override;

    QComboBox *BaseCurrencyPopup() const { return m_baseCurrencyPopup; }
    QTableWidget *AccountGrid() const { return m_accountGrid; }
    QPushButton *OKButton() const { return m_okButton; }

    // The texts the menu of a Currency cell offers, in the table's order.
    QStringList CurrencyMenuItems();
    // What choosing a menu item does: the row's Currency cell takes the text.
    void ChooseAccountCurrency(int row, const QString &currencyText);

    // Shows the notice modally for the file being migrated and returns when it
    // has closed; what the migration installs as its currency notice.
    static void ShowForMigration(AppDatabase &database);
    static void InstallAsCurrencyNotice();

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AccountGrid_ControlCreated();
    void AccountGrid_CellAction(int row, int column, const QPoint &at);
    void BaseCurrencyPopup_Open();
    void OKButton_Action();
    bool ApplyChoices();

    AppDatabase &m_db;
    QComboBox *m_baseCurrencyPopup;
    QTableWidget *m_accountGrid;
    QPushButton *m_okButton;
    bool m_accepted = false;
};
