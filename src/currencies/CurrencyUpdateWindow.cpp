/*
 * Shows a notice that asks for the base currency and the currency of each listed account, then
 * writes the answers to the database. The constructor lays out the controls and fills the account
 * grid, while Event_Open fills the currency popup. A click or key in the grid opens a menu whose
 * choice is kept only as cell text. OK runs ApplyChoices, which looks that text up in the popup to
 * get a currency ID and writes everything inside one savepoint. The window refuses to close until
 * that has succeeded.
 */
#include "currencies/CurrencyUpdateWindow.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/OpeningHooks.h"
#include "ui/toolkit/OSTheme.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Has to be spelled exactly as displayText builds it, because it is looked up in the popup by
// text.
const QString kPresetCurrency = QStringLiteral("United States Dollar (USD)");
// The notice's writes form a unit nested in the migration's transaction, so
// a failed OK undoes only them.
const QString kSavepoint = QStringLiteral("CurrencyUpdateNotice");
// Accounts of this Type are left out of the grid and so are not given a currency here.
constexpr int kCategoryType = 10;

// The result, such as "Euro (EUR)", is also a key: popup entries and menu items both come from
// here, and ApplyChoices matches a cell to a popup entry by this text. A change of format must
// reach both.
QString displayText(const sqldb::RecordSet &rs)
{
    return rs.field(QStringLiteral("Name")).stringValue() + QStringLiteral(" (")
        + rs.field(QStringLiteral("Code")).stringValue() + QStringLiteral(")");
}

void yieldToEventLoop()
{
    // Painting and timers go on during a long loop, but clicks and keys wait, so the user cannot
    // start a second OK or open a menu in the middle of it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// The window flags ask for a title bar without a close button. The controls are children of the
// window, which deletes them.
CurrencyUpdateWindow::CurrencyUpdateWindow(AppDatabase &database, QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_db(database)
    , m_baseCurrencyPopup(new QComboBox(this))
    , m_accountGrid(new QTableWidget(0, 2, this))
    , m_okButton(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Coinquill Update Notice"));
    setFixedSize(595, 382);
    setWindowModality(Qt::ApplicationModal);

    auto *label1 = new QLabel(QStringLiteral("This update adds multiple currency support, so Coinquill needs a little "
                                             "more information from you before completing the update process."),
                              this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    label1->setGeometry(20, 14, 555, 37);

    auto *label2 = new QLabel(QStringLiteral("Please select your local currency:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(20, 63, 555, 20);

    m_baseCurrencyPopup->setObjectName(QStringLiteral("BaseCurrencyPopup"));
    m_baseCurrencyPopup->setGeometry(20, 84, 555, 20);

    auto *label3 = new QLabel(QStringLiteral("Please specify each of your accounts' currencies:"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setGeometry(20, 119, 555, 20);

    m_accountGrid->setObjectName(QStringLiteral("AccountGrid"));
    m_accountGrid->setGeometry(20, 143, 555, 176);
    m_accountGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_accountGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_accountGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_accountGrid->setShowGrid(false);
    m_accountGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_accountGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_accountGrid->verticalHeader()->hide();
    // Rows at least 16 pixels high, and high enough for the desktop's font.
    m_accountGrid->verticalHeader()->setDefaultSectionSize(qMax(16, m_accountGrid->fontMetrics().height() + 4));
    m_accountGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Tab reaches the grid too, so a keyboard user can set each account's currency.
    m_accountGrid->setFocusPolicy(Qt::StrongFocus);
    m_accountGrid->setTabKeyNavigation(false); // Tab leaves the grid; the arrows move in it
    // The filter sees key presses before the table handles them itself.
    m_accountGrid->installEventFilter(this);

    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(495, 340, 80, 22);
    // Return must not accept the notice by accident: OK is not the default.
    m_okButton->setAutoDefault(false);
    m_okButton->setDefault(false);

    // Tab goes from the popup to OK and then to the grid.
    setTabOrder(m_baseCurrencyPopup, m_okButton);
    setTabOrder(m_okButton, m_accountGrid);

    connect(m_okButton, &QPushButton::clicked, this, &CurrencyUpdateWindow::OKButton_Action);
    // A click anywhere in a Currency cell opens its menu.
    connect(m_accountGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // visualRect answers in viewport coordinates, so the viewport does the mapping; mapping
        // from the grid itself would be off by the header's height.
        const QRect cell = m_accountGrid->visualRect(m_accountGrid->model()->index(row, column));
        AccountGrid_CellAction(row, column, m_accountGrid->viewport()->mapToGlobal(cell.bottomLeft()));
    });

    // The grid can be filled before the popup, since each row starts with the preset text and
    // needs no currency ID yet.
    AccountGrid_ControlCreated();
}

bool CurrencyUpdateWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Space or Return on a row opens its Currency cell's menu, as a click does.
    if (watched == m_accountGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int row = m_accountGrid->currentRow();
        // The current row is -1 while no cell is current, as in an empty grid.
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0) {
            const QRect cell = m_accountGrid->visualRect(m_accountGrid->model()->index(row, 1));
            AccountGrid_CellAction(row, 1, m_accountGrid->viewport()->mapToGlobal(cell.bottomLeft()));
            // The key counts as handled and does not reach the table.
            return true;
        }
    }
    return HighContrastFriendlyWindow::eventFilter(watched, event);
}

CurrencyUpdateWindow::~CurrencyUpdateWindow() = default;

void CurrencyUpdateWindow::Event_Open()
{
    BaseCurrencyPopup_Open();
}

void CurrencyUpdateWindow::closeEvent(QCloseEvent *event)
{
    // Only a successful OK ends the notice; the upgrade needs its answers.
    if (m_accepted)
        event->accept();
    else
        event->ignore();
}

void CurrencyUpdateWindow::AccountGrid_ControlCreated()
{
    QPalette palette = m_accountGrid->palette();
    palette.setColor(QPalette::Base, Qt::white);
    // The inactive group is set as well, so the selected row keeps its colours when the window is
    // not the active one.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, OSTheme::GetHighlightColor());
        palette.setColor(group, QPalette::HighlightedText, OSTheme::GetHighlightTextColor());
    }
    m_accountGrid->setPalette(palette);
    m_accountGrid->setHorizontalHeaderLabels({QStringLiteral("Account"), QStringLiteral("Currency")});

    // A failing select has shown its error window; the notice keeps the rows
    // it has and stays usable.
    try {
        RecordSetPtr rs = m_db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type <> ?"),
                                                 {kCategoryType});
        while (!rs->eof()) {
            const int id = rs->field(QStringLiteral("ID")).integerValue();
            const int row = m_accountGrid->rowCount();
            m_accountGrid->insertRow(row);
            auto *name = new QTableWidgetItem(m_db.GenerateAccountName(id, false));
            // ApplyChoices finds the account again by this ID; the displayed name serves only the
            // reader.
            name->setData(Qt::UserRole, id);
            m_accountGrid->setItem(row, 0, name);
            m_accountGrid->setItem(row, 1, new QTableWidgetItem(kPresetCurrency));
            rs->moveNext();
            yieldToEventLoop();
        }
        rs->close();
    } catch (const DatabaseException &) {
    }
}

void CurrencyUpdateWindow::BaseCurrencyPopup_Open()
{
    // Without this, opening again would list the currencies twice.
    m_baseCurrencyPopup->clear();
    try {
        RecordSetPtr rs =
            m_db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Name, Code FROM Currencies ORDER BY Name"));
        while (!rs->eof()) {
            // The ID kept with the entry serves both the base currency and the accounts'
            // CurrencyID.
            m_baseCurrencyPopup->addItem(displayText(*rs), rs->field(QStringLiteral("ID")).int64Value());
            rs->moveNext();
        }
        rs->close();
    } catch (const DatabaseException &) {
    }
    // When the preset is not in the list, findText gives -1 and the popup is left with nothing
    // selected.
    m_baseCurrencyPopup->setCurrentIndex(m_baseCurrencyPopup->findText(kPresetCurrency));
}

// Reads the currencies afresh for each menu. A DatabaseException passes to the caller, which then
// opens no menu.
QStringList CurrencyUpdateWindow::CurrencyMenuItems()
{
    QStringList items;
    RecordSetPtr rs = m_db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Currencies"));
    while (!rs->eof()) {
        items << displayText(*rs);
        rs->moveNext();
        yieldToEventLoop();
    }
    rs->close();
    return items;
}

void CurrencyUpdateWindow::ChooseAccountCurrency(int row, const QString &currencyText)
{
    if (QTableWidgetItem *cell = m_accountGrid->item(row, 1))
        cell->setText(currencyText);
}

void CurrencyUpdateWindow::AccountGrid_CellAction(int row, int column, const QPoint &at)
{
    // The Account column has no menu.
    if (column != 1)
        return;
    QStringList items;
    try {
        items = CurrencyMenuItems();
    } catch (const DatabaseException &) {
        return;
    }
    QMenu menu(this);
    for (const QString &text : std::as_const(items))
        menu.addAction(text);
    m_accountGrid->viewport()->update();
    // exec waits for a choice and returns null when the menu is dismissed, leaving the cell as it
    // was. The action belongs to the menu, so its text is read while the menu still exists.
    if (const QAction *chosen = menu.exec(at))
        ChooseAccountCurrency(row, chosen->text());
}

void CurrencyUpdateWindow::OKButton_Action()
{
    if (ApplyChoices()) {
        // Must be set before close(), because closeEvent checks it. After a failure the window
        // stays open with the choices intact, and OK can be pressed again.
        m_accepted = true;
        close();
    }
}

// Returns true only when every step ran without a DatabaseException. The order is old base, new
// base, then accounts, with the savepoint around them all.
bool CurrencyUpdateWindow::ApplyChoices()
{
    // Tells the handler whether there is a savepoint to roll back; naming one that was never
    // opened would be an error in itself.
    bool begun = false;
    try {
        m_db.SqlExecuteFailsafe(QStringLiteral("SAVEPOINT ") + kSavepoint, false);
        begun = true;

        // Exactly one base currency afterwards, whatever the file held before.
        RecordSetPtr oldBase = m_db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Currencies WHERE BaseCurrency = '1'"));
        // Clearing comes before setting so that choosing the current base again works: its flag is
        // cleared here and set again below. In the opposite order it would end up cleared.
        while (!oldBase->eof()) {
            DataHelpers::EditFailsafe(*oldBase, m_db);
            oldBase->setField(QStringLiteral("BaseCurrency"), false);
            DataHelpers::UpdateFailsafe(*oldBase, m_db, false);
            oldBase->moveNext();
        }
        oldBase->close();

        const qint64 baseId = m_baseCurrencyPopup->currentData().toLongLong();
        RecordSetPtr base = m_db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Currencies WHERE ID = ?"), {baseId});
        if (!base->eof()) {
            DataHelpers::EditFailsafe(*base, m_db);
            base->setField(QStringLiteral("BaseCurrency"), true);
            base->setField(QStringLiteral("Rate"), 1.0);
            DataHelpers::UpdateFailsafe(*base, m_db, false);
            // The program's running copy of the decimals follows the newly chosen base.
            App::BaseDecimalPlaces = base->field(QStringLiteral("Decimals")).integerValue();
        }
        base->close();

        for (int row = 0; row < m_accountGrid->rowCount(); ++row) {
            const qint64 accountId = m_accountGrid->item(row, 0)->data(Qt::UserRole).toLongLong();
            // The cell holds text only, so the popup serves as the lookup table: if "Euro (EUR)"
            // is entry 3, the data of entry 3 is the ID to store. With no match the result is -1
            // and the account keeps its CurrencyID.
            const int popupRow = m_baseCurrencyPopup->findText(m_accountGrid->item(row, 1)->text());
            RecordSetPtr account =
                m_db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Accounts WHERE ID = ?"), {accountId});
            if (!account->eof() && popupRow >= 0) {
                DataHelpers::EditFailsafe(*account, m_db);
                account->setField(QStringLiteral("CurrencyID"), m_baseCurrencyPopup->itemData(popupRow).toLongLong());
                DataHelpers::UpdateFailsafe(*account, m_db, false);
            }
            account->close();
            yieldToEventLoop();
        }

        // Releasing a nested savepoint hands its writes to the surrounding transaction, which
        // still decides whether they are committed.
        m_db.SqlExecuteFailsafe(QStringLiteral("RELEASE ") + kSavepoint, false);
        return true;
    } catch (const DatabaseException &) {
        // Undo this unit only; the migration's earlier work stays. A failure
        // here is reported by its wrapper and passes on.
        if (begun) {
            // ROLLBACK TO undoes the writes but leaves the savepoint open; the RELEASE after it
            // removes it, so another OK starts with a fresh one.
            m_db.SqlExecuteFailsafe(QStringLiteral("ROLLBACK TO ") + kSavepoint, false);
            m_db.SqlExecuteFailsafe(QStringLiteral("RELEASE ") + kSavepoint, false);
        }
        return false;
    }
}

void CurrencyUpdateWindow::ShowForMigration(AppDatabase &database)
{
    // The notice is a local object and is destroyed on return, so nothing may keep a pointer to
    // it.
    CurrencyUpdateWindow notice(database);
    UIHelpers::OpenWindow(&notice, true, false, nullptr);
}

void CurrencyUpdateWindow::InstallAsCurrencyNotice()
{
    // Only the function is registered; no window is built until it is called with a database.
    OpeningHooks::SetCurrencyNotice(&CurrencyUpdateWindow::ShowForMigration);
}
