// The tools-and-reports page inside the program's main window.
#include "core/App.h"
#include "core/Clock.h"
#include "platform/keyring/Keyring.h"
#include "platform/sql/SqlRecordSet.h"
#include "prefs/Preferences.h"
#include "reports/PieChart.h"
#include "reports/SaveReportWindow.h"
#include "store/AppDatabase.h"
#include "support/PdfText.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/ReportsPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/DateRangeWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPicture>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <optional>

namespace {

// A printed page as pixels, rendered by poppler at the given resolution.
QImage renderedPage(const QString &pdf, int page, int dpi)
{
    // The directory and the image in it are removed when this goes out of scope. The QImage
    // returned below has read the file into memory by then, so it outlives both.
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("page"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                              QString::number(page), QStringLiteral("-r"), QString::number(dpi),
                                              QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, root});
    render.waitForFinished(30000);
    // With -singlefile, pdftoppm appends only ".png" to the root name and no page number, which is
    // why the name can be built here. If the render fails there is no file, and the result is a
    // null image that the caller has to check for.
    return QImage(root + QStringLiteral(".png"));
}

// The heights, in points, of the words on a printed page that start with text.
QList<double> wordHeights(const QString &pdf, const QString &text)
{
    QProcess boxes;
    // The final "-" sends the output to standard output, so no temporary file is needed.
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    boxes.waitForFinished(30000);
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    // Captures 1 to 4 are the corners of a word's box and capture 5 is its text. Coordinates are
    // in points with y growing down the page, so yMax minus yMin is a positive height. Being
    // static, the pattern is compiled once.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<double> heights;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The comparison is made word by word, so the text passed in must not contain a space:
        // "Groceries: 40.00" comes out as the two words "Groceries:" and "40.00", and only the
        // first can match "Groceries:".
        if (m.captured(5).startsWith(text))
            heights << m.captured(4).toDouble() - m.captured(2).toDouble();
    }
    return heights;
}

// Gives each test a new database file, a main window opened on it at the reports page, and a clock
// fixed in March 2024. The three withdrawals are Groceries 40 and Dining 25 in February and
// Groceries 10 in January. The figures the tests expect are sums of these, so changing a row or
// the date changes many expectations.
class ReportsPageInMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests close and delete the main window while the application object lives on, so closing
        // the last window must not ask it to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        App::ResetState();
        Preferences::BackupFolderPath = newTestFolder(QStringLiteral("backups"));
        // Preferences are read from a file, so one written by an earlier test would otherwise
        // carry its settings into this one.
        QFile::remove(Preferences::PreferencesFilePath());
        // Report periods count back from this date: last month is February 2024, the last three
        // months are February, January and December 2023, and this month, March, has no
        // transactions.
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));

        path = QDir(newTestFolder()).filePath(QStringLiteral("Home.cqd"));
        auto db = AppDatabase::CreateNewDatabase(path);
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs. The
        // window pointer is then still null, and deleting null does nothing.
        ASSERT_TRUE(db);
        // Runs one statement and returns the id of the last inserted row, which is how the fixture
        // learns its account and payee ids. The result means nothing for the UPDATE below and is
        // ignored there.
        auto exec = [&](const QString &sql, const sqldb::Params &values = {}) {
            db->SqlExecuteFailsafe(sql, values, true);
            return static_cast<int>(db->LastRowId());
        };
        // Without a prefix or suffix, amounts appear as bare numbers, so the tests can compare
        // with texts such as "-40.00".
        exec(QStringLiteral("UPDATE Currencies SET Prefix = NULL, Suffix = NULL WHERE BaseCurrency = 1"));
        checking = exec(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Checking', 0, 1)"));
        // Categories are rows of the Accounts table too, so the ids of Groceries and Dining go
        // into CategoryID while the id of Checking goes into AccountID.
        groceries = exec(QStringLiteral("INSERT INTO Accounts (Name, Type, Expense) VALUES ('Groceries', 10, 1)"));
        dining = exec(QStringLiteral("INSERT INTO Accounts (Name, Type, Expense) VALUES ('Dining', 10, 1)"));
        market = exec(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Market')"));
        auto tx = [&](int category, double amount, const char *date, QVariant payee) {
            exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, PayeeID) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {checking, category, amount, QString::fromLatin1(date), payee});
        };
        // February adds up to 65.00 and all three rows to 75.00. January holds only Groceries,
        // which lets a test tell the months apart.
        tx(groceries, 40.0, "2024-02-03", market);
        tx(groceries, 10.0, "2024-01-20", market);
        tx(dining, 25.0, "2024-02-14", QVariant()); // no payee
        // The file is closed before the window is created, because the window opens it again by
        // way of App::LastFile, which must be set before InitiateWindow.
        db->close();
        App::LastFile = path;
        window = new MainWindow();
        App::MainWindowPointer = window;
        window->show();
        window->InitiateWindow();
        window->SwitchPage(MainWindow::PageToolsAndReports, -1);
    }
    void TearDown() override
    {
        // The window goes first, while the application state and the fixed clock it may still use
        // are in place. A test that replaces the window must store the new one in this member, so
        // that it is the one deleted here.
        delete window;
        Clock::reset();
        App::ResetState();
    }

    // Row 0 is the "<All>" row, and pressing Space on it ticks every row of the list.
    void tickAll(ThemedListBox *list)
    {
        list->setFocus();
        list->SetListIndex(0);
        QTest::keyClick(list, Qt::Key_Space);
    }
    // Takes the data value of an entry, not its position. An unknown tag makes findData return -1,
    // which leaves the popup with no selection.
    void choose(QComboBox *popup, int tag) { popup->setCurrentIndex(popup->findData(tag)); }
    void generate() { window->OkCancelButtonsContainer1()->OkButton()->click(); }
    int savedReportCount()
    {
        return App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM SavedReports"))
            ->fieldAt(0)
            .integerValue();
    }
    // Rows are found by tag, such as "folder;2" or "report;" and an id, since their positions
    // shift as folders open and reports are saved. The result is -1 when no listed row has the
    // tag.
    int sidebarRowOf(const QString &tag)
    {
        for (int row = 0; row < window->ContentsList()->RowCount(); ++row)
            if (window->ContentsList()->RowTag(row).toString() == tag)
                return row;
        return -1;
    }
    void saveAs(const QString &name)
    {
        // The handler has to be set before the click below, as that click brings up the dialog. It
        // holds the name by value because it stays stored in the interaction object after this
        // method has returned.
        user->onModal = [name](QWidget *w) {
            auto *dialog = qobject_cast<SaveReportWindow *>(w);
            ASSERT_TRUE(dialog);
            dialog->NameField()->setText(name);
            dialog->OkCancelButtonsContainer1()->OkButton()->click();
        };
        window->SaveDeleteContainer()->OkButton()->click();
    }

    ScopedScriptedInteraction user;
    MemoryKeyring keyring;
    // Declared after keyring, which it refers to: members are built in order and destroyed in
    // reverse, so the keyring exists for the whole life of this object.
    ScopedKeyring scopedKeyring{keyring};
    MainWindow *window = nullptr;
    QString path;
    int checking = 0, groceries = 0, dining = 0, market = 0;
};

} // namespace

// The choices are checked in the order accounts, payees, categories, and the first empty one stops
// the report. The ReportPanel values seen in these tests are 0 for no report, 1 for the summary
// list, 2 for the pie chart and 3 for the details list.
TEST_F(ReportsPageInMainWindow, GenerateRefusesEmptyChoicesInOrder)
{
    EXPECT_EQ(window->ReportAcctList()->Cell(0, 1), QStringLiteral("<All>"));
    generate();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Please select the accounts you want to include in the report."));
    // The window's own focusWidget is asked, not the application's, so the check holds even if the
    // window is not the active one.
    EXPECT_EQ(window->focusWidget(), window->ReportAcctList());

    tickAll(window->ReportAcctList());
    generate();
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Please select the payees you want to include in the report."));
    tickAll(window->ReportPayeeList());
    generate();
    EXPECT_EQ(user->messages.last().text,
              QStringLiteral("Please select the categories you want to include in the report."));
    EXPECT_EQ(window->ReportPanel()->Value(), 0);
}

TEST_F(ReportsPageInMainWindow, TabLeavesAChoiceListForTheNext)
{
    // QApplication::focusWidget is set only while one of the program's windows is active, so the
    // Tab checks need a truly active window.
    TestWindows::activate(window);
    window->ReportAcctList()->setFocus();
    QTest::keyClick(window->ReportAcctList(), Qt::Key_Tab);
    // Tab goes from accounts to categories to payees, which differs from the order in which
    // Generate checks the three lists.
    EXPECT_EQ(QApplication::focusWidget(), window->ReportCatList());
    QTest::keyClick(window->ReportCatList(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->ReportPayeeList());
}

TEST_F(ReportsPageInMainWindow, SpaceTicksAllAndUntickingOneUnticksAll)
{
    ThemedListBox *cats = window->ReportCatList();
    tickAll(cats);
    for (int row = 0; row < cats->RowCount(); ++row)
        EXPECT_EQ(cats->CellCheck(row, 0), Qt::Checked);
    cats->SetListIndex(1);
    QTest::keyClick(cats, Qt::Key_Space);
    // Row 0 may be ticked only while every other row is. Unticking row 1 therefore clears row 0 as
    // well, and row 2 keeps its tick.
    EXPECT_EQ(cats->CellCheck(0, 0), Qt::Unchecked);
    EXPECT_EQ(cats->CellCheck(1, 0), Qt::Unchecked);
    EXPECT_EQ(cats->CellCheck(2, 0), Qt::Checked);
}

TEST_F(ReportsPageInMainWindow, LastThreeMonthsDrillDownAndGoBack)
{
    tickAll(window->ReportAcctList());
    tickAll(window->ReportPayeeList());
    tickAll(window->ReportCatList());
    // Tag 2 is the last three months. The month columns run from the newest to the oldest, so with
    // the clock in March, column 1 is 2/2024 and column 3 is 12/2023.
    choose(window->ReportPeriodPopup(), 2);
    generate();
    ASSERT_TRUE(user->messages.isEmpty());
    ThemedListBox *list = window->ReportList();
    EXPECT_EQ(window->ReportPanel()->Value(), 1);
    EXPECT_EQ(list->Model()->Heading(1), QStringLiteral("2/2024"));
    EXPECT_EQ(list->Model()->Heading(3), QStringLiteral("12/2023"));
    // One row per category: Dining is row 0 and Groceries row 1. December has a column though
    // nothing happened in it.
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->Cell(1, 0), QStringLiteral("Groceries"));
    EXPECT_EQ(list->Cell(1, 1), QStringLiteral("-40.00"));
    EXPECT_TRUE(window->SaveDeleteContainer()->isVisible());
    const QString heading = window->ReportHeadingLabel()->text();
    // The heading covers the whole period: 40 + 10 + 25 = 75, shown as negative because all of it
    // is spending.
    EXPECT_EQ(heading, QStringLiteral("Income: 0.00 | Expenses: -75.00 | Difference: -75.00"));

    // The February cell of Groceries: its details add up to that figure.
    window->Reports().DrillDownFromRow(1, 1);
    EXPECT_EQ(window->ReportPanel()->Value(), 3);
    ThemedListBox *details = window->ReportListDetails();
    // The details are grouped: row 0 carries the category name and row 1 its first transaction.
    // January's 10.00 is left out because the drill-down was from the February column.
    ASSERT_EQ(details->RowCount(), 3);
    EXPECT_EQ(details->Cell(1, 2), QStringLiteral("-40.00"));
    EXPECT_TRUE(window->ReportBackButton()->isVisible());
    EXPECT_FALSE(window->SaveDeleteContainer()->isVisible());

    // A detail row opens its transaction in a window without Add More: a new
    // transaction has no place in the report.
    std::optional<bool> hideAddMore;
    // The optional tells an editor that was not called at all from one called with false.
    // Returning nullptr means that no window has to be shown or closed.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::TransactionWindow,
                                  [&hideAddMore](const UIHelpers::ItemEditorRequest &request) -> QWidget * {
                                      hideAddMore = request.args.hideAddMore;
                                      return nullptr;
                                  });
    // Rows that are not transactions, such as the category name, have no valid tag, so the first
    // tagged row is the one to open. If there were none, the loop would stop at RowCount and the
    // assertion below would end the test.
    int transactionRow = 0;
    while (transactionRow < details->RowCount() && !details->RowTag(transactionRow).isValid())
        ++transactionRow;
    ASSERT_LT(transactionRow, details->RowCount());
    details->SetListIndex(transactionRow);
    // The signal carries no row, so the list index must be set before it is emitted.
    Q_EMIT details->DoubleClick();
    // The registration is global and its lambda refers to a local variable. It is cleared before
    // the next assertion, which could leave the test early.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::TransactionWindow, {});
    ASSERT_TRUE(hideAddMore.has_value());
    EXPECT_TRUE(*hideAddMore);

    window->ReportBackButton()->click();
    EXPECT_EQ(window->ReportPanel()->Value(), 1);
    EXPECT_EQ(window->ReportHeadingLabel()->text(), heading);
    EXPECT_FALSE(window->ReportBackButton()->isVisible());

    // The name column covers the whole report; the row without a payee counts.
    window->Reports().DrillDownFromRow(0, 0);
    EXPECT_EQ(details->Cell(0, 0), QStringLiteral("Dining"));
    EXPECT_EQ(details->Cell(1, 2), QStringLiteral("-25.00"));
}

// Choosing Reports in the sidebar starts the page afresh: the choices and the
// report area both, so no details list of an earlier report stays on show.
TEST_F(ReportsPageInMainWindow, TheReportsRowShowsNoEarlierReport)
{
    tickAll(window->ReportAcctList());
    tickAll(window->ReportPayeeList());
    tickAll(window->ReportCatList());
    choose(window->ReportPeriodPopup(), 2);
    generate();
    window->Reports().DrillDownFromRow(1, 1);
    // These two assertions make sure there is an earlier report to clear away; without one, the
    // checks for zero rows further down would prove nothing.
    ASSERT_EQ(window->ReportPanel()->Value(), 3);
    ASSERT_GT(window->ReportListDetails()->RowCount(), 0);

    // Leaving the page first makes the sidebar choice a real change of page, as a user would meet
    // it.
    window->SwitchPage(MainWindow::PageOverview, -1);
    window->ContentsList()->SetListIndex(sidebarRowOf(QStringLiteral("folder;2")));
    ASSERT_EQ(App::CurrentPage, MainWindow::PageToolsAndReports);
    EXPECT_EQ(window->ReportPanel()->Value(), 0);
    EXPECT_EQ(window->ReportListDetails()->RowCount(), 0);
    EXPECT_EQ(window->ReportList()->RowCount(), 0);
    EXPECT_FALSE(window->ReportHeadingLabel()->isVisible());
    EXPECT_FALSE(window->ReportBackButton()->isVisible());
    EXPECT_FALSE(window->SaveDeleteContainer()->isVisible());
    EXPECT_EQ(window->ReportAcctList()->CellCheck(0, 0), Qt::Unchecked);
}

TEST_F(ReportsPageInMainWindow, NoDataShowsTheMessageAndTheEmptyPanel)
{
    // Everything is ticked so that the refusal can only come from the missing data and not from an
    // empty choice.
    tickAll(window->ReportAcctList());
    tickAll(window->ReportPayeeList());
    tickAll(window->ReportCatList());
    generate(); // This Month: March has nothing
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("There is not report data available for the options you specified."));
    EXPECT_EQ(window->ReportPanel()->Value(), 0);
    EXPECT_FALSE(window->SaveDeleteContainer()->isVisible());
}

TEST_F(ReportsPageInMainWindow, PieChartClickOpensTheSectorsTransactions)
{
    tickAll(window->ReportAcctList());
    tickAll(window->ReportPayeeList());
    tickAll(window->ReportCatList());
    // Last month holds both categories, 40.00 and 25.00, so the pie has two sectors.
    choose(window->ReportPeriodPopup(), 1);
    choose(window->ReportTypePopup(), 4);
    generate();
    ASSERT_EQ(window->ReportPanel()->Value(), 2);
    ASSERT_EQ(Reporting::PieChartSectorIds.size(), 2);
    const Reporting::Poly &first = Reporting::mPieChartPolys.first();
    // A point just inside the first wedge, between its centre and its arc.
    const double x = (first.x[0] * 2 + first.x[first.x.size() / 2]) / 3;
    // The two-to-one weights put the point a third of the way from the centre to the middle of the
    // arc: with the centre at 100 and the arc point at 160, (200 + 160) / 3 is 120. That is well
    // away from the edges of the wedge, so rounding to whole pixels does not move it into the
    // neighbour.
    const double y = (first.y[0] * 2 + first.y[first.y.size() / 2]) / 3;
    QTest::mouseClick(window->ReportChartCanvas(), Qt::LeftButton, {}, QPoint(qRound(x), qRound(y)));
    EXPECT_EQ(window->ReportPanel()->Value(), 3);
    EXPECT_GT(window->ReportListDetails()->RowCount(), 0);
    window->ReportBackButton()->click();
    // Back returns to the view the details were opened from, here the chart and not the summary
    // list.
    EXPECT_EQ(window->ReportPanel()->Value(), 2);
}

TEST_F(ReportsPageInMainWindow, SaveOverwritesWithoutRegardToCaseAndDeleteRemovesTheRow)
{
    tickAll(window->ReportAcctList());
    tickAll(window->ReportPayeeList());
    tickAll(window->ReportCatList());
    choose(window->ReportPeriodPopup(), 1);
    generate();
    saveAs(QStringLiteral("Monthly"));
    ASSERT_EQ(savedReportCount(), 1);
    const int id = App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM SavedReports"))
                       ->fieldAt(0)
                       .integerValue();
    // The sidebar tag is built from the row's ID, so it stays valid when the report is renamed by
    // an overwrite.
    const QString tag = QStringLiteral("report;%1").arg(id);
    EXPECT_EQ(window->ContentsList()->ListIndex(), sidebarRowOf(tag));
    // CancelButton is the Delete button of this bar; it is enabled once the report on show is a
    // saved one.
    EXPECT_TRUE(window->SaveDeleteContainer()->CancelButton()->isEnabled());

    // The choices change after Generate; Save keeps what was generated.
    choose(window->ReportTypePopup(), 4);
    // Unticking one category also clears the "<All>" row, so a save that read the lists now would
    // no longer store "all".
    window->ReportCatList()->SetListIndex(1);
    QTest::keyClick(window->ReportCatList(), Qt::Key_Space);
    user->answers.enqueue(0); // overwrite
    // The name differs from "Monthly" in case and in its outer spaces. The spaces are trimmed, the
    // match ignores case, and the stored row keeps its ID but takes the new spelling.
    saveAs(QStringLiteral(" monthly "));
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_EQ(user->questions[0].text,
              QStringLiteral("A saved report already exists with that name, do you want to overwrite it?"));
    auto rs = App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT * FROM SavedReports"));
    EXPECT_EQ(rs->field(QStringLiteral("ID")).integerValue(), id);
    EXPECT_EQ(rs->field(QStringLiteral("Name")).stringValue(), QStringLiteral("monthly"));
    // Type is still 0 although the popup now says 4, which shows that the save uses the options of
    // the generated report.
    EXPECT_EQ(rs->field(QStringLiteral("Type")).integerValue(), 0);
    EXPECT_EQ(rs->field(QStringLiteral("Period")).integerValue(), 1);
    EXPECT_EQ(rs->field(QStringLiteral("Categories")).stringValue(), QStringLiteral("all"));
    EXPECT_TRUE(rs->field(QStringLiteral("CustomDateRange")).isNull());
    // The record set is let go before the sidebar and the delete below use the same database
    // again.
    rs.reset();

    // Loading it from the sidebar generates it again.
    window->Reports().Clear();
    // The saved report's row may already be the selected one; clearing the selection makes the
    // next line a real change of row.
    window->ContentsList()->SetListIndex(-1);
    window->ContentsList()->SetListIndex(sidebarRowOf(tag));
    EXPECT_EQ(window->ReportPanel()->Value(), 1);
    EXPECT_EQ(window->ReportCatList()->CellCheck(0, 0), Qt::Checked);

    user->answers.enqueue(0); // yes, delete
    window->SaveDeleteContainer()->CancelButton()->click();
    EXPECT_EQ(savedReportCount(), 0);
    EXPECT_EQ(sidebarRowOf(tag), -1);
}

TEST_F(ReportsPageInMainWindow, SavedReportReopensAfterAStartWithItsOwnChoices)
{
    // Saved with Last 3 Months, categories by payee, only the Groceries category.
    tickAll(window->ReportAcctList());
    tickAll(window->ReportPayeeList());
    ThemedListBox *cats = window->ReportCatList();
    // Starts at row 1 to pass over the "<All>" row. The row tags hold category ids, so the test
    // does not depend on the sort order.
    for (int row = 1; row < cats->RowCount(); ++row)
        if (cats->RowTag(row).toInt() == groceries)
            cats->SetCellCheck(row, 0, Qt::Checked);
    choose(window->ReportPeriodPopup(), 2);
    choose(window->ReportSubtotalPopup(), 2);
    generate();
    // Both Groceries transactions belong to the payee Market, so a report by payee has a single
    // row.
    ASSERT_EQ(window->ReportList()->RowCount(), 1);
    saveAs(QStringLiteral("Groceries by payee"));
    ASSERT_EQ(savedReportCount(), 1);
    const int id = App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM SavedReports"))
                       ->fieldAt(0)
                       .integerValue();

    // The program is started again on the same file.
    delete window;
    // The window is deleted before the database it works on, and App::LastFile is set only after
    // ResetState so that the reset cannot undo it. From there the steps are those of SetUp.
    App::MainDatabase.reset();
    App::ResetState();
    App::LastFile = path;
    window = new MainWindow();
    App::MainWindowPointer = window;
    window->show();
    window->InitiateWindow();
    ASSERT_TRUE(App::MainDatabase);
    ASSERT_EQ(window->ReportPanel()->Value(), 0);

    // The Reports folder shows its saved reports when expanded.
    if (sidebarRowOf(QStringLiteral("report;%1").arg(id)) < 0) {
        for (int folder = 0; folder < window->ContentsList()->RowCount(); ++folder)
            if (window->ContentsList()->Cell(folder, 0) == QStringLiteral("Reports"))
                window->ContentsList()->SetExpanded(folder, true);
    }
    // The row is looked up again because expanding the folder adds rows and moves the ones below
    // it.
    const int row = sidebarRowOf(QStringLiteral("report;%1").arg(id));
    ASSERT_GE(row, 0);
    window->ContentsList()->SetListIndex(row);

    EXPECT_TRUE(user->errors.isEmpty()) << qPrintable(user->errors.value(0).message);
    EXPECT_EQ(App::CurrentPage, MainWindow::PageToolsAndReports);
    EXPECT_EQ(window->ReportPanel()->Value(), 1);
    ThemedListBox *list = window->ReportList();
    // The heading "Payee" shows that the saved subtotal choice came back. Dining's 25.00 is
    // missing from the figures, which shows that the category choice did too: 40 in February plus
    // 10 in January makes 50.
    EXPECT_EQ(list->Model()->Heading(0), QStringLiteral("Payee"));
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->Cell(0, 0), QStringLiteral("Market"));
    EXPECT_EQ(list->Cell(0, 1), QStringLiteral("-40.00"));
    EXPECT_EQ(list->Cell(0, 2), QStringLiteral("-10.00"));
    EXPECT_EQ(window->ReportHeadingLabel()->text(),
              QStringLiteral("Income: 0.00 | Expenses: -50.00 | Difference: -50.00"));
}

TEST_F(ReportsPageInMainWindow, SaveDialogRefusesABlankName)
{
    SaveReportWindow dialog;
    // A name of spaces only counts as blank, since the name is trimmed before it is checked.
    dialog.NameField()->setText(QStringLiteral("   "));
    dialog.OkCancelButtonsContainer1()->OkButton()->click();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("You must enter a name for the saved report."));
    // The refusal leaves ButtonResult at cancel, so a caller does not take the dialog as accepted.
    EXPECT_EQ(dialog.ButtonResult, ButtonResultCancel);

    // Typing a name and Return saves it; Escape in a fresh dialog cancels.
    dialog.show();
    dialog.NameField()->clear();
    QTest::keyClicks(dialog.NameField(), QStringLiteral("  Quarterly "));
    QTest::keyClick(dialog.NameField(), Qt::Key_Return);
    EXPECT_EQ(dialog.ButtonResult, ButtonResultOk);
    EXPECT_EQ(dialog.Name(), QStringLiteral("Quarterly"));
    // A second dialog is needed because the first already holds an OK result, which would hide
    // whether Escape sets or leaves the right one.
    SaveReportWindow second;
    second.show();
    QTest::keyClick(second.NameField(), Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(second.ButtonResult, ButtonResultCancel);
}

TEST_F(ReportsPageInMainWindow, PrintsTheReportOnShow)
{
    window->_FilePrint_Action();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("There is nothing to print. Please generate a report first."));
    // The check for a report comes before the print dialog, so the user is not asked for a printer
    // in vain.
    EXPECT_EQ(user->printDialogs, 0);

    tickAll(window->ReportAcctList());
    tickAll(window->ReportPayeeList());
    tickAll(window->ReportCatList());
    choose(window->ReportPeriodPopup(), 1);
    generate();
    const QString pdf = QDir(newTestFolder()).filePath(QStringLiteral("report.pdf"));
    // The queued path is where the next print goes, so it has to be queued before the print action
    // runs.
    user->printFiles.enqueue(pdf);
    window->_FilePrint_Action();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Groceries")));
    EXPECT_TRUE(printed.contains(QStringLiteral("-40.00")));
}

TEST_F(ReportsPageInMainWindow, PrintedPieChartShowsThePieAndItsLabelsWithinOnePage)
{
    tickAll(window->ReportAcctList());
    tickAll(window->ReportPayeeList());
    tickAll(window->ReportCatList());
    choose(window->ReportPeriodPopup(), 1);
    choose(window->ReportTypePopup(), 4);
    generate();
    ASSERT_EQ(window->ReportPanel()->Value(), 2);

    const QString pdf = QDir(newTestFolder()).filePath(QStringLiteral("chart.pdf"));
    user->printFiles.enqueue(pdf);
    window->_FilePrint_Action();
    ASSERT_EQ(pdfPageCount(pdf), 1);
    const QString text = pdfPageText(pdf, 1);
    // Chart labels show the amounts without a sign, unlike the "-40.00" of the summary list.
    EXPECT_TRUE(text.contains(QStringLiteral("Groceries: 40.00"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Dining: 25.00"))) << qPrintable(text);
    // The labels keep the size they have beside the pie on screen: a few
    // points high on a page some 800 points high, not a good part of it.
    for (const QString &label : {QStringLiteral("Groceries:"), QStringLiteral("Dining:")}) {
        const QList<double> heights = wordHeights(pdf, label);
        // Exactly one match is required, which also means a label that is missing or drawn twice
        // is noticed before its height is read.
        ASSERT_EQ(heights.size(), 1) << qPrintable(label);
        EXPECT_LT(heights[0], 24.0) << qPrintable(label);
    }

    // The pie itself, at the scale that fits the chart into the page: the
    // coloured pixels (labels, lines and page are white or grey) cover about
    // the pie's area.
    const QImage page = renderedPage(pdf, 1, 36);
    // At 36 dots per inch a pixel is two points wide, so an A4 page is only about 298 by 421
    // pixels. That keeps the loop over every pixel below short.
    ASSERT_FALSE(page.isNull());
    const QSize chart = window->ReportChartCanvas()->size(); // the size the chart is drawn at
    // The smaller ratio is the one at which the whole chart fits. For a chart of 800 by 600 on a
    // page of 298 by 421 it is 298 / 800 = 0.3725; the radius is 600 / 5 = 120 chart units, or
    // 44.7 pixels on the page, and the area about 6277 pixels.
    const double scale = std::min(page.width() / double(chart.width()), page.height() / double(chart.height()));
    const double radius = int(chart.height() / 5.0) * scale;
    const double pieArea = 3.14159 * radius * radius;
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Grey and white have nearly equal channels, so the spread between the largest and the
            // smallest tells colour from them: (200, 200, 200) gives 0 and (60, 120, 200) gives
            // 140. The threshold of 40 also drops faintly tinted edge pixels.
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40)
                ++coloured;
        }
    }
    // Area grows with the square of the radius, so the bounds are tighter than they look: a radius
    // 10 percent too large gives 1.21 times the area and fails, as does one 23 percent too small,
    // at about 0.59.
    EXPECT_GT(coloured, pieArea * 0.6) << coloured << " coloured pixels for a pie of " << pieArea;
    EXPECT_LT(coloured, pieArea * 1.2) << coloured << " coloured pixels for a pie of " << pieArea;
}

TEST_F(ReportsPageInMainWindow, BudgetDrillDownShowsDetailsAndGoesBackToTheOverview)
{
    window->SwitchPage(MainWindow::PageOverview, -1);
    // February alone gives 40 + 25 = 65. The 10.00 of 20 January lies before the start date and
    // would make it 75.
    window->Reports().ShowBudgetDetails({groceries, dining}, QDate(2024, 2, 1), QDate(2024, 2, 29));
    EXPECT_EQ(App::CurrentPage, MainWindow::PageToolsAndReports);
    EXPECT_EQ(window->ReportPanel()->Value(), 3);
    // This flag sends the Back button to the overview page instead of an earlier report. It must
    // be cleared on the way back, or a later drill-down from an ordinary report would leave the
    // page too.
    EXPECT_TRUE(window->mBackToOverview);
    EXPECT_EQ(window->ReportHeadingLabel()->text(),
              QStringLiteral("Income: 0.00 | Expenses: -65.00 | Difference: -65.00"));
    EXPECT_TRUE(window->ReportBackButton()->isVisible());
    window->ReportBackButton()->click();
    EXPECT_EQ(App::CurrentPage, MainWindow::PageOverview);
    EXPECT_FALSE(window->mBackToOverview);
}

// A Custom Range summary is headed by its dates: shown whole, and where the
// user narrows the column, cut at the end with a mark, the start date still
// readable and the whole heading the tool tip.
TEST_F(ReportsPageInMainWindow, CustomRangeHeadingShowsWholeOrCutWithAMark)
{
    tickAll(window->ReportAcctList());
    tickAll(window->ReportPayeeList());
    tickAll(window->ReportCatList());
    // The handler is in place before the period is chosen, ahead of the window that asks for the
    // two dates.
    user->onModal = [](QWidget *w) {
        auto *dialog = qobject_cast<DateRangeWindow *>(w);
        ASSERT_TRUE(dialog);
        dialog->StartDate()->SetDateValue(QDate(2023, 11, 30));
        dialog->EndDate()->SetDateValue(QDate(2024, 2, 29));
        dialog->OkCancelButtonsContainer1()->OkButton()->click();
    };
    choose(window->ReportPeriodPopup(), 6);
    generate();
    ASSERT_TRUE(user->messages.isEmpty());
    ThemedListBox *list = window->ReportList();
    QHeaderView *header = list->horizontalHeader();
    // The expected text is built with the program's own date helper, so the test does not depend
    // on the short date format in force.
    const QString whole =
        UIHelpers::SafeShortDate(QDate(2023, 11, 30)) + QStringLiteral(" - ") + UIHelpers::SafeShortDate(QDate(2024, 2, 29));
    EXPECT_EQ(list->Model()->Heading(1), whole);
    const int textWidth = QFontMetrics(header->font()).horizontalAdvance(whole);
    // The header style keeps a margin on both sides of the text, so twice that margin is taken off
    // before comparing.
    EXPECT_GE(header->sectionSize(1) - 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin), textWidth)
        << "the dates fit their column";

    // Sends a tool tip event to the middle of a header section and returns the text shown, or an
    // empty string if no tip appears. An earlier tip is dismissed first so that its text is not
    // taken for the new one.
    const auto toolTipAt = [&](int column) {
        QToolTip::hideText();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(toolTipAt(1), QString()) << "nothing hidden, nothing to tell";

    // Half of the text's width cannot hold the whole heading, so it has to be cut.
    list->setColumnWidth(1, textWidth / 2);
    const QString shown = list->Model()->Heading(1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The last character is the ellipsis; what is left without it must be an unchanged beginning
    // of the full heading.
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(shown), textWidth / 2);
    EXPECT_EQ(toolTipAt(1), whole);

    // Another period heads its column by month again, whatever width it gets.
    choose(window->ReportPeriodPopup(), 2);
    generate();
    // The column is made far too narrow on purpose: the cutting applies to date range headings
    // only, so the month must come back in full.
    list->setColumnWidth(1, 20);
    EXPECT_EQ(list->Model()->Heading(1), QStringLiteral("2/2024"));
}

// Generate is the page's default button: Return on it, or in a choice that
// does not take the key itself, produces the report.
TEST_F(ReportsPageInMainWindow, ReturnOnGenerateOrInAChoicePressesGenerate)
{
    // Return should reach the widget as it does for a user, with the window active and the focus
    // really on the target.
    TestWindows::activate(window);
    tickAll(window->ReportAcctList());
    tickAll(window->ReportCatList());
    tickAll(window->ReportPayeeList());
    // The casts give both entries the same pointer type, without which the braced list has no type
    // to loop over.
    for (QWidget *target : {static_cast<QWidget *>(window->OkCancelButtonsContainer1()->OkButton()),
                            static_cast<QWidget *>(window->ReportSubtotalPopup())}) {
        SCOPED_TRACE(target->objectName().toStdString());
        // Messages add up over the two passes, so each pass compares with its own starting count.
        // Exactly one more is expected: none would mean Return was ignored, and two that Generate
        // was pressed twice.
        const qsizetype before = user->messages.size();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // Nothing falls in this month: the report says so.
        ASSERT_EQ(user->messages.size(), before + 1);
        EXPECT_EQ(user->messages.last().text,
                  QStringLiteral("There is not report data available for the options you specified."));
    }
}
