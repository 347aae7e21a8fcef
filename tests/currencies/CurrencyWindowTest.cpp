/*
 * Exercises the currency window and its rate dialog by driving the real widgets and then reading
 * the results back from a database. The fixture gives each test its own database with known rates,
 * and a scripted interaction that records messages and hands modal windows to a callback in place
 * of a user. Rates come from a lambda set as the rate source, or from the real quote client
 * pointed at a local server. Rate source, quote host, interaction and default locale are
 * process-wide, so whatever a test changes is put back by TearDown, a guard object or an explicit
 * reset. Button clicks return only when the action has ended, so callbacks, timers and the Escape
 * helper must be in place before the click.
 */
#include "currencies/CurrencyWindow.h"

#include "app/GuiInteraction.h"
#include "core/App.h"
#include "investments/QuoteClient.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"

#include "support/EscapeOnProgressWindow.h"
#include "investments/LoopbackQuoteServer.h"
#include "support/ScriptedInteraction.h"
#include "support/SilentServer.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// The user member is constructed before SetUp and destroyed after TearDown, so the scripted
// interaction is in place for the whole life of the database and of every window a test opens.
class CurrencyWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        // A database file in a new folder keeps rates changed by one test from reaching the next.
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Rates.cqd"));
        App::MainDatabase = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(App::MainDatabase);
        // A rate is the amount of the currency that one unit of the base buys: with the dollar as
        // base, 1 USD is 0.8 EUR, 150 JPY or 0.75 GBP. The expected figures in the tests below are
        // worked out from these three.
        db().SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = ? WHERE Code = ?"), {0.8, QStringLiteral("EUR")}, true);
        db().SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = ? WHERE Code = ?"), {150.0, QStringLiteral("JPY")}, true);
        db().SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = ? WHERE Code = ?"), {0.75, QStringLiteral("GBP")}, true);
    }
    void TearDown() override
    {
        // The source is static and outlives the window. It has to be dropped here because the
        // lambdas capture locals of the finished test by reference, and some also call db().
        CurrencyWindow::SetRateSource({});
        App::MainDatabase.reset();
    }

    // Valid only between SetUp and TearDown, since it dereferences the pointer that those two set
    // and reset.
    AppDatabase &db() { return *App::MainDatabase; }
    // Reads the stored rate from the table, not what the window shows. An unknown code gives -1,
    // which no valid rate can equal.
    double rate(const QString &code)
    {
        RecordSetPtr rs = db().SqlSelectFailsafe(QStringLiteral("SELECT Rate FROM Currencies WHERE Code = ?"), {code});
        return rs->eof() ? -1 : rs->fieldAt(0).doubleValue();
    }
    // After a cancelled download: every rate as the file held it, and the
    // one message that says so.
    void expectCancelledWithTheRatesAsTheyWere(ScopedScriptedInteraction &user)
    {
        EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 0.8);
        EXPECT_DOUBLE_EQ(rate(QStringLiteral("JPY")), 150.0);
        EXPECT_DOUBLE_EQ(rate(QStringLiteral("GBP")), 0.75);
        // Exactly one message is expected, so a caller must not have raised another one before.
        // The assertion also protects first() from an empty list; on failure it leaves only this
        // helper, and the calling test goes on.
        ASSERT_EQ(user->messages.size(), 1);
        EXPECT_EQ(user->messages.first().text, QStringLiteral("The download was cancelled. No rate was changed."));
        EXPECT_FALSE(user->waitCursor);
    }
    // Does not test for an empty result, so the code must exist in the table.
    int currencyId(const QString &code)
    {
        RecordSetPtr rs = db().SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE Code = ?"), {code});
        return int(rs->fieldAt(0).int64Value());
    }
    // Looks the base up by its flag in the table, so it shows what was stored and not what the
    // popup displays.
    QString baseCode()
    {
        RecordSetPtr rs = db().SqlSelectFailsafe(QStringLiteral("SELECT Code FROM Currencies WHERE BaseCurrency = '1'"));
        return rs->fieldAt(0).stringValue();
    }
    int addAccount(const QString &name, const QString &code, double initial)
    {
        db().SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID, Closed) VALUES (?, 0, ?, ?, ?)"),
            {name, initial, currencyId(code), false}, true);
        // The row id belongs to the latest insert, so it has to be read before anything else is
        // inserted.
        return int(db().LastRowId());
    }
    // Keeps the base and the first `others` other currencies of the table.
    void keepCurrencies(int others)
    {
        // The order by ID makes the choice repeatable, and the base is left out of both
        // conditions, so others + 1 rows remain if the table had that many. Rows are deleted for
        // good: a later call can only narrow the table further, as from 68 to 3. Call it before
        // opening the window that should show the shorter list.
        db().SqlExecuteFailsafe(QStringLiteral("DELETE FROM Currencies WHERE BaseCurrency <> '1' AND ID NOT IN "
                                               "(SELECT ID FROM Currencies WHERE BaseCurrency <> '1' ORDER BY ID "
                                               "LIMIT ?)"),
                                {others}, true);
    }
    // Column 1 holds the currency code. The result -1 is also used on purpose, to check that the
    // base is missing from the list.
    static int rowOf(const ThemedListBox *list, const QString &code)
    {
        for (int row = 0; row < list->RowCount(); ++row)
            if (list->Cell(row, 1) == code)
                return row;
        return -1;
    }

    // Records messages and the wait cursor state, and passes each modal window to onModal when a
    // test has set it.
    ScopedScriptedInteraction user;
};

TEST_F(CurrencyWindowTest, OpeningShowsTheBaseAndListsEveryOtherCurrencyWithItsRate)
{
    CurrencyWindow window(db());
    window.EnsureOpen();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Currencies"));
    EXPECT_EQ(window.BaseCurrencyPopup()->currentText(), QStringLiteral("United States Dollar (USD)"));
    ThemedListBox *list = window.CurrencyList();
    EXPECT_EQ(rowOf(list, QStringLiteral("USD")), -1);
    const int euro = rowOf(list, QStringLiteral("EUR"));
    // An assertion rather than an expectation, because the row is used as an index just below.
    ASSERT_GE(euro, 0);
    EXPECT_EQ(list->Cell(euro, 2), QStringLiteral("0.8"));
    // The tag on the code cell carries the ID of the table row, which ties a list row to its
    // record.
    EXPECT_EQ(list->CellTag(euro, 1).toInt(), currencyId(QStringLiteral("EUR")));
    EXPECT_EQ(list->Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Rate/United States Dollar (USD)"));
    // Compares each row with the one before it, ignoring case. Equal names are allowed.
    for (int row = 1; row < list->RowCount(); ++row)
        EXPECT_LE(list->Cell(row - 1, 0).compare(list->Cell(row, 0), Qt::CaseInsensitive), 0);
}

// Without a window manager there is no close box: Escape and Ctrl+W, typed in
// the control that has the keyboard, close the window.
TEST_F(CurrencyWindowTest, EscapeAndCtrlWCloseTheWindow)
{
    for (const bool ctrlW : {false, true}) {
        // The first key closes the window, so the second key needs a new one.
        CurrencyWindow window(db());
        window.setWindowModality(Qt::ApplicationModal); // as the program runs it
        window.show();
        TestWindows::activate(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The key is sent to the focused child and not to the window, so the test fails if that
        // control swallows the key. There is a focus widget only once the window is active, hence
        // the wait before this.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_TRUE(window.isAncestorOf(focused));
        if (ctrlW)
            QTest::keyClick(focused, Qt::Key_W, Qt::ControlModifier);
        else
            QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible()) << (ctrlW ? "Ctrl+W" : "Escape");
    }
}

TEST_F(CurrencyWindowTest, ChangingTheBaseRebasesEveryRateAndKeepsBaseBalances)
{
    const int pounds = addAccount(QStringLiteral("London"), QStringLiteral("GBP"), 300);
    const int yen = addAccount(QStringLiteral("Tokyo"), QStringLiteral("JPY"), 45000);
    const int dollars = addAccount(QStringLiteral("Home"), QStringLiteral("USD"), 100);
    const int euros = addAccount(QStringLiteral("Paris"), QStringLiteral("EUR"), 80);
    const QList<int> accounts{pounds, yen, dollars, euros};
    QList<double> before;
    // A balance divided by its currency's rate is its worth in the base: 300 GBP / 0.75 = 400 USD,
    // and 45000 JPY / 150 = 300 USD.
    for (int id : accounts)
        before << db().GetAccountBalance(id, false).toDouble() / db().GetCorrectRate(id);

    CurrencyWindow window(db());
    window.EnsureOpen();
    // Selecting an entry is the whole action: the rebasing has run by the time this call returns,
    // with no button to confirm it.
    window.BaseCurrencyPopup()->setCurrentIndex(
        window.BaseCurrencyPopup()->findText(QStringLiteral("Euro (EUR)")));

    EXPECT_EQ(baseCode(), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 1.0);
    // Each rate is divided by the old rate of the new base: 1 / 0.8 = 1.25 for the dollar and 150
    // / 0.8 = 187.5 for the yen.
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("USD")), 1.25);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("JPY")), 187.5);
    // Each balance is the former dollar value converted to euros once.
    for (int i = 0; i < accounts.size(); ++i) {
        const double after = db().GetAccountBalance(accounts[i], false).toDouble() / db().GetCorrectRate(accounts[i]);
        // The London account shows the sum: its rate becomes 0.75 / 0.8 = 0.9375, and 300 / 0.9375
        // = 320, which is 400 * 0.8. Converting the balance as well as the rate would apply the
        // factor twice. The tolerance absorbs the rounding of the divisions.
        EXPECT_NEAR(after, before[i] * 0.8, 1e-9) << i;
    }
    ThemedListBox *list = window.CurrencyList();
    // The old and the new base change places: the euro leaves the list and the dollar enters it.
    EXPECT_EQ(rowOf(list, QStringLiteral("EUR")), -1);
    EXPECT_EQ(list->Cell(rowOf(list, QStringLiteral("USD")), 2), QStringLiteral("1.25"));
    EXPECT_EQ(list->Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Rate/Euro (EUR)"));

    // Choosing the base again changes nothing.
    EXPECT_TRUE(ChangeBaseCurrency(db(), currencyId(QStringLiteral("EUR"))));
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("USD")), 1.25);
}

TEST_F(CurrencyWindowTest, ACurrencyWithoutAValidRateCannotBecomeTheBase)
{
    // Rebasing divides by the rate of the chosen currency, so a rate of 0 has to be refused before
    // any row is changed.
    db().SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = 0 WHERE Code = ?"), {QStringLiteral("GBP")}, true);
    CurrencyWindow window(db());
    window.EnsureOpen();
    window.BaseCurrencyPopup()->setCurrentIndex(
        window.BaseCurrencyPopup()->findText(QStringLiteral("British Pound (GBP)")));
    EXPECT_EQ(baseCode(), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 0.8);
    EXPECT_EQ(user->messages.size(), 1);
    // The popup had already moved to the pound when the change was refused, so it must be set back
    // to agree with the stored base.
    EXPECT_EQ(window.BaseCurrencyPopup()->currentText(), QStringLiteral("United States Dollar (USD)"));
}

TEST_F(CurrencyWindowTest, SetRateStoresOnlyFinitePositiveRates)
{
    CurrencyWindow window(db());
    window.EnsureOpen();
    ThemedListBox *list = window.CurrencyList();

    // Nothing is selected in the list yet, so the click has to end in a message and not in the
    // dialog.
    window.SetRateButton()->click();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.first().text,
              QStringLiteral("Please select the currency from the list that you wish to set the rate for."));

    list->SetListIndex(rowOf(list, QStringLiteral("EUR")));
    QStringList prefilled;
    int refusals = 0;
    // Runs while the dialog is up and stands in for the user. Its parameter hides the outer window
    // variable, and a failed assertion inside leaves only the lambda.
    user->onModal = [&](QWidget *window) {
        auto *dialog = qobject_cast<SetRateWindow *>(window);
        ASSERT_TRUE(dialog);
        prefilled << dialog->RateField()->text();
        // Zero and the negative number parse well and fail on their value. The texts for infinity
        // and not-a-number can parse as doubles too, so a successful parse alone is not enough to
        // accept a rate.
        for (const QString &bad : {QStringLiteral("0"), QStringLiteral("-2"), QStringLiteral("abc"), QStringLiteral("inf"),
                                   QStringLiteral("nan")}) {
            dialog->RateField()->setText(bad);
            dialog->OKButton()->click();
            ++refusals;
        }
        dialog->RateField()->setFocus();
        dialog->RateField()->setText(QStringLiteral("0.9"));
        // The same dialog is used after five refusals, so a refusal must leave it open. Return in
        // the field has to work like the OK button.
        QTest::keyClick(dialog->RateField(), Qt::Key_Return);
    };
    window.SetRateButton()->click();
    // A single entry also shows that the dialog was opened once.
    EXPECT_EQ(prefilled, QStringList({QStringLiteral("0.8")}));
    // One message from the click without a selection plus one for each of the five refused texts,
    // six in all.
    EXPECT_EQ(user->messages.size(), 1 + refusals);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 0.9);
    // The row is looked up again because the list is refilled after a change.
    EXPECT_EQ(list->Cell(rowOf(list, QStringLiteral("EUR")), 2), QStringLiteral("0.9"));
}

TEST_F(CurrencyWindowTest, DownloadStoresDeliveredRatesAndRefusesInvalidOnes)
{
    QStringList asked;
    // The source receives the base code first and the wanted currency second. The branches cover a
    // usable rate, a negative one, an infinite one and 0 for no quote; only the first may reach
    // the table.
    CurrencyWindow::SetRateSource([&](const QString &from, const QString &to) -> double {
        asked << from + QLatin1Char('>') + to;
        if (to == QLatin1String("EUR"))
            return 0.85;
        if (to == QLatin1String("GBP"))
            return -1;
        if (to == QLatin1String("JPY"))
            return std::numeric_limits<double>::infinity();
        return 0; // no quote: keep
    });
    // This rate comes from the default table and not from SetUp, so it is read beforehand to
    // compare with later.
    const double canadian = rate(QStringLiteral("CAD"));
    CurrencyWindow window(db());
    window.EnsureOpen();
    window.DownloadRatesButton()->click();

    // One question for each listed currency, and none for the base.
    EXPECT_EQ(asked.size(), window.CurrencyList()->RowCount());
    EXPECT_TRUE(asked.contains(QStringLiteral("USD>EUR")));
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 0.85);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("GBP")), 0.75);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("JPY")), 150.0);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("CAD")), canadian);
    ASSERT_EQ(user->messages.size(), 1);
    // The euro's success makes this "some"; a run without a single usable rate has a different
    // text.
    EXPECT_EQ(user->messages.first().text, QStringLiteral("Some rates could not be downloaded."));
    // Most of the default table got no rate: all are named in the detail.
    EXPECT_TRUE(user->messages.first().detail.contains(QStringLiteral("(GBP)")));
    EXPECT_TRUE(user->messages.first().detail.contains(QStringLiteral("(JPY)")));
    EXPECT_TRUE(user->messages.first().detail.contains(QStringLiteral("(CAD)")));
    EXPECT_FALSE(user->messages.first().detail.contains(QStringLiteral("(EUR)")));
    EXPECT_FALSE(user->messages.first().explanation.contains(QStringLiteral("(EUR)")));
    EXPECT_FALSE(user->waitCursor);
}

// The real client against a quote service that gives no usable answer: each
// currency without a rate is named, the rates stay as they were, and a run
// where nothing came says so.
TEST_F(CurrencyWindowTest, DownloadNamesTheCurrenciesThatGotNoRate)
{
    LoopbackQuoteServer service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    QuoteService::SetHost(service.host());
    QuoteService::SetExtraCaCertificates(service.authority());
    // Puts the quote client's settings back even when an assertion ends the test early. It is
    // declared after the server and so is destroyed first, while the server still exists.
    struct ServiceGuard
    {
        ~ServiceGuard()
        {
            QuoteService::SetExtraCaCertificates({});
            QuoteService::SetHost(QString());
        }
    } guard;
    // Three currencies beside the base keep the run short.
    db().SqlExecuteFailsafe(QStringLiteral("DELETE FROM Currencies WHERE Code NOT IN ('USD', 'EUR', 'JPY', 'GBP')"), {},
                            true);
    CurrencyWindow window(db());
    window.EnsureOpen();
    ASSERT_EQ(window.CurrencyList()->RowCount(), 3);

    // The server gives this one reply to every request it answers. It names only the euro pair,
    // yet the pound is stored as 0.9 as well, so the client takes the number without matching the
    // symbol.
    service.reply = "\"USDEUR=X\",0.9,\"4/10/2024\"\r\n";
    // Written percent-encoded, as the symbol appears in the request: %3D stands for "=".
    service.unanswered = {"USDJPY%3DX"};
    window.DownloadRatesButton()->click();
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 0.9);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("GBP")), 0.9);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("JPY")), 150.0);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Some rates could not be downloaded."));
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("(JPY)")));
    EXPECT_FALSE(user->messages[0].explanation.contains(QStringLiteral("(EUR)")));
    EXPECT_TRUE(user->messages[0].explanation.endsWith(QStringLiteral("Their rates were left as they were.")));

    // An answer that holds no rate at all, for every currency.
    service.unanswered.clear();
    // Unlike the yen's request above, every request now gets an answer, but one in which no rate
    // can be read. The euro therefore stays at 0.9 from the first run and does not return to 0.8.
    service.reply = "Not found\r\n";
    window.DownloadRatesButton()->click();
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_EQ(user->messages[1].text, QStringLiteral("No rate could be downloaded."));
    for (const char *code : {"(EUR)", "(JPY)", "(GBP)"})
        EXPECT_TRUE(user->messages[1].explanation.contains(QLatin1String(code))) << code;
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 0.9);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("JPY")), 150.0);
    EXPECT_FALSE(user->waitCursor);
}

// 68 currencies without a rate: the message names a few and says how many
// more there are; its detail names them all, one a line. A short list
// stands whole in the message, with no detail.
TEST_F(CurrencyWindowTest, AMessageNamingManyCurrenciesNamesAFewAndKeepsTheRestInItsDetail)
{
    CurrencyWindow::SetRateSource([](const QString &, const QString &) -> double { return 0; });
    keepCurrencies(68);
    CurrencyWindow window(db());
    window.EnsureOpen();
    // Holds only if the default table has at least 68 currencies beside the base. The loop over
    // the rows below relies on it.
    ASSERT_EQ(window.CurrencyList()->RowCount(), 68);
    window.DownloadRatesButton()->click();
    ASSERT_EQ(user->messages.size(), 1);
    // A reference into the message list. It may be used only until the next download, which
    // appends to that list and can move its elements.
    const ScriptedInteraction::Message &many = user->messages[0];
    EXPECT_EQ(many.text, QStringLiteral("No rate could be downloaded."));
    EXPECT_LE(many.explanation.count(u'\n'), 10) << many.explanation.toStdString();
    // Five currencies are named in the message itself: 68 - 5 = 63.
    EXPECT_TRUE(many.explanation.contains(QStringLiteral("and 63 more"))) << many.explanation.toStdString();
    EXPECT_TRUE(many.explanation.endsWith(QStringLiteral("Their rates were left as they were.")));
    const QStringList lines = many.detail.split(u'\n');
    // Stops the test before the loop could index past the end. The detail follows the order of the
    // list, each line being the name and then the code in brackets.
    ASSERT_EQ(lines.size(), 68);
    for (int row = 0; row < 68; ++row)
        EXPECT_EQ(lines[row], window.CurrencyList()->Cell(row, 0) + QStringLiteral(" (")
                                  + window.CurrencyList()->Cell(row, 1) + u')');

    keepCurrencies(3);
    // A second window is opened because the first one filled its list before the table was cut to
    // three.
    CurrencyWindow few(db());
    few.EnsureOpen();
    few.DownloadRatesButton()->click();
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_TRUE(user->messages[1].detail.isEmpty());
    // Each named currency brings one opening bracket with its code, so three brackets mean three
    // names.
    EXPECT_EQ(user->messages[1].explanation.count(u'('), 3) << user->messages[1].explanation.toStdString();
}

// The same message on screen: the box stays on the screen with its OK
// button, before and after Show Details opens the whole list, which scrolls.
TEST_F(CurrencyWindowTest, TheMessageNamingManyCurrenciesFitsTheScreen)
{
    CurrencyWindow::SetRateSource([](const QString &, const QString &) -> double { return 0; });
    keepCurrencies(68);
    GuiInteraction screen;
    Interaction::install(&screen);
    // Reinstalls the scripted interaction on every way out. Being declared after screen, it is
    // destroyed first, so the installed pointer never refers to a dead object.
    struct Back
    {
        ScriptedInteraction *scripted;
        ~Back() { Interaction::install(scripted); }
    } back{&user.ui};
    CurrencyWindow window(db());
    window.EnsureOpen();
    window.show();

    QStringList offScreen;
    QString detail;
    bool seen = false;
    // Collects misfits instead of asserting, so one run reports the box and all its buttons in
    // both states. Positions are taken in global coordinates, to compare with the screen area that
    // is free for windows.
    const auto onScreen = [&](const QMessageBox &box, const char *when) {
        const QRect room = box.screen()->availableGeometry();
        const QRect whole(box.mapToGlobal(QPoint(0, 0)), box.size());
        if (!room.contains(whole))
            offScreen << QStringLiteral("%1: the box at %2,%3 %4x%5")
                             .arg(QLatin1String(when))
                             .arg(whole.x())
                             .arg(whole.y())
                             .arg(whole.width())
                             .arg(whole.height());
        for (const QAbstractButton *button : box.buttons()) {
            const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
            // Hidden buttons are skipped, as their position means nothing to the user.
            if (button->isVisible() && !room.contains(place))
                offScreen << QLatin1String(when) + QStringLiteral(": ") + button->text();
        }
    };
    // The download click blocks in the message box until the box is closed. The timer still fires
    // in the box's own event loop and plays the user from there.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Ticks before the box is visible do nothing and wait for the next one.
        if (!box || !box->isVisible() || seen)
            return;
        // Set before processEvents() below, which can fire the timer again while this handler is
        // still running.
        seen = true;
        onScreen(*box, "closed");
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                button->click(); // Show Details...
        }
        // Lets the box lay itself out with the details open before it is measured again.
        QApplication::processEvents();
        if (auto *text = box->findChild<QTextEdit *>()) {
            detail = text->toPlainText();
            EXPECT_TRUE(text->isVisible());
        }
        onScreen(*box, "open");
        // Ends the modal box; without this the download click would never return.
        box->button(QMessageBox::Ok)->click();
    });
    watch.start();
    window.DownloadRatesButton()->click();
    watch.stop();

    // If the box never appeared, the list of misfits would be empty and the next check would pass
    // without having tested anything.
    ASSERT_TRUE(seen);
    EXPECT_TRUE(offScreen.isEmpty()) << offScreen.join(u'\n').toStdString();
    EXPECT_EQ(detail.split(u'\n').size(), 68);
}

TEST_F(CurrencyWindowTest, RatesWaitOnTheServiceOutsideAnyTransactionAndEscapeWritesNone)
{
    // A slow service: each answer takes 200 ms. No database transaction may
    // be open meanwhile.
    int asked = 0;
    int askedInTransaction = 0;
    CurrencyWindow::SetRateSource([&](const QString &, const QString &) -> double {
        ++asked;
        if (db().inTransaction())
            ++askedInTransaction;
        // A local event loop instead of a sleep: the progress window keeps receiving events during
        // the 200 ms, so Escape can arrive in the middle of an answer.
        QEventLoop wait;
        QTimer::singleShot(200, &wait, &QEventLoop::quit);
        wait.exec();
        return 2.5;
    });
    CurrencyWindow window(db());
    window.EnsureOpen();
    window.show();
    // Must exist before the click, which does not return until the download is over.
    EscapeOnProgressWindow escape;
    window.DownloadRatesButton()->click();

    ASSERT_TRUE(escape.Pressed());
    // Cancelling has to stop the remaining questions, not merely discard their answers.
    EXPECT_LT(asked, window.CurrencyList()->RowCount());
    EXPECT_EQ(askedInTransaction, 0);
    EXPECT_FALSE(db().inTransaction());
    // Answers of 2.5 received before Escape must not be stored either, so nothing may be written
    // while the questions are still running.
    expectCancelledWithTheRatesAsTheyWere(user);

    // Uncancelled, the same service's answers all land.
    CurrencyWindow::SetRateSource([&](const QString &, const QString &) -> double {
        if (db().inTransaction())
            ++askedInTransaction;
        return 2.5;
    });
    // The same window is used again, which also shows that a cancelled run leaves it able to start
    // another.
    window.DownloadRatesButton()->click();
    EXPECT_EQ(askedInTransaction, 0);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 2.5);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("JPY")), 2.5);
}

// The real client against a service that takes the connection and never
// answers: Escape ends the wait there and then, not at the time-out.
TEST_F(CurrencyWindowTest, EscapeEndsARateDownloadFromASilentServiceAtOnce)
{
    SilentServer service;
    ASSERT_TRUE(service.listening);
    QuoteService::SetHost(service.Url());
    CurrencyWindow window(db());
    window.EnsureOpen();
    window.show();
    EscapeOnProgressWindow escape;
    window.DownloadRatesButton()->click();
    // Read straight after the click returns, so that no later work is counted in the time.
    const qint64 endedAfterPress = escape.SincePressed();
    // Reset before the assertions, so that a failing one cannot leave the host set for later
    // tests.
    QuoteService::SetHost(QString());

    ASSERT_TRUE(escape.Pressed());
    EXPECT_EQ(escape.Label(), QStringLiteral("Downloading rates, please wait..."));
    // Shows that the client did connect. Otherwise a failed connection could end the download
    // quickly and look like a prompt Escape.
    EXPECT_FALSE(service.callers.isEmpty());
    EXPECT_LT(endedAfterPress, 1000);
    EXPECT_EQ(ProgressWindow::Current(), nullptr);
    expectCancelledWithTheRatesAsTheyWere(user);
}

TEST_F(CurrencyWindowTest, DownloadWithoutAServiceTellsTheUser)
{
    CurrencyWindow window(db());
    window.EnsureOpen();
    // Neither a rate source nor a quote host is set here. The click must still end with one
    // message and leave the stored rate alone.
    window.DownloadRatesButton()->click();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 0.8);
}

TEST_F(CurrencyWindowTest, OpeningFromTheMenuRefreshesAfterClosing)
{
    int refreshes = 0;
    // Closes the window as the user would, so that OpenFromMenu gets past its modal stage and
    // calls the refresh callback, once.
    user->onModal = [](QWidget *window) { window->close(); };
    CurrencyWindow::OpenFromMenu([&] { ++refreshes; });
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(user->modalWindows, QStringList({QStringLiteral("CurrencyWindow")}));
}

} // namespace

// Under a locale whose decimal mark is ",", the rate shows and reads with ","
// and a "." (a thousands separator there) is refused rather than read as 925.
TEST_F(CurrencyWindowTest, SetRateShowsAndReadsOneNotationUnderACommaLocale)
{
    // Copies the current default locale before it is replaced. Restore puts it back on every way
    // out, because the default applies to the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Restore
    {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{before};
    db().SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = ? WHERE Code = ?"),
                            {0.92512345678, QStringLiteral("EUR")}, true);

    CurrencyWindow window(db());
    window.EnsureOpen();
    ThemedListBox *list = window.CurrencyList();
    list->SetListIndex(rowOf(list, QStringLiteral("EUR")));
    // Shown with ten significant digits: the stored 0.92512345678 has eleven and is rounded to
    // 0,9251234568.
    EXPECT_EQ(list->Cell(rowOf(list, QStringLiteral("EUR")), 2), QStringLiteral("0,9251234568"));

    // OK on the untouched field keeps the stored rate, every digit of it.
    QString shown;
    QString named;
    user->onModal = [&](QWidget *w) {
        auto *dialog = qobject_cast<SetRateWindow *>(w);
        ASSERT_TRUE(dialog);
        shown = dialog->RateField()->text();
        named = dialog->CurrencyLabel()->text();
        dialog->RateField()->setFocus();
        // Return is pressed without any edit. Reading the rounded text back would store
        // 0.9251234568, about 2e-11 off, which the comparison below is strict enough to notice.
        QTest::keyClick(dialog->RateField(), Qt::Key_Return);
    };
    window.SetRateButton()->click();
    EXPECT_EQ(shown, QStringLiteral("0,9251234568"));
    EXPECT_EQ(named, QStringLiteral("Euro (EUR) per United States Dollar (USD)"));
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 0.92512345678);
    EXPECT_TRUE(user->messages.isEmpty());

    // Typed texts: each refused one leaves the dialog open with a message,
    // the accepted one is stored; Cancel and Escape keep the stored rate.
    struct Case
    {
        QString typed;
        // Zero can serve as the mark for a refusal because it is never a valid rate.
        double stored; // 0: refused
    };
    // With a German locale "1.000" could be read as 1000 and "1.000,5" as 1000.5, yet both are
    // refused: no grouping separator is accepted, even in the right place. The last entry shows
    // that blanks around the number are ignored.
    const Case cases[] = {
        {QStringLiteral("0.925"), 0},
        {QStringLiteral("1.000"), 0},
        {QStringLiteral("1.000,5"), 0},
        {QStringLiteral("0"), 0},
        {QStringLiteral("-1,5"), 0},
        {QStringLiteral("1,25"), 1.25},
        {QStringLiteral(" 0,9 "), 0.9},
    };
    for (const Case &c : cases) {
        // Sets the rate back to 0.8 so that each case starts alike and no accepted rate from an
        // earlier one can hide a wrong result.
        db().SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = 0.8 WHERE Code = 'EUR'"), {}, true);
        user->messages.clear();
        bool stillOpen = false;
        // Hides the outer text of the same name. It proves that the dialog was opened, since
        // otherwise a refused case could pass on its unchanged rate.
        bool shown = false;
        user->onModal = [&](QWidget *w) {
            shown = true;
            auto *dialog = qobject_cast<SetRateWindow *>(w);
            ASSERT_TRUE(dialog);
            // isVisible() below tells an open dialog from a closed one only if the dialog has been
            // shown.
            dialog->show();
            dialog->RateField()->setFocus();
            // Typed keys would otherwise be added to the prefilled rate instead of replacing it.
            // Typing, unlike setText(), also passes through whatever the field does with single
            // keys.
            dialog->RateField()->selectAll();
            QTest::keyClicks(dialog->RateField(), c.typed);
            QTest::keyClick(dialog->RateField(), Qt::Key_Return);
            stillOpen = dialog->isVisible();
            // A refused text leaves the dialog open, so it is ended through Cancel, and the rate
            // is then checked to be still 0.8.
            if (stillOpen)
                dialog->CancelButton()->click();
        };
        list->SetListIndex(rowOf(list, QStringLiteral("EUR"))); // the list is filled again after each change
        window.SetRateButton()->click();
        ASSERT_TRUE(shown) << qPrintable(c.typed);
        if (c.stored == 0) {
            EXPECT_EQ(user->messages.size(), 1) << qPrintable(c.typed);
            EXPECT_TRUE(stillOpen) << qPrintable(c.typed);
            EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), 0.8) << qPrintable(c.typed);
        } else {
            EXPECT_TRUE(user->messages.isEmpty()) << qPrintable(c.typed) << " " << qPrintable(user->messages.value(0).text);
            EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), c.stored) << qPrintable(c.typed);
        }
    }

    // Escape after typing a new rate leaves the stored one.
    list->SetListIndex(rowOf(list, QStringLiteral("EUR")));
    // Read from the table instead of written as a number, so this part does not depend on which
    // case ran last.
    const double stored = rate(QStringLiteral("EUR"));
    bool escaped = false;
    user->onModal = [&](QWidget *w) {
        escaped = true;
        auto *dialog = qobject_cast<SetRateWindow *>(w);
        ASSERT_TRUE(dialog);
        dialog->show();
        dialog->RateField()->setFocus();
        // A valid rate in this locale, so only Escape can be the reason that it is not stored.
        dialog->RateField()->setText(QStringLiteral("2,5"));
        QTest::keyClick(dialog->RateField(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    };
    window.SetRateButton()->click();
    EXPECT_TRUE(escaped);
    EXPECT_DOUBLE_EQ(rate(QStringLiteral("EUR")), stored);
}
