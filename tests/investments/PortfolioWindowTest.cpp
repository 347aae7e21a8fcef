/*
 * Drives the portfolio window and the dialogs it opens through their own buttons and fields, then
 * compares the list's text with what the data file holds. The tests fill the data file first, open
 * the window, click, and read back rows, stored columns and the messages recorded by the fixture.
 * A dialog is handled while the click that opened it is still running, so the handler in
 * user->onModal and the queued answers must be in place before that click. Quotes come from
 * servers on the local machine, and their address is set on QuoteService, not on the window.
 */
#include "InvestmentFixture.h"
#include "LoopbackQuoteServer.h"

#include "investments/PortfolioWindows.h"
#include "investments/QuoteClient.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include "support/SilentServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Reads the window's list as displayed text, so the tests check formatting (four decimals)
// together with the figures behind it.
class PortfolioTest : public InvestmentTest
{
protected:
    // Finds a row by the symbol in column 0, so a test need not know the order in which the list
    // sorts its securities; -1 when no row has the symbol.
    int rowOf(const InvestmentManagerWindow &window, const QString &symbol)
    {
        for (int r = 0; r < window.InvestmentList()->RowCount(); ++r)
            if (window.InvestmentList()->Cell(r, 0) == symbol)
                return r;
        return -1;
    }
    // The six columns are symbol, name, price, quantity, value and gain. Callers cut the front off
    // with mid(): mid(2) starts at the price, mid(3) at the quantity.
    QStringList row(const InvestmentManagerWindow &window, int r)
    {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << window.InvestmentList()->Cell(r, c);
        return cells;
    }
};

} // namespace

TEST_F(PortfolioTest, ListsHoldingsInPortfolioOrAll)
{
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 12.5);
    givenSecurity(QStringLiteral("Idle"), QStringLiteral("IDLE"), 3.0);
    // Ten shares bought for 100 and now priced at 12.5 are worth 125. The last column is the gain
    // as an amount, 125 - 100 = 25; it equals the percentage here only because the cost is 100.
    givenInvestmentTransaction({brokerage, acme, InvestmentMath::Buy, 10, 10, {}, {}, 100, {}, {}});
    InvestmentManagerWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Portfolio"));
    ASSERT_EQ(window.InvestmentList()->RowCount(), 1);
    EXPECT_EQ(row(window, 0), QStringList({QStringLiteral("ACME"), QStringLiteral("Acme"), QStringLiteral("12.5000"),
                                           QStringLiteral("10.0000"), QStringLiteral("125.0000"),
                                           QStringLiteral("25.0000")}));
    // The tag of the name cell carries the security's ID, which ties a displayed row to its
    // record.
    EXPECT_EQ(window.InvestmentList()->CellTag(0, 1).toInt(), acme);
    // Index 0 lists only securities that are held, index 1 lists all of them. IDLE has no
    // transactions, so it appears only now.
    window.ShowPopup()->setCurrentIndex(1);
    EXPECT_EQ(window.InvestmentList()->RowCount(), 2);
    // Without transactions the quantity, value and gain are zero, although the security has a
    // price of 3.
    EXPECT_EQ(row(window, rowOf(window, QStringLiteral("IDLE"))).mid(3),
              QStringList({QStringLiteral("0.0000"), QStringLiteral("0.0000"), QStringLiteral("0.0000")}));
}

TEST_F(PortfolioTest, DeletingThreeWithTheSecondInUseKeepsAllThree)
{
    givenSecurity(QStringLiteral("First"), QStringLiteral("AAA"));
    const int used = givenSecurity(QStringLiteral("Used"), QStringLiteral("BBB"));
    givenSecurity(QStringLiteral("Third"), QStringLiteral("CCC"));
    // A dividend moves no shares, yet it is a transaction of the security, and that alone is
    // enough to make the security count as in use.
    givenInvestmentTransaction({brokerage, used, InvestmentMath::Dividend, {}, {}, {}, 5, {}, 5, {}});
    InvestmentManagerWindow window;
    // None of the three is held, so they can be selected only in the list of all securities.
    window.ShowPopup()->setCurrentIndex(1);
    // With nothing selected the click ends in a message and no question, which is why one question
    // in all is expected further down.
    window.DeleteButton()->click();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Please select the items you want to delete from the list."));

    window.InvestmentList()->SetSelectedRows({0, 1, 2});
    // Answer 0 is Yes. It is queued before the click because the question is asked and answered
    // while the click runs.
    user->answers.enqueue(0);
    window.DeleteButton()->click();
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_EQ(user->questions.first().text, QStringLiteral("Are you sure you want to delete the selected item(s)?"));
    EXPECT_EQ(user->questions.first().title, QStringLiteral("Delete Item(s)?"));
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_EQ(user->messages.last().text,
              QStringLiteral("The investment 'Used' is in use and cannot be deleted.\n\nYou must first delete any "
                             "transactions belonging to this investment before you can delete the investment itself."));
    // First and Third have no transactions and could go on their own, but one security in use
    // keeps the whole selection.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Investments")).toInt(), 3);
    EXPECT_EQ(window.InvestmentList()->RowCount(), 3);
}

// A split restates the security's price with its quantities, so the
// Portfolio shows the holding at the value it had, whether the price came
// on an earlier day (kept in the history) or was updated on the split's day.
TEST_F(PortfolioTest, ASplitKeepsTheHoldingsValueBeforeAndAfterAPriceUpdate)
{
    LoopbackQuoteServer service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    QuoteService::SetHost(service.host());
    QuoteService::SetExtraCaCertificates(service.authority());
    // Declared after the service, so it is destroyed before it: the settings stop pointing at the
    // server while the server still exists. It also runs when a failing ASSERT leaves the test
    // early.
    struct ServiceGuard
    {
        ~ServiceGuard()
        {
            QuoteService::SetExtraCaCertificates({});
            QuoteService::SetHost(QString());
        }
    } guard;
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 10.0, QStringLiteral("2024-04-01"),
                                   QStringLiteral("2024-03-01=9;"));
    const int ira = givenAccount(QStringLiteral("IRA"), 6);
    // The same security is held in two accounts and the list adds them up: 10 + 5 = 15 shares,
    // worth 150 at a price of 10, bought for 100 + 40 = 140, hence a gain of 10.
    givenInvestmentTransaction({brokerage, acme, InvestmentMath::Buy, 10, 10, {}, {}, 100, {}, {}});
    const int second = givenInvestmentTransaction({ira, acme, InvestmentMath::Buy, 5, 8, {}, {}, 40, {}, {}});
    InvestmentManagerWindow window;
    ASSERT_EQ(row(window, 0).mid(2), QStringList({QStringLiteral("10.0000"), QStringLiteral("15.0000"),
                                                  QStringLiteral("150.0000"), QStringLiteral("10.0000")}));
    // Sets the ratio of new to old shares and confirms. The handler is installed before the button
    // is clicked, because the dialog opens inside that click. The captured pointers refer to
    // string literals, so they stay valid in the handler after this lambda has returned.
    const auto split = [&](const char *newShares, const char *oldShares) {
        window.InvestmentList()->SetSelectedRows({0});
        user->onModal = [newShares, oldShares](QWidget *dialog) {
            auto *splitWindow = qobject_cast<StockSplitWindow *>(dialog);
            ASSERT_NE(splitWindow, nullptr);
            splitWindow->NewSharesField()->setText(QString::fromLatin1(newShares));
            splitWindow->OldSharesField()->setText(QString::fromLatin1(oldShares));
            splitWindow->OKButton()->click();
        };
        window.SplitButton()->click();
    };
    // Queries the data file on each call, so it gives the history as it is after the latest step.
    const auto history = [&] {
        return column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), acme).toString();
    };

    // 2 for 1 on a price of an earlier day: twice the shares at half the
    // price, dated today; the old price joins the history, whose older
    // days stay as they were.
    split("2", "1");
    // 15 * 2 / 1 = 30 shares at 10 * 1 / 2 = 5 are still worth 150, and the gain against the cost
    // of 140 stays 10.
    EXPECT_EQ(row(window, 0).mid(2), QStringList({QStringLiteral("5.0000"), QStringLiteral("30.0000"),
                                                  QStringLiteral("150.0000"), QStringLiteral("10.0000")}));
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceDate"), acme).toDate(), today());
    // History entries keep the prices of their days: neither the 9 nor the newly added 10 is
    // halved.
    EXPECT_EQ(history(), QStringLiteral("2024-03-01=9;2024-04-01=10;"));
    // The stored purchase is restated too, from 5 shares at 8 to 10 shares at 4. Its amount stays
    // 40, so the cost of the holding does not move.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), second).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentPrice"), second).toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Withdrawal"), second).toDouble(), 40.0);

    // A price downloaded after the split values the new shares.
    window.InvestmentList()->SetSelectedRows({0});
    // The server's default reply quotes 13.0: 30 * 13 = 390, less the cost of 140 gives 250.
    window.DownloadButton()->click();
    EXPECT_EQ(row(window, 0).mid(2), QStringList({QStringLiteral("13.0000"), QStringLiteral("30.0000"),
                                                  QStringLiteral("390.0000"), QStringLiteral("250.0000")}));

    // A split after today's price update keeps that value too; today's
    // replaced price is no day of its own in the history.
    split("1", "2");
    // One new share for two old ones reverses the quantities: 30 / 2 = 15 shares at 13 * 2 = 26,
    // again 390.
    EXPECT_EQ(row(window, 0).mid(2), QStringList({QStringLiteral("26.0000"), QStringLiteral("15.0000"),
                                                  QStringLiteral("390.0000"), QStringLiteral("250.0000")}));
    // Neither 5 nor 13 was added: prices replaced on their own day leave no entry.
    EXPECT_EQ(history(), QStringLiteral("2024-03-01=9;2024-04-01=10;"));

    // An empty field is refused with its message and the dialog stays open.
    user->onModal = [](QWidget *dialog) {
        auto *splitWindow = qobject_cast<StockSplitWindow *>(dialog);
        splitWindow->OldSharesField()->clear();
        // OK is refused here and leaves the dialog open, so Cancel has to end it.
        splitWindow->OKButton()->click();
        splitWindow->CancelButton()->click();
    };
    window.InvestmentList()->SetSelectedRows({0});
    window.SplitButton()->click();
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Please enter the ratio of old shares."));
    // The second purchase went from 5 shares to 10 and back to 5 in the two splits. A refused
    // third split must leave both this and the price of 26 alone.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), second).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), acme).toDouble(), 26.0);
}

TEST_F(PortfolioTest, SecurityEditorAddsEditsAndKeepsTheHistory)
{
    // The history is stored with the later date first on purpose: the test shows that the editor
    // sorts it for display while the stored text keeps its order.
    const int stored = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 12.5, QStringLiteral("2024-04-01"),
                                     QStringLiteral("2024-02-01=11;2024-01-01=10.25;"));
    InvestmentManagerWindow window;
    window.ShowPopup()->setCurrentIndex(1);
    user->onModal = [](QWidget *dialog) {
        auto *editor = qobject_cast<InvestmentWindow *>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Add Investment"));
        // A security that is only being added has no past prices, so the list is disabled.
        EXPECT_FALSE(editor->PriceHistoryList()->isEnabled());
        editor->NameField()->setText(QStringLiteral("Bolt"));
        // The field turns the text into capitals as it is set, so "acme" collides with the stored
        // ACME. The first OK is refused and the dialog keeps its entry; the second OK, with a free
        // symbol, stores the security.
        editor->SymbolField()->setText(QStringLiteral("acme"));
        EXPECT_EQ(editor->SymbolField()->text(), QStringLiteral("ACME"));
        editor->OKButton()->click();
        EXPECT_EQ(editor->SymbolField()->text(), QStringLiteral("ACME"));
        editor->SymbolField()->setText(QStringLiteral("bolt"));
        editor->OKButton()->click();
    };
    window.AddButton()->click();
    EXPECT_EQ(user->messages.last().text, QStringLiteral("An investment with this symbol already exists."));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Symbol FROM Investments WHERE Name = 'Bolt'")).toString(),
              QStringLiteral("BOLT"));
    // Acme and Bolt, two rows: the refused attempt added none.
    EXPECT_EQ(window.InvestmentList()->RowCount(), 2);

    user->onModal = [](QWidget *dialog) {
        auto *editor = qobject_cast<InvestmentWindow *>(dialog);
        ASSERT_EQ(editor->PriceHistoryList()->RowCount(), 2);
        // The oldest day comes first in the list although it is the second entry of the stored
        // text.
        EXPECT_EQ(editor->PriceHistoryList()->Cell(0, 0), QStringLiteral("2024-01-01"));
        EXPECT_EQ(editor->PriceHistoryList()->Cell(0, 1), QStringLiteral("10.2500"));
        // Giving a new price with a later date moves the former one, 12.5 of 2024-04-01, into the
        // history. It is appended at the end, and the entries before it are not rearranged.
        editor->PriceField()->setText(QStringLiteral("13"));
        editor->PriceDate()->SetDateValue(QDate(2024, 4, 10));
        editor->OKButton()->click();
    };
    window.InvestmentList()->SetSelectedRows({0});
    window.EditButton()->click();
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), stored).toDouble(), 13.0);
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), stored).toString(),
              QStringLiteral("2024-02-01=11;2024-01-01=10.25;2024-04-01=12.5;"));
}

TEST_F(PortfolioTest, ClearHistoryAsksUnderItsTitleAndClearsOnYes)
{
    const int stored = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 12.5, QStringLiteral("2024-04-01"),
                                     QStringLiteral("2024-02-01=11;2024-01-01=10.25;"));
    InvestmentManagerWindow window;
    window.ShowPopup()->setCurrentIndex(1);
    // Answers are taken in the order they are queued: the first click on the clear button gets No,
    // the second gets Yes.
    user->answers.enqueue(1); // No
    user->answers.enqueue(0); // Yes
    // Filled inside the dialog's handler, because the list can be read there between the two
    // clicks. It stays -1 when the handler did not get that far.
    int rowsAfterNo = -1;
    user->onModal = [&rowsAfterNo](QWidget *dialog) {
        auto *editor = qobject_cast<InvestmentWindow *>(dialog);
        ASSERT_NE(editor, nullptr);
        editor->ClearHistoryButton()->click();
        rowsAfterNo = editor->PriceHistoryList()->RowCount();
        editor->ClearHistoryButton()->click();
        editor->OKButton()->click();
    };
    window.InvestmentList()->SetSelectedRows({0});
    window.EditButton()->click();
    ASSERT_EQ(user->questions.size(), 2);
    EXPECT_EQ(user->questions[0].title, QStringLiteral("Clear Price History"));
    EXPECT_EQ(user->questions[0].text, QStringLiteral("Are you sure you want to clear the price history?"));
    EXPECT_EQ(rowsAfterNo, 2);
    // OK was pressed with price and date unchanged, so nothing new enters the history and it ends
    // up empty.
    EXPECT_TRUE(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), stored).toString().isEmpty());
}

TEST_F(PortfolioTest, DownloadWithoutAConfiguredServiceTellsTheUser)
{
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 12.5);
    // An empty host is what leaves the quote service unconfigured.
    QuoteService::SetHost(QString());
    InvestmentManagerWindow window;
    window.ShowPopup()->setCurrentIndex(1);
    // The missing selection is reported even though no service is configured, so the selection is
    // checked first.
    window.DownloadButton()->click();
    EXPECT_EQ(user->messages.last().text,
              QStringLiteral("Please select your desired investments from the list to update."));
    window.InvestmentList()->SetSelectedRows({0});
    window.DownloadButton()->click();
    EXPECT_EQ(user->messages.last().text, QuoteService::NotConfiguredMessage());
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), acme).toDouble(), 12.5);
}

TEST_F(PortfolioTest, DownloadNamesTheSecuritiesThatGotNoPrice)
{
    LoopbackQuoteServer service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    QuoteService::SetHost(service.host());
    QuoteService::SetExtraCaCertificates(service.authority());
    struct ServiceGuard
    {
        ~ServiceGuard()
        {
            QuoteService::SetExtraCaCertificates({});
            QuoteService::SetHost(QString());
        }
    } guard;
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 12.5, QStringLiteral("2024-04-09"));
    const int beta = givenSecurity(QStringLiteral("Beta Fund"), QStringLiteral("BETA"), 3.0, QStringLiteral("2024-04-09"));
    // Requests for BETA get an empty answer, all others the default reply with a price of 13.0.
    service.unanswered = {"BETA"};

    InvestmentManagerWindow window;
    window.ShowPopup()->setCurrentIndex(1);
    window.InvestmentList()->SetSelectedRows({rowOf(window, QStringLiteral("ACME")), rowOf(window, QStringLiteral("BETA"))});
    window.DownloadButton()->click();
    // One failing security does not hold back the others: Acme's price is stored, Beta's stays,
    // and a single message sums up the failures.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), acme).toDouble(), 13.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), beta).toDouble(), 3.0);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Some prices could not be downloaded."));
    // Failed securities are named as "Name (SYMBOL)"; the ones that got a price are left out.
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("Beta Fund (BETA)")));
    EXPECT_FALSE(user->messages[0].explanation.contains(QStringLiteral("Acme")));

    // Nothing usable at all: said as such, every security named.
    service.unanswered = {"ACME", "BETA"};
    window.InvestmentList()->SetSelectedRows({rowOf(window, QStringLiteral("ACME")), rowOf(window, QStringLiteral("BETA"))});
    window.DownloadButton()->click();
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_EQ(user->messages[1].text, QStringLiteral("No price could be downloaded."));
    EXPECT_TRUE(user->messages[1].explanation.contains(QStringLiteral("Acme (ACME)")));
    EXPECT_TRUE(user->messages[1].explanation.contains(QStringLiteral("Beta Fund (BETA)")));
    // Still the price of the first download; a failed one does not reset it.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), acme).toDouble(), 13.0);
}

TEST_F(PortfolioTest, EscapeEndsADownloadFromASilentServiceAtOnce)
{
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 12.5, QStringLiteral("2024-04-09"));
    const int beta = givenSecurity(QStringLiteral("Beta"), QStringLiteral("BETA"), 3.0, QStringLiteral("2024-04-09"));
    SilentServer service;
    ASSERT_TRUE(service.listening);
    QuoteService::SetHost(service.Url());

    InvestmentManagerWindow window;
    window.show();
    window.ShowPopup()->setCurrentIndex(1);
    window.InvestmentList()->SetSelectedRows({0, 1});

    QElapsedTimer clock;
    // -1 means not yet happened. The watcher sets both times, and pressedAt also tells it that its
    // work is done.
    qint64 shownAfter = -1;
    qint64 pressedAt = -1;
    bool portfolioTookInput = false;
    // The click on the download button returns only when the download has ended, so whatever
    // happens during it must come from a timer that its event loop serves.
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ProgressWindow *progress = ProgressWindow::Current();
        // Acts once, at the first tick that finds the progress window visible. The window can
        // exist before it is shown, so both are checked.
        if (pressedAt >= 0 || !progress || !progress->isVisible())
            return;
        shownAfter = clock.elapsed();
        EXPECT_EQ(progress->Label()->text(), QStringLiteral("Downloading prices, please wait..."));
        // A second change under the download must not start.
        QTest::keyClick(window.ShowPopup(), Qt::Key_Up);
        // Key_Up would move the choice from index 1 to 0; a changed index means that the portfolio
        // still accepted input.
        portfolioTookInput = window.ShowPopup()->currentIndex() != 1;
        // The key goes to the widget with the focus, as a real key press would, or to the window
        // itself when none has it.
        QWidget *focus = progress->focusWidget() ? progress->focusWidget() : progress;
        QTest::keyClick(focus, Qt::Key_Escape);
        pressedAt = clock.elapsed();
    });
    watcher.start();
    clock.start();
    window.DownloadButton()->click();
    const qint64 endedAt = clock.elapsed();
    watcher.stop();

    ASSERT_GE(pressedAt, 0) << "no progress window during a download of " << endedAt << " ms";
    EXPECT_FALSE(service.callers.isEmpty());
    // The progress window must not flash up for short downloads: it appears only after its delay.
    EXPECT_GE(shownAfter, ProgressWindow::kShowDelayMs);
    // Escape ends the wait within a second instead of leaving the request to run into its
    // time-out.
    EXPECT_LT(endedAt - pressedAt, 1000);
    EXPECT_FALSE(portfolioTookInput);
    EXPECT_EQ(ProgressWindow::Current(), nullptr);
    for (int id : {acme, beta}) {
        EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceDate"), id).toString(),
                  QStringLiteral("2024-04-09"));
        // NULL, not just empty: the cancelled download did not write to the history.
        EXPECT_TRUE(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), id).isNull());
    }
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), acme).toDouble(), 12.5);
    ASSERT_FALSE(user->messages.isEmpty());
    EXPECT_EQ(user->messages.last().text, QStringLiteral("The download was cancelled. No price was changed."));
    EXPECT_FALSE(user->waitCursor);

    // The window takes input again.
    QTest::keyClick(window.ShowPopup(), Qt::Key_Up);
    // The same key that had no effect during the download now moves the choice from 1 to 0.
    EXPECT_EQ(window.ShowPopup()->currentIndex(), 0);
    QuoteService::SetHost(QString());
}
