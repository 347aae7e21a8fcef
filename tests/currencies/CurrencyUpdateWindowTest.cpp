/*
 * Drives the currency notice that appears when an older ledger is opened, and checks what its
 * choices leave in the database. In the first fixture LoadDatabase brings up the window and
 * user->onModal plays the user while the load is still running, so stored results are checked
 * after the load returns. The second fixture builds the window directly on a database whose
 * transaction is already open, to show that OK works inside that transaction and leaves it open.
 * Both start from a reset App state, since that state is shared across the process.
 */
#include "currencies/CurrencyUpdateWindow.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"

#include "store/MigrationFixtures.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace MigrationFixtures;

namespace {

// Currencies are shown as name and code in brackets, and choices are made by that same text.
const QString kDollar = QStringLiteral("United States Dollar (USD)");

// Gives the first field of the first row. A select without a record set or without rows gives a
// null QVariant.
QVariant scalar(AppDatabase &db, const QString &sql, const sqldb::Params &values = {})
{
    RecordSetPtr rs = db.select(sql, values);
    return rs && !rs->eof() ? rs->fieldAt(0).value() : QVariant();
}

// Each row must have an item in this column, because item() returns null for a cell that was never
// filled.
QStringList column(const QTableWidget *grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->item(row, column)->text();
    return texts;
}

class CurrencyUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        // Hooks are shared by the process, so they are emptied before the notice is installed and
        // again in TearDown; a later test would otherwise meet this window when loading a file.
        OpeningHooks::Reset();
        CurrencyUpdateWindow::InstallAsCurrencyNotice();
        path = QDir(newTestFolder()).filePath(QStringLiteral("Old.cqd"));
    }
    void TearDown() override { OpeningHooks::Reset(); }

    // Built with the fixture, before SetUp runs, so windows and errors are recorded from the
    // start.
    ScopedScriptedInteraction user;
    QString path;
};

TEST_F(CurrencyUpdateTest, UpgradingAFileAsksOnceForTheLocalCurrencyAndEachAccountsCurrency)
{
    writeFile(path, 3, sampleLedger(3));
    // Filled inside the callback and compared after the load, as the window's contents are only
    // reachable while it is up.
    QStringList accountsListed;
    QStringList cellsAtStart;
    QString popupAtStart;
    // Captures locals by reference, which works because the load calls it before they go out of
    // scope. An ASSERT in here leaves only the lambda and the load continues, so the checks after
    // the load still run.
    user->onModal = [&](QWidget *window) {
        auto *notice = qobject_cast<CurrencyUpdateWindow *>(window);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->windowTitle(), QStringLiteral("Coinquill Update Notice"));
        // The starting contents are read before any choice is made, so they show the presets.
        accountsListed = column(notice->AccountGrid(), 0);
        cellsAtStart = column(notice->AccountGrid(), 1);
        popupAtStart = notice->BaseCurrencyPopup()->currentText();

        notice->BaseCurrencyPopup()->setCurrentText(QStringLiteral("Japanese Yen (JPY)"));
        notice->ChooseAccountCurrency(0, QStringLiteral("Euro (EUR)"));
        notice->OKButton()->click();
        EXPECT_TRUE(notice->close()); // a successful OK lets the notice go
    };

    std::shared_ptr<AppDatabase> db = AppDatabase::LoadDatabase(path, nullptr, false);

    ASSERT_TRUE(db);
    // The list holds one entry for each modal window, so this also proves that the notice came up
    // just once.
    EXPECT_EQ(user->modalWindows, QStringList({QStringLiteral("CurrencyUpdateWindow")}));
    // Accounts by name and number, no categories; every one preset to dollars.
    EXPECT_EQ(accountsListed, QStringList({QStringLiteral("Checking 12-34 56"), QStringLiteral("Savings 99-88"),
                                           QStringLiteral("Visa"), QStringLiteral("Wallet")}));
    EXPECT_EQ(cellsAtStart, QStringList(4, kDollar));
    EXPECT_EQ(popupAtStart, kDollar);

    // group_concat joins all marked codes, so a dollar that had kept its mark would appear beside
    // JPY and fail the comparison.
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT group_concat(Code) FROM Currencies WHERE BaseCurrency = '1'")),
              QVariant(QStringLiteral("JPY")));
    // Rates are relative to the base currency, so the new base has rate 1. The yen has no smaller
    // unit, hence the 0 decimal places below.
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Rate FROM Currencies WHERE Code = 'JPY'")).toDouble(), 1.0);
    EXPECT_EQ(App::BaseDecimalPlaces, 0);
    // Accounts refer to a currency by ID, so the IDs are looked up instead of being assumed.
    const QVariant euro = scalar(*db, QStringLiteral("SELECT ID FROM Currencies WHERE Code = 'EUR'"));
    const QVariant dollar = scalar(*db, QStringLiteral("SELECT ID FROM Currencies WHERE Code = 'USD'"));
    auto currencyOf = [&db](int id) {
        return scalar(*db, QStringLiteral("SELECT CurrencyID FROM Accounts WHERE ID = ?"), {id});
    };
    EXPECT_EQ(currencyOf(CheckingId), euro);
    for (int id : {int(SavingsId), int(CardId), int(CashId)})
        EXPECT_EQ(currencyOf(id), dollar) << id;
    // Categories live in the Accounts table too, and must be left without a currency.
    EXPECT_TRUE(currencyOf(GroceriesId).isNull());
}

TEST_F(CurrencyUpdateTest, AKeyboardOnlyUserSetsAnAccountsCurrency)
{
    writeFile(path, 3, sampleLedger(3));
    QStringList focusOrder;
    QStringList menuOffered;
    user->onModal = [&](QWidget *window) {
        auto *notice = qobject_cast<CurrencyUpdateWindow *>(window);
        ASSERT_TRUE(notice);
        // Key presses and focus need a visible, active window, so the callback shows the notice
        // itself.
        notice->show();
        notice->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(notice));
        // Window activation and focus travel through the event queue, so each
        // step waits for the state it needs rather than for a while.
        const auto focusSettlesOn = [](QWidget *widget) {
            return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }, 10000);
        };
        // Focus is placed explicitly, so the Tab order is followed from a known start.
        notice->BaseCurrencyPopup()->setFocus();
        ASSERT_TRUE(focusSettlesOn(notice->BaseCurrencyPopup()));
        focusOrder << QApplication::focusWidget()->objectName();
        // The casts give both pointers one type, which the braced list needs. Waiting after each
        // Tab ensures that the next key goes to the right widget.
        for (QWidget *next : {static_cast<QWidget *>(notice->OKButton()), static_cast<QWidget *>(notice->AccountGrid())}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_TRUE(focusSettlesOn(next)) << "focus on " << QApplication::focusWidget()->objectName().toStdString();
            focusOrder << QApplication::focusWidget()->objectName();
        }
        // On the grid: Down to the second row (Savings), Space opens its menu,
        // the arrow keys pick Euro and Return chooses it. The menu runs its own
        // event loop; the answer is given from inside it as soon as it shows.
        QTest::keyClick(notice->AccountGrid(), Qt::Key_Down);
        ASSERT_EQ(notice->AccountGrid()->currentRow(), 1);
        // Reading the currencies may let events run before the menu exists,
        // so the watch repeats until the menu shows rather than firing once.
        bool answered = false;
        // The timer and the flags it captures are locals, yet they stay alive because the menu's
        // loop runs inside the Space key press below.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&menuOffered, &answered, &watch] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return; // not open yet
            // Stopped before any key is sent, so the handler cannot run again while the menu deals
            // with the keys and list the entries twice.
            watch.stop();
            for (const QAction *action : menu->actions())
                menuOffered << action->text();
            const qsizetype euro = menuOffered.indexOf(QStringLiteral("Euro (EUR)"));
            // The menu is closed here because the Space key press below would otherwise never
            // return from the menu's loop.
            if (euro < 0) {
                menu->close();
                return;
            }
            // The menu opens with no entry active, so the first Down reaches index 0 and index n
            // takes n + 1 presses; the loop therefore includes euro itself. For index 2 it sends
            // three.
            for (qsizetype i = 0; i <= euro; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            // Read before Return is sent, since Return closes the menu and its active entry is
            // gone.
            answered = menu->activeAction() && menu->activeAction()->text() == QStringLiteral("Euro (EUR)");
            QTest::keyClick(menu, Qt::Key_Return);
        });
        watch.start();
        QTest::keyClick(notice->AccountGrid(), Qt::Key_Space);
        // Covers the case in which no menu appeared and the handler never stopped the timer
        // itself.
        watch.stop();
        ASSERT_TRUE(answered) << "the currency menu opened from the keyboard and Euro was picked in it";
        EXPECT_EQ(notice->AccountGrid()->item(1, 1)->text(), QStringLiteral("Euro (EUR)"));
        // The keyboard comes back to the grid once the menu has gone. A
        // desktop hands activation back to the notice when its menu closes;
        // the offscreen platform leaves no window active unless told, and
        // only sometimes restores it from the queue, so it is told here.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 10000));
        notice->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(notice));
        ASSERT_TRUE(focusSettlesOn(notice->AccountGrid()))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        // Back to OK and press it with Space.
        QTest::keyClick(notice->AccountGrid(), Qt::Key_Backtab);
        ASSERT_TRUE(focusSettlesOn(notice->OKButton()));
        QTest::keyClick(notice->OKButton(), Qt::Key_Space);
        // OK hides the window only once its writes succeed, so this wait also confirms that Space
        // pressed the button.
        EXPECT_TRUE(QTest::qWaitFor([notice] { return !notice->isVisible(); }, 10000));
    };

    std::shared_ptr<AppDatabase> db = AppDatabase::LoadDatabase(path, nullptr, false);

    ASSERT_TRUE(db);
    EXPECT_EQ(focusOrder, QStringList({QStringLiteral("BaseCurrencyPopup"), QStringLiteral("OKButton"),
                                       QStringLiteral("AccountGrid")}));
    EXPECT_TRUE(menuOffered.contains(QStringLiteral("Euro (EUR)")));
    // The lambda holds db by reference, so after the file is loaded again it queries the new
    // database.
    auto currencyCode = [&db](int id) {
        return scalar(*db, QStringLiteral("SELECT c.Code FROM Accounts a JOIN Currencies c ON c.ID = a.CurrencyID "
                                          "WHERE a.ID = ?"),
                      {id});
    };
    EXPECT_EQ(currencyCode(SavingsId), QVariant(QStringLiteral("EUR")));
    for (int id : {int(CheckingId), int(CardId), int(CashId)})
        EXPECT_EQ(currencyCode(id), QVariant(QStringLiteral("USD"))) << id;

    // The file itself records it: opened again, without a second notice.
    db.reset();
    // Forgets the notice from the first load, so that an empty list afterwards speaks for the
    // second load alone.
    user->modalWindows.clear();
    db = AppDatabase::LoadDatabase(path, nullptr, false);
    ASSERT_TRUE(db);
    EXPECT_TRUE(user->modalWindows.isEmpty());
    EXPECT_EQ(currencyCode(SavingsId), QVariant(QStringLiteral("EUR")));
}

// Recreates the state in which the notice runs during a migration: a transaction is open and
// already holds uncommitted work.
class NoticeOnOpenTransaction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        path = QDir(newTestFolder()).filePath(QStringLiteral("New.cqd"));
        db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        // Of these three rows only types 0 and 1 are listed in the grid; the type 10 row is a
        // category and stays out.
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, LastFourDigits) VALUES "
                                              "('Checking', 0, ''), ('Groceries', 10, NULL), ('Card', 1, '4321')"),
                               true);
        // The migration's transaction, with work of its own done before.
        db->BeginTransactionFailsafe();
        // Serves as a marker: undoing the whole transaction would also lose this 2.5.
        db->SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = 2.5 WHERE Code = 'EUR'"), false);
    }

    ScopedScriptedInteraction user;
    QString path;
    std::shared_ptr<AppDatabase> db;
};

TEST_F(NoticeOnOpenTransaction, AFailedOkUndoesOnlyItsOwnWritesAndASecondOkCompletes)
{
    CurrencyUpdateWindow notice(*db);
    notice.EnsureOpen();
    // The count is asserted first because the cells of row 1 are used below.
    ASSERT_EQ(notice.AccountGrid()->rowCount(), 2);
    EXPECT_EQ(column(notice.AccountGrid(), 0), QStringList({QStringLiteral("Checking"), QStringLiteral("Card 4321")}));
    notice.BaseCurrencyPopup()->setCurrentText(QStringLiteral("Japanese Yen (JPY)"));
    notice.ChooseAccountCurrency(1, QStringLiteral("Euro (EUR)"));
    // The trigger makes updates of Accounts fail. ABORT cancels only the failing statement and
    // leaves the transaction open, so undoing earlier writes of the same OK is left to the notice.
    // Being TEMP, the trigger belongs to this connection and is not stored in the file.
    db->SqlExecuteFailsafe(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON Accounts "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                           false);

    notice.OKButton()->click();

    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_FALSE(notice.close()); // still open with the user's choices
    EXPECT_EQ(notice.AccountGrid()->item(1, 1)->text(), QStringLiteral("Euro (EUR)"));
    EXPECT_TRUE(db->inTransaction());
    // The yen was chosen, yet the dollar is still the base, so the failed OK left no half of its
    // changes behind.
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT group_concat(Code) FROM Currencies WHERE BaseCurrency = '1'")),
              QVariant(QStringLiteral("USD")));
    // The earlier update survives, which shows that only the notice's own writes were undone.
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Rate FROM Currencies WHERE Code = 'EUR'")).toDouble(), 2.5);

    db->SqlExecuteFailsafe(QStringLiteral("DROP TRIGGER refuse"), false);
    // Nothing is chosen again before this click, so the results below come from the choices the
    // window kept.
    notice.OKButton()->click();

    EXPECT_TRUE(notice.close());
    // Still the one error from the first attempt; the second adds none.
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT group_concat(Code) FROM Currencies WHERE BaseCurrency = '1'")),
              QVariant(QStringLiteral("JPY")));
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Code FROM Currencies c JOIN Accounts a ON a.CurrencyID = c.ID "
                                         "WHERE a.Name = 'Card'")),
              QVariant(QStringLiteral("EUR")));
    EXPECT_TRUE(db->inTransaction()); // committing is the migration's business
}

TEST_F(NoticeOnOpenTransaction, PopupIsSortedByNameAndCellMenusFollowTheTable)
{
    CurrencyUpdateWindow notice(*db);
    notice.EnsureOpen();

    QStringList popup;
    for (int i = 0; i < notice.BaseCurrencyPopup()->count(); ++i)
        popup << notice.BaseCurrencyPopup()->itemText(i);
    // Comparing with a sorted copy checks the order without fixing which currencies the table
    // holds.
    QStringList byName = popup;
    std::sort(byName.begin(), byName.end());
    EXPECT_EQ(popup, byName);

    QStringList tableOrder;
    // Read without ORDER BY on purpose, as the cell menus are expected to keep the table's own
    // order while the popup is sorted.
    RecordSetPtr rs = db->select(QStringLiteral("SELECT Name, Code FROM Currencies"));
    for (; !rs->eof(); rs->moveNext())
        tableOrder << rs->field(QStringLiteral("Name")).stringValue() + QStringLiteral(" (")
                + rs->field(QStringLiteral("Code")).stringValue() + QStringLiteral(")");
    EXPECT_EQ(notice.CurrencyMenuItems(), tableOrder);
    // With both off, Return pressed elsewhere in the window cannot trigger OK and store choices
    // too early.
    EXPECT_FALSE(notice.OKButton()->isDefault());
    EXPECT_FALSE(notice.OKButton()->autoDefault());
}

} // namespace
