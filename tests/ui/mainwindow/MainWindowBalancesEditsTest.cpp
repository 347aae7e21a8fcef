// An amount changed in the transaction form, opened from any window that can
// open one, reaches every figure on screen as soon as the form closes.
#include "ProgramSession.h"

#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "entry/AmountField.h"
#include "entry/EntryEditors.h"
#include "entry/TransactionContainer.h"
#include "reports/PieChart.h"
#include "search/FindWindow.h"
#include "store/AppDatabase.h"
#include "store/EventYieldInterval.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/ReportsPage.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

// The window from which the transaction form is opened: by a double-click in the find results, or
// by Return in the report details and in the register.
enum class From { Find, ReportDetails, Register };

class EditsReachEveryFigure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The day is in March 2024, the month of both test transactions, so that reports of the
        // current month include them.
        givenProgramStarted(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        TransactionEntry::RegisterEditors();
    }
    void TearDown() override
    {
        // The find window goes before the program quits. If it has already closed and deleted
        // itself, the pointer is null and the delete does nothing.
        delete find.data();
        quitProgram();
    }

    // Checking opens with 1,000.00 and pays 10.00, then 100.00 for food.
    MainWindow *openFile()
    {
        // A new folder for each call keeps the tests from meeting one another's file.
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Edits.cqd"));
        {
            // The database is written and closed within this block, so the program later opens a
            // finished file that nobody else holds.
            auto db = AppDatabase::CreateNewDatabase(path);
            EXPECT_TRUE(db);
            auto exec = [&db](const QString &sql) { db->SqlExecuteFailsafe(sql, {}, true); };
            // This is the first account in a new file, and the tests count on its ID being 1: the
            // transactions below, the register page and the change notices all use that number.
            exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES "
                                "('Checking', 0, 1000, 1)"));
            const int food = [&db] {
                db->AddCategoryToDB(QStringLiteral("Food"), -1, true, false);
                // Has to be read straight after the category is added, since the next insert would
                // replace the last row's ID.
                return static_cast<int>(db->LastRowId());
            }();
            const int grocer = db->AddPayeeToDb(QStringLiteral("Grocer"), true);
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, "
                                                  "CategoryID, PayeeID) VALUES (1, '2024-03-05', 100, ?, ?)"),
                                   {food, grocer}, true);
            exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal) VALUES "
                                "(1, '2024-03-01', 10)"));
            // The amount identifies the transaction at this point, as the other one is for 10.
            // From here on the tests use the ID, because the amount changes.
            edited = db->select(QStringLiteral("SELECT ID FROM Transactions WHERE Withdrawal = 100"))->fieldAt(0).integerValue();
            db->close();
        }
        // State left in the process by an earlier test is dropped before the file is opened the
        // way a launch with a path would do it.
        App::ResetState();
        RunLaunchEvents({path});
        // Null when no main window came up, so callers check the result before using it.
        auto *window = qobject_cast<MainWindow *>(App::MainWindowPointer);
        if (window)
            TestWindows::activate(window);
        return window;
    }

    // A find window that lists every transaction of March.
    void openFind()
    {
        find = new FindWindow(nullptr);
        // Closing the window deletes it, which is why it is kept in a QPointer.
        find->setAttribute(Qt::WA_DeleteOnClose);
        find->show();
        // The date condition is switched on and both days are set before OK starts the search. The
        // first and last of March take in both transactions.
        find->DateCheck()->setChecked(true);
        find->StartDate()->SetDateValue(QDate(2024, 3, 1));
        find->EndDate()->SetDateValue(QDate(2024, 3, 31));
        find->OkCancelButtonsContainer1()->OkButton()->click();
    }

    // The file open on Checking's register, with the find window beside it.
    MainWindow *openRegisterAndFind()
    {
        MainWindow *window = openFile();
        if (window) {
            // The second argument is Checking's account ID.
            window->SwitchPage(MainWindow::PageRegister, 1);
            openFind();
        }
        return window;
    }

    // A cash-flow report of this month, everything ticked: the summary
    // (type 0) or the one with its transactions (type 1).
    static void showReport(MainWindow &window, int type)
    {
        // The order matters: the page is opened, the type chosen and the lists ticked before OK
        // makes the report from them. Type 4 is used by later tests for the pie chart.
        window.SwitchPage(MainWindow::PageToolsAndReports, -1);
        window.ReportTypePopup()->setCurrentIndex(type);
        for (ThemedListBox *list : {window.ReportAcctList(), window.ReportCatList(), window.ReportPayeeList()}) {
            // Ticking the first row and then running the list's cell action for it stands for the
            // user ticking everything in that list.
            list->SetCellCheck(0, 0, Qt::Checked);
            ReportsPage::ListCellAction(*list, 0);
        }
        window.OkCancelButtonsContainer1()->OkButton()->click();
    }

    // The user's part in the form: the amount typed anew, then Return.
    void typeNewAmountInTheForm(const QString &amount)
    {
        // Only installs the handler; the typing happens later, when a modal window opens. The
        // amount is therefore captured by value, as this function will have returned by then.
        user->onModal = [this, amount](QWidget *opened) {
            auto *form = opened->findChild<TransactionContainer *>();
            // A modal window without the transaction form is left alone and not counted.
            if (!form)
                return;
            formsSeen++;
            // The window is shown and made active first, because a field in an inactive window
            // would not receive the keyboard focus.
            opened->show();
            TestWindows::activate(opened);
            AmountField *debit = form->DebitField();
            debit->setFocus(Qt::TabFocusReason);
            // Selects the old amount, so that the typed one replaces it instead of being added to
            // it.
            QTest::keyClick(debit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(debit, amount);
            QTest::keyClick(debit, Qt::Key_Return);
            QApplication::processEvents();
        };
    }

    // As the platform delivers a double-click: press, release, a second press
    // with the double-click event, and a release.
    static void doubleClick(QWidget *target, QPoint at)
    {
        // Kept between calls and moved on by 5000 ms each time, so that two calls in a row are not
        // taken for one run of clicks. The first call sends its events at 100000, 100060, 100150
        // twice, and 100210; the next call begins at 105000.
        static ulong time = 100000;
        const auto send = [&](QEvent::Type type, ulong when) {
            // The buttons argument is the state after the event, so a release reports no button
            // held, while the button that caused it is still the left one.
            QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            event.setTimestamp(when);
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, time);
        send(QEvent::MouseButtonRelease, time + 60);
        send(QEvent::MouseButtonPress, time + 150);
        send(QEvent::MouseButtonDblClick, time + 150);
        send(QEvent::MouseButtonRelease, time + 210);
        time += 5000;
    }

    // Finds the first row whose tag is the plain transaction number, or gives -1. Tags with a
    // semicolon belong to rows of other kinds and are passed over, so an ID is not mistaken for
    // part of such a tag.
    static int rowOf(const ThemedListBox &list, int transactionId)
    {
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.RowTag(row).toInt() == transactionId && list.RowTag(row).toString().indexOf(';') < 0)
                return row;
        }
        return -1;
    }
    static QString sidebarBalance(const ThemedListBox &sidebar, const QString &account)
    {
        for (int row = 0; row < sidebar.RowCount(); ++row) {
            if (sidebar.Cell(row, 0) == account)
                return sidebar.Cell(row, 1);
        }
        // A text that cannot be a balance, so a failed comparison tells a missing row from an
        // empty cell.
        return QStringLiteral("(no row)");
    }

    // Plays the user at modal windows: onModal handles a window as it opens, answers holds replies
    // queued in advance, and errors collects the reports of error windows.
    ScopedScriptedInteraction user;
    // Turns null by itself when the window is deleted, whether by closing or by a test.
    QPointer<FindWindow> find;
    // The ID of the 100.00 food transaction, set by openFile.
    int edited = -1;
    // Counts the transaction forms met by the handler, so that a test can tell that exactly one
    // was opened.
    int formsSeen = 0;
};

} // namespace

TEST_F(EditsReachEveryFigure, AnAmountChangedInAnyWindowShowsEverywhereAtOnce)
{
    struct Case
    {
        const char *name;
        From from;
        int page; // what the main window shows while the form is open
        int report = 1; // on the reports page: the details (1) or the summary (0)
    };
    const Case cases[] = {
        {"find, overview on show", From::Find, MainWindow::PageOverview},
        {"find, register on show", From::Find, MainWindow::PageRegister},
        {"find, report details on show", From::Find, MainWindow::PageToolsAndReports},
        {"find, report summary on show", From::Find, MainWindow::PageToolsAndReports, 0},
        {"report details, find open", From::ReportDetails, MainWindow::PageToolsAndReports},
        {"register, find open", From::Register, MainWindow::PageRegister},
    };
    MainWindow *window = openFile();
    ASSERT_NE(window, nullptr);
    const int checking = 1;
    // Goes up by 25 with each case, from 125 in the first to 250 in the sixth. A figure left over
    // from the case before therefore never matches the new one.
    int amount = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.page == MainWindow::PageRegister)
            window->SwitchPage(MainWindow::PageRegister, checking);
        else if (c.page == MainWindow::PageToolsAndReports)
            showReport(*window, c.report);
        else
            window->SwitchPage(MainWindow::PageOverview, -1);
        // The results of the case before are thrown away, and the search is made again with the
        // amount now in the file. In the first case there is no window yet and the delete does
        // nothing.
        delete find.data();
        openFind();
        const auto money = [](int whole) { return QStringLiteral("%L1.00").arg(whole); };
        // The starting point is checked too: 1000 less the untouched 10 leaves 990, so the first
        // case begins at 890.00 and should end at 865.00. Without this, a balance that was right
        // by chance could pass for an update.
        ASSERT_EQ(sidebarBalance(*window->ContentsList(), QStringLiteral("Checking")).toStdString(),
                  "$ " + money(990 - amount).toStdString());

        amount += 25;
        formsSeen = 0;
        typeNewAmountInTheForm(money(amount));
        switch (c.from) {
        case From::Find: {
            FindResultsList *list = find->TxList();
            const int row = rowOf(*list, edited);
            ASSERT_GE(row, 0);
            // The row is already selected when the form opens, so the check at the end can tell
            // whether the selection survived the list being filled again.
            list->SetListIndex(row);
            list->setFocus();
            doubleClick(list->viewport(), list->visualRect(list->model()->index(row, 2)).center());
            // The form may open some time after the double-click, so the test waits for it. In the
            // two cases opened by Return, the form is expected to have come and gone when the key
            // call ends.
            ASSERT_TRUE(QTest::qWaitFor([this] { return formsSeen > 0; }, 5000));
            break;
        }
        case From::ReportDetails: {
            ThemedListBox *list = window->ReportListDetails();
            const int row = rowOf(*list, edited);
            ASSERT_GE(row, 0);
            list->SetListIndex(row);
            QTest::keyClick(list, Qt::Key_Return);
            break;
        }
        case From::Register: {
            RegisterListBox *list = window->RegisterList();
            const int row = rowOf(*list, edited);
            ASSERT_GE(row, 0);
            list->SetListIndex(row);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            break;
        }
        }
        // One form and no more: a double-click handled twice would open a second one.
        ASSERT_EQ(formsSeen, 1);
        // The file is checked before the windows, so that a form which failed to record is not
        // mistaken for a display that failed to refresh.
        ASSERT_EQ(App::MainDatabase->select(QStringLiteral("SELECT Withdrawal FROM Transactions WHERE ID = ?"), {edited})
                      ->fieldAt(0)
                      .doubleValue(),
                  double(amount))
            << "the form recorded";

        const QString balance = money(990 - amount);
        EXPECT_EQ(sidebarBalance(*window->ContentsList(), QStringLiteral("Checking")).toStdString(),
                  "$ " + balance.toStdString());
        if (c.page == MainWindow::PageOverview) {
            // Checking is the only account with a balance, so the net worth equals its balance.
            EXPECT_EQ(window->NetWorth()->text().toStdString(), "$ " + balance.toStdString());
        }
        if (c.page == MainWindow::PageRegister) {
            RegisterListBox *list = window->RegisterList();
            // The register's columns depend on the preferences, so their positions are asked for
            // and not written in as numbers.
            const RegisterColumns columns = RegisterColumns::FromPreferences();
            const int row = rowOf(*list, edited);
            ASSERT_GE(row, 0);
            EXPECT_TRUE(list->Cell(row, columns.debit).contains(money(amount)))
                << list->Cell(row, columns.debit).toStdString();
            EXPECT_TRUE(list->Cell(row, columns.balance).contains(balance))
                << list->Cell(row, columns.balance).toStdString();
        }
        if (c.page == MainWindow::PageToolsAndReports && c.report == 0) {
            ThemedListBox *list = window->ReportList();
            // The 10.00 transaction has no category and gets no line here, so Food is alone and
            // its figure is the edited amount, negative as spending.
            ASSERT_EQ(list->RowCount(), 1);
            EXPECT_EQ(list->Cell(0, 0).toStdString(), "Food");
            EXPECT_EQ(list->Cell(0, 1).toStdString(), "$ -" + money(amount).toStdString());
        }
        if (c.page == MainWindow::PageToolsAndReports && c.report == 1) {
            ThemedListBox *list = window->ReportListDetails();
            const int row = rowOf(*list, edited);
            ASSERT_GE(row, 0);
            EXPECT_EQ(list->Cell(row, 2).toStdString(), "$ -" + money(amount).toStdString());
            if (c.from == From::ReportDetails) {
                EXPECT_EQ(list->ListIndex(), row) << "the edited row stays selected";
            }
        }
        // The find window is open in all the cases, so it is checked whichever window the form
        // came from.
        FindResultsList *list = find->TxList();
        const int row = rowOf(*list, edited);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(list->Cell(row, 4).contains(money(amount))) << list->Cell(row, 4).toStdString();
        if (c.from == From::Find) {
            EXPECT_EQ(list->ListIndex(), row) << "the edited row stays selected";
        }
    }
}

// The register's own commands that change several rows at once (a bulk change,
// a deletion) reach the other windows through the same refresh.
TEST_F(EditsReachEveryFigure, TheRegistersBulkChangeAndDeletionReachAnOpenFindWindow)
{
    MainWindow *window = openRegisterAndFind();
    ASSERT_NE(window, nullptr);
    RegisterListBox *list = window->RegisterList();
    FindResultsList *found = find->TxList();
    // Both transactions fall in March. The count is the baseline for the deletion further down.
    ASSERT_EQ(found->RowCount(), 2);

    // Edit > Set Memo on the selected row, typed into its dialog.
    int row = rowOf(*list, edited);
    ASSERT_GE(row, 0);
    list->SetListIndex(row);
    // The keys go to whatever holds the focus in the dialog. It is asked for again before each
    // step, because Tab moves it on from the memo field and Return has to reach the widget that
    // comes next.
    user->onModal = [](QWidget *dialog) {
        dialog->show();
        TestWindows::activate(dialog);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("weekly shop"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    // The menus are brought up to date after the row is selected and before the command is run, so
    // that the command's state fits the selection.
    MenuBinding::UpdateMenus();
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditSetMemo")));
    // The handler is taken away, so that the question asked by the deletion is not typed into as
    // if it were the memo dialog.
    user->onModal = nullptr;
    ASSERT_EQ(App::MainDatabase->select(QStringLiteral("SELECT Memo FROM Transactions WHERE ID = ?"), {edited})
                  ->fieldAt(0)
                  .stringValue()
                  .toStdString(),
              "weekly shop");
    const int foundRow = rowOf(*found, edited);
    ASSERT_GE(foundRow, 0);
    EXPECT_EQ(found->Cell(foundRow, 5).toStdString(), "weekly shop");

    // Edit > Delete on it, agreed to.
    row = rowOf(*list, edited);
    // The row is looked up and selected anew, since the bulk change may have filled the list
    // again.
    ASSERT_GE(row, 0);
    list->SetListIndex(row);
    // The reply has to be queued before the command runs, because the question comes up while Run
    // is still at work.
    user->answers.enqueue(0);
    // The memo dialog had taken the activation, so the main window gets it back, and the list the
    // focus, before the command is chosen.
    TestWindows::activate(window);
    list->setFocus();
    MenuBinding::UpdateMenus();
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("EditDelete")));
    // No record comes back, so the transaction has left the file and not just the lists.
    ASSERT_TRUE(App::MainDatabase->select(QStringLiteral("SELECT ID FROM Transactions WHERE ID = ?"), {edited})->eof());
    EXPECT_EQ(found->RowCount(), 1);
    EXPECT_EQ(rowOf(*found, edited), -1);
    EXPECT_EQ(rowOf(*list, edited), -1);
    // Only the 10.00 payment is left to take from the opening 1000.
    EXPECT_EQ(sidebarBalance(*window->ContentsList(), QStringLiteral("Checking")).toStdString(), "$ 990.00");
}

// Recording from the details of a pie slice, while a second refresh of the
// figures is asked for from inside the first (a timer let in by the event
// yield of the report's reads, as another window's request may be): it runs
// once after the first, so no temporary table of the report is dropped under
// a statement still reading it, and the details and their total are the file's.
TEST_F(EditsReachEveryFigure, ARefreshAskedForWhileTheReportIsMadeAgainRunsAfterIt)
{
    MainWindow *window = openRegisterAndFind();
    ASSERT_NE(window, nullptr);
    showReport(*window, 4); // Spending by Category, this month
    // On the report panel, 2 is the pie chart and 3 the details of a slice.
    ASSERT_EQ(window->ReportPanel()->Value(), 2);
    ASSERT_FALSE(Reporting::mPieChartRects.isEmpty());
    // Copied out of the shared list of rectangles, which belongs to the chart as last drawn. A
    // click in the middle of the label opens that slice's details.
    const Reporting::rect2 label = Reporting::mPieChartRects.first();
    QTest::mouseClick(window->ReportChartCanvas(), Qt::LeftButton, {},
                      QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
    ASSERT_EQ(window->ReportPanel()->Value(), 3);
    ThemedListBox *details = window->ReportListDetails();
    const int row = rowOf(*details, edited);
    ASSERT_GE(row, 0);

    // The second request comes as the details are made again.
    int resets = 0;
    const QMetaObject::Connection second =
        QObject::connect(details->model(), &QAbstractItemModel::modelReset, window, [this, window, &resets] {
            // Only the first reset asks for another refresh; otherwise the second refresh would
            // reset the model and ask for a third, without end. The zero timer does not run here
            // but as soon as events are next let in, which is meant to be during the report's
            // reads.
            if (resets++ == 0)
                QTimer::singleShot(0, window, [this] { UIHelpers::TransactionsChanged({edited}, {1}); });
        });
    // An interval of 0 lets events in as often as the reads allow, so the timer gets its chance
    // while the report is still being made. The default is put back below, since the setting is
    // shared.
    EventYieldInterval::Set(0);
    typeNewAmountInTheForm(QStringLiteral("125.00"));
    details->SetListIndex(row);
    details->setFocus();
    QTest::keyClick(details, Qt::Key_Return);
    EventYieldInterval::Set(EventYieldInterval::kDefaultMs);
    // The connected function holds a reference to the local counter, so it is cut off once the
    // edit is done. The events processed next let remaining work finish before the results are
    // looked at.
    QObject::disconnect(second);
    QApplication::processEvents();
    ASSERT_EQ(formsSeen, 1);
    ASSERT_GE(resets, 2) << "the second request was made again after the first";

    // The first report is read only when there is one, because first() on an empty list is not
    // allowed.
    EXPECT_TRUE(user->errors.isEmpty()) << (user->errors.isEmpty() ? std::string()
                                                                    : user->errors.first().report.toStdString());
    // The expected figure comes from the file itself. TOTAL gives 0.0 where SUM would give null,
    // so a missing row fails the comparison with a plain number.
    const double spent = App::MainDatabase
                             ->select(QStringLiteral("SELECT TOTAL(Withdrawal) FROM Transactions WHERE CategoryID = "
                                                     "(SELECT ID FROM Accounts WHERE Name = 'Food') AND "
                                                     "TransactionDate >= '2024-03-01' AND TransactionDate < '2024-04-01'"))
                             ->fieldAt(0)
                             .doubleValue();
    // Confirms that neither refresh disturbed what the form recorded, before the display is
    // compared with it.
    ASSERT_EQ(spent, 125.0);
    const int shown = rowOf(*details, edited);
    ASSERT_GE(shown, 0);
    EXPECT_EQ(details->Cell(shown, 2).toStdString(), "$ -125.00");
    // The slice's one transaction, its total, and the blank row after it.
    ASSERT_EQ(details->RowCount(), 3);
    // Row 0 is the transaction and row 1 the total. With a single transaction the two figures are
    // equal; rows added twice would double the total or lengthen the list.
    EXPECT_EQ(details->Cell(1, 2).toStdString(), "$ -125.00");
    EXPECT_TRUE(window->ReportHeadingLabel()->text().contains(QStringLiteral("-125.00")))
        << window->ReportHeadingLabel()->text().toStdString();
}

// A second window records while the page makes a report (its request let in
// by the event yield of the report's reads): the page's refresh it asks for
// waits for the running build and makes the report again after it, so no
// report is made inside another, no error window shows, and what is on show
// is the file's.
TEST_F(EditsReachEveryFigure, ARecordWhileAReportIsMadeIsShownAfterIt)
{
    enum class Build { DetailsReport, PieChart, SliceDetails };
    const struct
    {
        const char *name;
        Build build;
    } cases[] = {
        {"Generate, with the transactions", Build::DetailsReport},
        {"Generate, the pie chart", Build::PieChart},
        {"a pie slice's details", Build::SliceDetails},
    };
    MainWindow *window = openRegisterAndFind();
    ASSERT_NE(window, nullptr);
    int amount = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A slice can be clicked only on a finished chart, so that case makes the chart
        // beforehand. The other two stop just short of OK, so that their report is made after the
        // timer below is set.
        if (c.build == Build::SliceDetails) {
            showReport(*window, 4);
            ASSERT_EQ(window->ReportPanel()->Value(), 2);
        } else {
            window->SwitchPage(MainWindow::PageToolsAndReports, -1);
            window->ReportTypePopup()->setCurrentIndex(c.build == Build::PieChart ? 4 : 1);
            for (ThemedListBox *list : {window->ReportAcctList(), window->ReportCatList(), window->ReportPayeeList()}) {
                list->SetCellCheck(0, 0, Qt::Checked);
                ReportsPage::ListCellAction(*list, 0);
            }
        }
        amount += 25;
        // These two flags prove the timing: the timer copies building at the moment it fires, and
        // the flag is cleared as soon as the click returns.
        bool building = true;
        bool askedDuring = false;
        // Plays the second window: it writes the amount straight to the file and then announces
        // the change. If the build let no events in, the timer would fire in processEvents further
        // down, with building already false, and the assertion there would fail instead of passing
        // an empty test.
        QTimer::singleShot(0, window, [this, amount, &building, &askedDuring] {
            askedDuring = building;
            App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET Withdrawal = ? WHERE ID = ?"),
                                                  {amount, edited}, true);
            UIHelpers::TransactionsChanged({edited}, {1});
        });
        EventYieldInterval::Set(0);
        if (c.build == Build::SliceDetails) {
            ASSERT_FALSE(Reporting::mPieChartRects.isEmpty());
            const Reporting::rect2 label = Reporting::mPieChartRects.first();
            QTest::mouseClick(window->ReportChartCanvas(), Qt::LeftButton, {},
                              QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
        } else {
            window->OkCancelButtonsContainer1()->OkButton()->click();
        }
        building = false;
        EventYieldInterval::Set(EventYieldInterval::kDefaultMs);
        // Lets a refresh that had to wait for the build run before the page is read.
        QApplication::processEvents();
        ASSERT_TRUE(askedDuring) << "the request came while the report was made";

        EXPECT_TRUE(user->errors.isEmpty()) << (user->errors.isEmpty() ? std::string()
                                                                        : user->errors.first().report.toStdString());
        // Emptied so that errors of one case are not counted against the next.
        user->errors.clear();
        // The amounts are 125, 150 and 175, too small for a thousands separator, so plain
        // formatting is enough.
        const QString spent = QStringLiteral("-%1.00").arg(amount);
        EXPECT_TRUE(window->ReportHeadingLabel()->text().contains(spent))
            << window->ReportHeadingLabel()->text().toStdString();
        // The chart page has its heading but no rows of transactions, so the checks below apply to
        // the other two builds.
        if (c.build == Build::PieChart) {
            EXPECT_EQ(window->ReportPanel()->Value(), 2);
            continue;
        }
        ASSERT_EQ(window->ReportPanel()->Value(), 3);
        ThemedListBox *details = window->ReportListDetails();
        const int row = rowOf(*details, edited);
        ASSERT_GE(row, 0);
        EXPECT_EQ(details->Cell(row, 2).toStdString(), "$ " + spent.toStdString());
        // The list holds the file's rows once each: a report made inside
        // another would have filled it twice.
        const int inMarch = App::MainDatabase
                                ->select(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE TransactionDate >= "
                                                        "'2024-03-01' AND TransactionDate < '2024-04-01' AND "
                                                        "CategoryID = (SELECT ID FROM Accounts WHERE Name = 'Food')"))
                                ->fieldAt(0)
                                .integerValue();
        int transactionRows = 0;
        // Counts rows that carry a plain transaction number. The total and blank rows must not be
        // counted, or the result could not match the file's count.
        for (int r = 0; r < details->RowCount(); ++r)
            transactionRows += details->RowTag(r).isValid() && details->RowTag(r).toString().indexOf(';') < 0 ? 1 : 0;
        EXPECT_EQ(transactionRows, inMarch);
    }
}

// A refresh of the register asked for from inside one under way (here by the
// list's own reset, as another window's request let in by an event yield
// would): it is not run inside the first, but once after it, and the list and
// its balances are the file's.
TEST_F(EditsReachEveryFigure, ARegisterRefreshAskedForWhileOneRunsRunsAfterIt)
{
    MainWindow *window = openRegisterAndFind();
    ASSERT_NE(window, nullptr);
    RegisterListBox *list = window->RegisterList();
    const int rowsBefore = list->RowCount();
    ASSERT_GE(rowOf(*list, edited), 0);

    // The first refresh is started in two ways: by rebuilding the page outright, and by the notice
    // that one transaction changed. A request from inside has to wait in both.
    for (const bool wholePage : {true, false}) {
        SCOPED_TRACE(wholePage ? "the page made again" : "the edited row refreshed");
        // A new amount for each pass, so figures from the one before cannot match. With the 10.00
        // payment, 140 leaves a balance of 850.00 and 160 leaves 830.00.
        const double amount = wholePage ? 140 : 160;
        int resets = 0;
        bool asked = false;
        bool nested = false;
        // Called for any change to the list's model. The first call asks for another refresh from
        // within the one under way; later calls only count.
        const auto changed = [&] {
            ++resets;
            if (std::exchange(asked, true))
                return;
            // The count is compared across the call. If the refresh ran at once, it would change
            // the model, come back into this function and raise the count, so a difference means
            // that it was nested.
            const int before = resets;
            window->RefreshPage();
            nested = resets != before;
        };
        // Whichever way the list is changed: made anew, rows rewritten, added or taken out.
        QAbstractItemModel *model = list->model();
        const QList<QMetaObject::Connection> hooks{
            QObject::connect(model, &QAbstractItemModel::modelReset, window, changed),
            QObject::connect(model, &QAbstractItemModel::dataChanged, window, changed),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, window, changed),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, window, changed),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, window, changed)};
        // Written straight to the file, so the list stays as it was until the refresh below. The
        // hooks are already in place by then and see its first change.
        App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET Withdrawal = ? WHERE ID = ?"),
                                              {amount, edited}, true);
        if (wholePage)
            window->RefreshPage();
        else
            UIHelpers::TransactionsChanged({edited}, {1});
        // The hooks refer to local variables of this pass, so they are removed before the pass
        // ends.
        for (const QMetaObject::Connection &hook : hooks)
            QObject::disconnect(hook);
        // Without any change signal, the second request was never made and the checks below would
        // prove nothing.
        ASSERT_TRUE(asked);
        EXPECT_FALSE(nested) << "the second refresh ran inside the first";
        EXPECT_GE(resets, 2) << "the second refresh ran after the first";

        EXPECT_TRUE(user->errors.isEmpty()) << (user->errors.isEmpty() ? std::string()
                                                                        : user->errors.first().report.toStdString());
        // A refresh run inside another could leave rows in twice or missing.
        EXPECT_EQ(list->RowCount(), rowsBefore);
        const RegisterColumns columns = RegisterColumns::FromPreferences();
        const int row = rowOf(*list, edited);
        ASSERT_GE(row, 0);
        const QString money = QStringLiteral("%L1").arg(amount, 0, 'f', 2);
        EXPECT_TRUE(list->Cell(row, columns.debit).contains(money)) << list->Cell(row, columns.debit).toStdString();
        // The balance is worked out from the file, apart from the register's own running figures:
        // the opening 1000 less all that was withdrawn from the account.
        const double balance = App::MainDatabase
                                   ->select(QStringLiteral("SELECT 1000 - TOTAL(Withdrawal) FROM Transactions WHERE "
                                                           "AccountID = 1"))
                                   ->fieldAt(0)
                                   .doubleValue();
        const QString shown = QStringLiteral("%L1").arg(balance, 0, 'f', 2);
        EXPECT_EQ(sidebarBalance(*window->ContentsList(), QStringLiteral("Checking")).toStdString(),
                  "$ " + shown.toStdString());
        // Looks through all the rows, so the check does not depend on the order in which the
        // register lists its transactions.
        bool balanceShown = false;
        for (int r = 0; r < list->RowCount(); ++r)
            balanceShown = balanceShown || list->Cell(r, columns.balance).contains(shown);
        EXPECT_TRUE(balanceShown) << "the register's last balance is the file's";
    }
}
