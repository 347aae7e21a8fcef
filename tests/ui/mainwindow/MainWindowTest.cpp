#include "ui/mainwindow/MainWindow.h"

#include "support/ScopedLocale.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/SearchFieldContainer.h"
#include "ui/toolkit/ThemedListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        App::ResetState();
        Preferences::X = Preferences::Y = Preferences::Width = Preferences::Height = Preferences::NotStored;
        Preferences::SplitterPos = Preferences::NotStored;
        Preferences::Maximized = false;
        folder = newTestFolder();
        backups = newTestFolder(QStringLiteral("backups"));
        Preferences::BackupFolderPath = backups;
        QFile::remove(Preferences::PreferencesFilePath());
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    }
    void TearDown() override
    {
        delete window;
        Clock::reset();
        App::ResetState();
    }

    // A data file with two accounts; its path.
    QString givenDataFile(const QString &name)
    {
        const QString path = QDir(folder).filePath(name);
        auto db = AppDatabase::CreateNewDatabase(path);
        EXPECT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES (?, ?, 1)"),
                               {QStringLiteral("Checking"), 0}, true);
        checkingId = static_cast<int>(db->LastRowId());
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES (?, ?, 1)"),
                               {QStringLiteral("Brokerage"), 6}, true);
        brokerageId = static_cast<int>(db->LastRowId());
        db->close();
        return path;
    }
    MainWindow *openWindow()
    {
        window = new MainWindow();
        App::MainWindowPointer = window;
        window->show();
        window->InitiateWindow();
        return window;
    }
    // The window on its welcome page, active, with the keyboard in it.
    void showWelcomePage()
    {
        window = new MainWindow();
        window->show();
        window->SwitchPage(MainWindow::PageWelcome, -1);
        TestWindows::activate(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // A control's place in content-area coordinates.
    QRect placeOf(const char *name) const
    {
        auto *control = window->Content()->findChild<QWidget *>(QString::fromLatin1(name));
        if (!control)
            return {};
        return QRect(control->mapTo(window->Content(), QPoint()), control->size());
    }
    bool welcomeButtonsShown() const
    {
        for (QWidget *w : {static_cast<QWidget *>(window->WelcomeLabel()), static_cast<QWidget *>(window->SetupButton()),
                           static_cast<QWidget *>(window->DemoButton()), static_cast<QWidget *>(window->OpenButton()),
                           static_cast<QWidget *>(window->RestoreButton()),
                           static_cast<QWidget *>(window->UserGuideButton())})
            if (w->isHidden())
                return false;
        return true;
    }
    static QStringList prefsLines()
    {
        QFile file(Preferences::PreferencesFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Runs statements on the closed data file, as another tool would.
    static void givenChanged(const QString &path, const QStringList &statements)
    {
        AppDatabase db;
        db.setDatabaseFile(path);
        ASSERT_TRUE(db.connect());
        for (const QString &statement : statements)
            ASSERT_TRUE(db.execute(statement)) << statement.toStdString();
        db.close();
    }
    static int storedBudgetId(const QString &path)
    {
        AppDatabase db;
        db.setDatabaseFile(path);
        if (!db.connect())
            return -12345;
        auto rows = db.select(QStringLiteral("SELECT BudgetId FROM VantrelCoinquill WHERE ID = 1"));
        const int id = rows->field(QStringLiteral("BudgetId")).integerValue();
        rows.reset();
        db.close();
        return id;
    }

    QString folder;
    QString backups;
    MainWindow *window = nullptr;
    int checkingId = -1;
    int brokerageId = -1;
};

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    ScopedScriptedInteraction user;
    window = new MainWindow();
    EXPECT_EQ(window->Content()->size(), QSize(1142, 620));
    struct Case
    {
        const char *name;
        QRect place;
    };
    // Before the window opens: the places as built, in content coordinates,
    // also inside rectangles, boxes and panels.
    const Case built[] = {
        {"ContentsList", {0, 4, 215, 614}},
        {"MainPanel", {216, 0, 925, 618}},
        {"Canvas1", {0, 0, 215, 4}},
        {"MainWindowSplitter", {216, 0, 2, 618}},
        {"SetupButton", {238, 66, 350, 22}},
        {"UserGuideButton", {238, 199, 350, 22}},
        {"OverviewLabel", {229, 6, 438, 27}},
        {"CalRightBtn", {1101, 80, 33, 22}},
        {"OverviewBudgetList", {227, 428, 441, 185}},
        {"BudgetBtn", {579, 302, 90, 22}},
        {"ReportCatList", {236, 263, 221, 100}},
        {"ReportChartCanvas", {499, 84, 615, 439}},
        {"ReportListDetails", {477, 35, 664, 578}},
        {"NumberItemList", {699, 339, 409, 86}},
        {"TrainButton", {575, 471, 80, 22}},
        {"ImportFilterBox", {227, 452, 445, 152}},
        {"SearchField", {906, 7, 229, 31}},
        {"RegisterList", {217, 41, 922, 577}},
    };
    for (const Case &c : built)
        EXPECT_EQ(placeOf(c.name), c.place) << c.name;

    // Captions that the user reads.
    EXPECT_EQ(window->SetupButton()->text(), QStringLiteral("Setup Coinquill for the first time"));
    EXPECT_EQ(window->DemoButton()->text(), QStringLiteral("Open a demo file so you can get a feel"));
    EXPECT_EQ(window->OpenButton()->text(), QStringLiteral("Open an existing Coinquill data file"));
    EXPECT_EQ(window->RestoreButton()->text(), QStringLiteral("Restore a Coinquill backup file"));
    EXPECT_EQ(window->UserGuideButton()->text(), QStringLiteral("View the Coinquill tutorials"));
    EXPECT_TRUE(window->SetupButton()->isDefault());
    EXPECT_EQ(window->OkCancelButtonsContainer1()->OkButton()->text(), QStringLiteral("&Generate"));
    EXPECT_EQ(window->SaveDeleteContainer()->CancelButton()->text(), QStringLiteral("&Delete"));
    EXPECT_EQ(window->OverviewLabel1()->text(),
              QStringLiteral("No report specified - Please generate your report on the left..."));
    EXPECT_EQ(window->NumberItemBox()->title(), QStringLiteral("Number Items"));
    EXPECT_TRUE(window->OverviewLabel()->font().bold());
    EXPECT_TRUE(window->AssetsLabel()->font().underline());
    EXPECT_TRUE(window->ReportHeadingLabel()->isHidden());
    EXPECT_TRUE(window->ReportBackButton()->isHidden());
    EXPECT_TRUE(window->SaveDeleteContainer()->isHidden());
    EXPECT_EQ(window->MainPanel()->Value(), 0);
    EXPECT_EQ(window->ReportPanel()->Value(), 0);
    EXPECT_EQ(window->RegisterList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(window->ContentsList()->IgnoreLostFocus);
    EXPECT_EQ(window->mAccountBalanceDict, nullptr);
}

TEST_F(MainWindowTest, OpeningShortensTheSidebarAndLocksFollowAWiderTallerWindow)
{
    ScopedScriptedInteraction user;
    openWindow();
    EXPECT_EQ(placeOf("ContentsList"), QRect(0, 4, 215, 601));
    EXPECT_EQ(placeOf("MainPanel"), QRect(216, 0, 925, 605));
    EXPECT_EQ(window->SearchField()->height(), 22);
    ASSERT_NE(window->mAccountBalanceDict, nullptr);

    window->Content()->resize(1242, 720);
    // Stretching with the window: both edges locked.
    EXPECT_EQ(placeOf("MainPanel"), QRect(216, 0, 1025, 705));
    EXPECT_EQ(placeOf("ReportPanel"), QRect(477, 35, 764, 665));
    // Locked to the right: moves, keeps its size.
    EXPECT_EQ(placeOf("SearchField"), QRect(1006, 7, 229, 22));
    EXPECT_EQ(placeOf("ReportBackButton"), QRect(1157, 9, 80, 22));
    // No locks: the report criteria keep their places and sizes.
    EXPECT_EQ(placeOf("GroupBox1"), QRect(227, 0, 238, 529));
    EXPECT_EQ(placeOf("ReportAcctList"), QRect(236, 137, 217, 100));
}

TEST_F(MainWindowTest, SavedGeometryIsAppliedOnlyWhereItWasSaved)
{
    ScopedScriptedInteraction user;
    Preferences::Width = 1300;
    Preferences::X = 40;
    Preferences::SplitterPos = 260;
    openWindow();
    EXPECT_EQ(window->width(), 1300);
    EXPECT_EQ(window->Content()->height(), 620); // height never saved
    EXPECT_EQ(window->MainWindowSplitter()->Position(), 260);
    EXPECT_EQ(placeOf("MainPanel").left(), 260);
    EXPECT_EQ(placeOf("ContentsList").width(), 259);
}

// The place saved at quit is the place restored; a place off every screen,
// or a size below the minimum, is mended.
TEST_F(MainWindowTest, TheWindowKeepsItsPlaceAndComesBackOntoTheScreen)
{
    ScopedScriptedInteraction user;
    openWindow();
    window->move(123, 77);
    EXPECT_TRUE(window->close());
    delete window;
    window = nullptr;
    for (int restart = 0; restart < 3; ++restart) {
        openWindow();
        EXPECT_EQ(window->pos(), QPoint(123, 77)) << restart;
        EXPECT_TRUE(window->close());
        delete window;
        window = nullptr;
    }
    EXPECT_EQ(Preferences::X, 123);
    EXPECT_EQ(Preferences::Y, 77);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Preferences::X = 50000;
    Preferences::Y = -40000;
    Preferences::Width = 3;
    Preferences::Height = -20;
    openWindow();
    EXPECT_GE(window->width(), 64);
    EXPECT_GE(window->height(), 64);
    EXPECT_TRUE(screen.intersects(QRect(window->pos(), window->size())));
    EXPECT_TRUE(screen.contains(window->pos()));
}

// Without a data file the welcome page's buttons are the whole window:
// Tab reaches each of them, top down, and Return presses the one it reached.
TEST_F(MainWindowTest, TabWalksTheWelcomeButtonsFromTheTopDown)
{
    ScopedScriptedInteraction user;
    ASSERT_NO_FATAL_FAILURE(showWelcomePage());
    QStringList reached{QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()};
    for (int press = 0; press < 5; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(reached, (QStringList{QStringLiteral("SetupButton"), QStringLiteral("DemoButton"),
                                    QStringLiteral("OpenButton"), QStringLiteral("RestoreButton"),
                                    QStringLiteral("UserGuideButton"), QStringLiteral("SetupButton")}));
}

// Escape leaves a dialog; in the main window it is no way out of the program.
// Pressed wherever the keyboard is, on the welcome page, the window stays.
TEST_F(MainWindowTest, EscapeInTheMainWindowLeavesItOpen)
{
    ScopedScriptedInteraction user;
    ASSERT_NO_FATAL_FAILURE(showWelcomePage());
    for (int press = 0; press < 3; ++press) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(window);
        QTest::keyClick(target, Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_TRUE(window->isVisible()) << press;
        QTest::keyClick(target, Qt::Key_Tab);
    }
    QTest::keyClick(window, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
}

// Shown and placed (by the window manager, where there is one), the window
// opens at every start where it was when it closed: the place kept is the
// frame's, and so is the place restored.
TEST_F(MainWindowTest, TheShownWindowOpensWhereItClosedAtEveryStart)
{
    ScopedScriptedInteraction user;
    Preferences::X = 123;
    Preferences::Y = 77;
    for (int start = 0; start < 3; ++start) {
        openWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::qWait(200);
        EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(123, 77)) << start;
        EXPECT_TRUE(window->close());
        delete window;
        window = nullptr;
        EXPECT_EQ(Preferences::X, 123) << start;
        EXPECT_EQ(Preferences::Y, 77) << start;
    }
}

// A place kept on a larger screen is made whole on the screen the window
// opens on: moved in when it fits, made smaller first when it does not.
TEST_F(MainWindowTest, APlaceFromALargerScreenOpensWholeOnThisOne)
{
    ScopedScriptedInteraction user;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int notStored = Preferences::NotStored;
    const struct
    {
        int x, y, width, height;
        bool sizeKept;
    } places[] = {
        {100, 50, area.width() + 640, area.height() + 200, false}, // larger than the screen
        {area.right() - 400, area.bottom() - 300, 1200, 700, true}, // over its right and bottom edges
        {area.right() - 200, notStored, notStored, notStored, true}, // only its left kept
        {-900, -500, 1000, 600, true},                              // over its left and top edges
    };
    for (const auto &place : places) {
        SCOPED_TRACE(testing::Message() << place.x << "," << place.y << " " << place.width << "x" << place.height);
        Preferences::X = place.x;
        Preferences::Y = place.y;
        Preferences::Width = place.width;
        Preferences::Height = place.height;
        openWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        if (place.sizeKept && place.width != notStored) {
            EXPECT_EQ(window->width(), place.width);
        }
        EXPECT_EQ(window->Content()->width(), window->width());
        EXPECT_TRUE(window->close());
        delete window;
        window = nullptr;
    }
}

// A file that opens but fails while the window loads it is closed as
// damaged, and nothing is written to it, not even at quit.
TEST_F(MainWindowTest, AFileThatFailsWhileItLoadsIsClosedUntouched)
{
    ScopedScriptedInteraction user;
    const QString path = givenDataFile(QStringLiteral("Broken.cqd"));
    givenChanged(path, {QStringLiteral("UPDATE VantrelCoinquill SET BudgetId = 5"), QStringLiteral("DROP TABLE Accounts")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    App::LastFile = path;
    openWindow();
    EXPECT_EQ(App::MainDatabase, nullptr);
    EXPECT_EQ(App::CurrentPage, 0);
    ASSERT_FALSE(user->messages.isEmpty());
    EXPECT_EQ(user->messages.last().explanation, QStringLiteral("The file is damaged or is not a Coinquill data file."));
    EXPECT_TRUE(window->close());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(QDir(backups).entryList(QDir::Files).isEmpty());
}

TEST_F(MainWindowTest, OnlyOneFileIsTriedAtStart)
{
    const QString launch = givenDataFile(QStringLiteral("Launch.cqd"));
    const QString remote = givenDataFile(QStringLiteral("Remote.cqd"));
    const QString last = givenDataFile(QStringLiteral("Last.cqd"));
    const QString missing = QDir(folder).filePath(QStringLiteral("Missing.cqd"));
    struct Case
    {
        QString initial, remote, last;
        QString opened; // file name of the open file, empty for none
        QString remoteAfter;
    };
    const Case cases[] = {
        {launch, remote, last, QStringLiteral("Launch.cqd"), QString()},
        {missing, remote, last, QString(), QString()},
        {QString(), remote, last, QStringLiteral("Remote.cqd"), remote},
        {QString(), missing, last, QString(), QString()},
        {QString(), QString(), last, QStringLiteral("Last.cqd"), QString()},
        {QString(), QString(), missing, QString(), QString()},
        {QString(), QString(), QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        ScopedScriptedInteraction user;
        App::ResetState();
        App::InitialFilename = c.initial;
        App::RemoteFile = c.remote;
        App::LastFile = c.last;
        openWindow();
        const QString opened = App::MainDatabase ? QFileInfo(App::MainDatabase->databaseFile()).fileName() : QString();
        EXPECT_EQ(opened, c.opened) << c.initial.toStdString() << "|" << c.remote.toStdString();
        EXPECT_EQ(App::RemoteFile, c.remoteAfter);
        EXPECT_EQ(App::CurrentPage, c.opened.isEmpty() ? 0 : 1);
        EXPECT_EQ(welcomeButtonsShown(), c.opened.isEmpty());
        EXPECT_EQ(window->ContentsList()->isEnabled(), !c.opened.isEmpty());
        // A missing file is passed over without a word.
        EXPECT_TRUE(user->messages.isEmpty());
        EXPECT_TRUE(user->errors.isEmpty());
        App::MainDatabase.reset();
        delete window;
        window = nullptr;
    }
    // The remote file was worked on as a copy, never in place.
}

TEST_F(MainWindowTest, AFileOfANewerSchemaIsRefusedAndTheWelcomePageShows)
{
    const QString path = givenDataFile(QStringLiteral("Future.cqd"));
    {
        AppDatabase db;
        db.setDatabaseFile(path);
        ASSERT_TRUE(db.connect());
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE VantrelCoinquill SET SchemaVersion = 34")));
        db.close();
    }
    ScopedScriptedInteraction user;
    App::LastFile = path;
    openWindow();
    EXPECT_EQ(App::MainDatabase, nullptr);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("LoadDB"));
    EXPECT_TRUE(welcomeButtonsShown());
}

TEST_F(MainWindowTest, TitleIsTheFileNameAndThePreReleaseVersion)
{
    struct Case
    {
        const char *file;
        const char *version;
        const char *title;
    };
    const Case cases[] = {
        {"/data/Budget.cqd", "1.2", "Budget"},
        {"/data/Budget.cqd", "1.2b3 Pre-Release", "Budget [1.2b3 Pre-Release]"},
        {"", "1.2", ""},
        {"", "1.2b3 Pre-Release", " [1.2b3 Pre-Release]"},
        {"/data/Old.cqd.cqd", "1.2", "Old.cqd"},
        {"/data/Budget.CQD", "1.2", "Budget"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MainWindow::WindowTitleFor(QString::fromUtf8(c.file), QString::fromUtf8(c.version)),
                  QString::fromUtf8(c.title));
}

// A file with eight-digit amounts and a large negative net worth, under a
// German locale, in the window's first size: assets, debt and net worth show
// whole, side by side, and the chart's axis labels keep their signs (nothing
// is drawn in the chart's first pixel columns, where a cut label would show).
TEST_F(MainWindowTest, EightDigitNegativeFiguresOfTheOverviewShowWhole)
{
    const ScopedLocale german(ScopedLocale::German());
    ScopedScriptedInteraction user;
    App::LastFile = givenDataFile(QStringLiteral("Large.cqd"));
    givenChanged(App::LastFile,
                 {QStringLiteral("UPDATE Accounts SET InitialBalance = 12345678.9 WHERE Name = 'Checking'"),
                  QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID, InitialBalance) "
                                 "VALUES ('Card', 1, 1, -22907487.7)")});
    openWindow();
    ASSERT_EQ(window->MainPanel()->Value(), 1);
    const QList<std::pair<QLabel *, const char *>> figures = {{window->Assets(), "12.345.678,90"},
                                                              {window->Debt(), "-22.907.487,70"},
                                                              {window->NetWorth(), "-10.561.808,80"}};
    for (const auto &[label, amount] : figures) {
        EXPECT_TRUE(label->text().endsWith(QString::fromLatin1(amount))) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
    }
    EXPECT_LE(window->Assets()->geometry().right(), window->Debt()->x());
    EXPECT_LE(window->Debt()->geometry().right(), window->NetWorth()->x());
    EXPECT_LE(window->NetWorth()->geometry().right(), window->NetWorthRect()->width());
    EXPECT_LT(window->DebtLabel()->geometry().right(), window->EqualLabel()->x());

    const QImage chart = window->OverviewPageControls().NetWorthChart->grab().toImage();
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < chart.height(); ++y)
            ASSERT_GT(qGray(chart.pixel(x, y)), 160) << "ink at " << x << "," << y;
    }
}

// At 1024x768, maximised, the budget panel's title, headings and notes
// stand whole inside it and the Budget and Period buttons cover none of them;
// at the built size the buttons stand stacked where they were built.
TEST_F(MainWindowTest, TheBudgetPanelsHeadingsStayWholeBesideItsButtons)
{
    ScopedScriptedInteraction user;
    App::LastFile = givenDataFile(QStringLiteral("Small.cqd"));
    openWindow();
    ASSERT_EQ(window->MainPanel()->Value(), 1);
    const OverviewControls &ov = window->OverviewPageControls();
    QWidget *panel = window->ExpensesRect();
    ASSERT_EQ(ov.BudgetBtn->parentWidget(), panel);
    const QRect builtBudget = ov.BudgetBtn->geometry();
    const QRect builtPeriod = ov.BudgetPeriodBtn->geometry();
    const QList<QLabel *> texts = {window->ExpensesLabel(), window->IncomeLabel(), window->ExpensesLabel2(),
                                   window->DifferenceLabel(), ov.ActualLabel, ov.BudgetedLabel};
    const auto whole = [&](const char *size) {
        SCOPED_TRACE(size);
        QApplication::processEvents();
        for (QLabel *label : texts) {
            ASSERT_EQ(label->parentWidget(), panel);
            const QRect text(label->pos(), QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
            EXPECT_LE(text.right(), panel->width()) << label->text().toStdString() << " runs past the panel";
            for (QWidget *button : {static_cast<QWidget *>(ov.BudgetBtn), static_cast<QWidget *>(ov.BudgetPeriodBtn)})
                EXPECT_FALSE(button->geometry().intersects(text))
                    << label->text().toStdString() << " under " << button->objectName().toStdString();
        }
        for (QWidget *button : {static_cast<QWidget *>(ov.BudgetBtn), static_cast<QWidget *>(ov.BudgetPeriodBtn)}) {
            EXPECT_GE(button->x(), 0);
            EXPECT_LE(button->geometry().right(), panel->width());
        }
        EXPECT_FALSE(ov.BudgetBtn->geometry().intersects(ov.BudgetPeriodBtn->geometry()));
    };
    whole("built");
    // The room a maximised window has on a 1024x768 screen.
    window->resize(1024, 749);
    whole("1024x768");
    window->resize(1142, 640);
    whole("built again");
    EXPECT_EQ(ov.BudgetBtn->geometry(), builtBudget);
    EXPECT_EQ(ov.BudgetPeriodBtn->geometry(), builtPeriod);
}

// Tab moves the keyboard on from a list; it does not walk the list's rows
// or cells. In the sidebar a row walked to would open another page.
TEST_F(MainWindowTest, TabLeavesTheSidebarAndTheRegisterWhereTheyWere)
{
    ScopedScriptedInteraction user;
    App::LastFile = givenDataFile(QStringLiteral("Home.cqd"));
    givenChanged(App::LastFile, {QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, "
                                                "Status, Status2) VALUES (%1, '2024-04-02', 12.5, 0, 0)")
                                     .arg(checkingId)});
    openWindow();
    TestWindows::activate(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ThemedListBox *sidebar = window->ContentsList();
    auto clickRow = [](ThemedListBox *list, int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
    };
    for (const QString &name : {QStringLiteral("Reports"), QStringLiteral("Checking")}) {
        SCOPED_TRACE(name.toStdString());
        int row = 0;
        while (row < sidebar->RowCount() && sidebar->Cell(row, 0) != name)
            ++row;
        ASSERT_LT(row, sidebar->RowCount());
        clickRow(sidebar, row);
        const int page = App::CurrentPage;
        ASSERT_EQ(sidebar->ListIndex(), row);
        sidebar->setFocus();
        QTest::keyClick(sidebar, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(sidebar->ListIndex(), row);
        EXPECT_EQ(App::CurrentPage, page);
        EXPECT_NE(QApplication::focusWidget(), sidebar);
    }
    // The register, on its one row: Tab leaves it on the cell it was on.
    ThemedListBox *list = window->RegisterList();
    ASSERT_EQ(list->RowCount(), 1);
    clickRow(list, 0);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const QModelIndex current = list->currentIndex();
    QTest::keyClick(list, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(list->currentIndex(), current);
    EXPECT_NE(QApplication::focusWidget(), list);
}

// On the register page Tab walks the buttons from left to right, then the
// search field and the register, and comes back round to Add.
TEST_F(MainWindowTest, TabWalksTheRegisterPageFromLeftToRight)
{
    ScopedScriptedInteraction user;
    App::LastFile = givenDataFile(QStringLiteral("Home.cqd"));
    openWindow();
    TestWindows::activate(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->SwitchPage(MainWindow::PageRegister, checkingId);
    window->AddTxBtn()->setFocus();
    QStringList reached{QApplication::focusWidget()->objectName()};
    for (int press = 0; press < 8; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(reached, (QStringList{QStringLiteral("AddTxBtn"), QStringLiteral("EditTxBtn"),
                                    QStringLiteral("DeleteTxBtn"), QStringLiteral("ReconcileBtn"),
                                    QStringLiteral("ImportBtn"), QStringLiteral("CustomizeBtn"),
                                    QStringLiteral("WinSearchField"), QStringLiteral("RegisterList"),
                                    QStringLiteral("AddTxBtn")}));
}

TEST_F(MainWindowTest, PagesAreReachedThroughTheSidebar)
{
    ScopedScriptedInteraction user;
    App::LastFile = givenDataFile(QStringLiteral("Home.cqd"));
    openWindow();
    EXPECT_EQ(window->windowTitle(), MainWindow::WindowTitleFor(App::LastFile, App::GetVersion()));
    EXPECT_EQ(window->MainPanel()->Value(), 1);
    EXPECT_EQ(window->ContentsList()->Cell(window->ContentsList()->ListIndex(), 0), QStringLiteral("Overview"));

    window->SwitchPage(MainWindow::PageConfiguration, -1);
    EXPECT_EQ(App::CurrentPage, 3);
    EXPECT_EQ(window->MainPanel()->Value(), 3);
    window->SwitchPage(MainWindow::PageToolsAndReports, -1);
    EXPECT_EQ(window->ContentsList()->Cell(window->ContentsList()->ListIndex(), 0), QStringLiteral("Reports"));
    EXPECT_EQ(App::CurrentPage, 2);

    window->SwitchPage(MainWindow::PageRegister, brokerageId);
    EXPECT_EQ(App::CurrentPage, 4);
    EXPECT_EQ(App::CurrentAccountID, brokerageId);
    EXPECT_TRUE(window->ReconcileBtn()->isHidden());
    EXPECT_FALSE(window->PortfolioBtn()->isHidden());
    EXPECT_FALSE(window->SearchField()->isHidden());
    window->SwitchPage(MainWindow::PageRegister, checkingId);
    EXPECT_FALSE(window->ReconcileBtn()->isHidden());
    EXPECT_TRUE(window->PortfolioBtn()->isHidden());

    // An account that is not in the sidebar changes nothing.
    window->SwitchPage(MainWindow::PageRegister, 99999);
    EXPECT_EQ(App::CurrentAccountID, checkingId);

    // A page refresh shows the current page afresh from its row.
    App::CurrentPage = 0; // as if something had disturbed it
    App::CurrentPage = 4;
    window->MainPanel()->SetValue(1);
    window->RefreshWindowContents(true, true);
    EXPECT_EQ(window->MainPanel()->Value(), 4);
    EXPECT_EQ(App::CurrentAccountID, checkingId);

    // Welcome and no-file states: the sidebar is empty and disabled.
    window->SwitchPage(-1, -1);
    EXPECT_FALSE(welcomeButtonsShown());
    EXPECT_EQ(window->ContentsList()->RowCount(), 0);
    EXPECT_FALSE(window->ContentsList()->isEnabled());
    EXPECT_TRUE(window->SearchField()->isHidden());
    EXPECT_EQ(App::CurrentPage, 0);
    EXPECT_EQ(App::CurrentAccountID, checkingId); // left as it was
    window->RefreshWindowContents(true, true);
    EXPECT_TRUE(welcomeButtonsShown());
}

TEST_F(MainWindowTest, QuittingStoresTheBudgetTheSettingsAndADatedBackup)
{
    ScopedScriptedInteraction user;
    const QString path = givenDataFile(QStringLiteral("Home.cqd"));
    for (int quit = 1; quit <= 2; ++quit) {
        App::LastFile = path;
        openWindow();
        App::CurrentBudgetId = 7;
        window->move(30, 40);
        window->Content()->resize(1200, 700);
        window->MainWindowSplitter()->SetPosition(250);
        EXPECT_TRUE(window->close());
        EXPECT_EQ(App::MainDatabase, nullptr);
        const QStringList lines = prefsLines();
        EXPECT_TRUE(lines.contains(QStringLiteral("LastFile=") + path)) << quit;
        EXPECT_TRUE(lines.contains(QStringLiteral("Splitter=250")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Height=700")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Maximized=false")));
        delete window;
        window = nullptr;
    }
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(storedBudgetId(path), 7);
    EXPECT_EQ(QDir(backups).entryList(QDir::Files),
              (QStringList{QStringLiteral("Home 2024-05-01 (2).cqb"), QStringLiteral("Home 2024-05-01.cqb")}));
}

TEST_F(MainWindowTest, QuittingWithoutAFileWritesOnlyTheSettings)
{
    ScopedScriptedInteraction user;
    openWindow();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(prefsLines().contains(QStringLiteral("LastFile=")));
    EXPECT_TRUE(QDir(backups).entryList(QDir::Files).isEmpty());
}

TEST_F(MainWindowTest, GeometryIsNotSavedWhileMaximized)
{
    ScopedScriptedInteraction user;
    Preferences::Width = 1000;
    openWindow();
    window->Event_Maximize();
    EXPECT_TRUE(window->IsMaximizedFlag());
    window->resize(1400, 800);
    window->Event_Maximize(); // the platform reports the zoom after its resize
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(prefsLines().contains(QStringLiteral("Width=1000")));
    EXPECT_TRUE(prefsLines().contains(QStringLiteral("Maximized=true")));
}

TEST_F(MainWindowTest, AFailedCopyBackKeepsTheWindowOpenAfterEveryOtherStep)
{
    ScopedScriptedInteraction user;
    const QString remoteFolder = newTestFolder(QStringLiteral("remote"));
    const QString remote = QDir(remoteFolder).filePath(QStringLiteral("Shared.cqd"));
    QFile::copy(givenDataFile(QStringLiteral("Shared.cqd")), remote);
    App::RemoteFile = remote;
    openWindow();
    ASSERT_NE(App::MainDatabase, nullptr);
    EXPECT_NE(App::MainDatabase->databaseFile(), remote); // a working copy
    // Work of the user's, which has to go back (a copy only looked at does not).
    App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Mine', 0)"), true);

    // The remote volume goes away.
    QDir(remoteFolder).removeRecursively();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(App::MainDatabase, nullptr);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("CopyRemoteFileBack"));
    EXPECT_TRUE(prefsLines().contains(QStringLiteral("RemoteFile=") + remote));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{QStringLiteral("Shared 2024-05-01.cqb")});

    // Back again: the next close runs every step and ends with the next name.
    QDir().mkpath(remoteFolder);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QFileInfo::exists(remote));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), 2);
}

TEST_F(MainWindowTest, ADatabaseErrorWhileClosingStopsNoOtherStep)
{
    ScopedScriptedInteraction user;
    const QString path = givenDataFile(QStringLiteral("Locked.cqd"));
    givenChanged(path, {QStringLiteral("CREATE TRIGGER NoChange BEFORE UPDATE ON VantrelCoinquill "
                                       "BEGIN SELECT RAISE(ABORT, 'read only'); END")});
    App::LastFile = path;
    openWindow();
    App::CurrentBudgetId = 3; // a budget chosen since
    EXPECT_TRUE(window->close());
    // The budget write and the backup's own write failed and were shown...
    EXPECT_EQ(user->errors.size(), 2);
    // ...and still the settings were saved and the file was closed.
    EXPECT_TRUE(prefsLines().contains(QStringLiteral("LastFile=") + path));
    EXPECT_EQ(App::MainDatabase, nullptr);
}

} // namespace

namespace {

TEST_F(MainWindowTest, ColumnsAndConfigurationRowsShareAResize)
{
    ScopedScriptedInteraction user;
    openWindow();
    // Wider by 100: each column takes half; the right column moves with it.
    window->Content()->resize(1242, 620);
    EXPECT_EQ(placeOf("NetWorthRect"), QRect(217, 0, 512, 288));
    EXPECT_EQ(placeOf("RemindersRect"), QRect(729, 0, 512, 602));
    EXPECT_EQ(placeOf("CategoryBox"), QRect(732, 41, 495, 124));
    EXPECT_EQ(placeOf("NumberItemBox"), QRect(731, 316, 495, 124));
    // The lists inside keep their distances to their boxes, hidden page or not.
    EXPECT_EQ(placeOf("CategoryList"), QRect(750, 63, 459, 86));
    // An odd pixel is dropped, not saved up.
    window->Content()->resize(1243, 620);
    EXPECT_EQ(placeOf("NetWorthRect").width(), 512);
    // Taller: the configuration rows share the panel's height.
    window->Content()->resize(1243, 635); // panel 620 high: rows of (620 - 41) / 4 = 144
    EXPECT_EQ(placeOf("AccountBox"), QRect(227, 41, 495, 144));
    EXPECT_EQ(placeOf("BudgetBox"), QRect(732, 185, 495, 144));
    EXPECT_EQ(placeOf("ImportFilterBox"), QRect(227, 473, 495, 144));
    // A splitter move: the page side loses what the sidebar gains, shared too.
    window->MainWindowSplitter()->SetPosition(256);
    EXPECT_EQ(Preferences::SplitterPos, 256);
    EXPECT_EQ(placeOf("NetWorthRect"), QRect(257, 0, 492, 288));
    EXPECT_EQ(placeOf("ContentsList").width(), 255);
    // The maximized flag does not survive a relayout.
    window->Event_Maximize();
    window->Content()->resize(1300, 635);
    EXPECT_FALSE(window->IsMaximizedFlag());
}

} // namespace

namespace {

TEST_F(MainWindowTest, WindowStateEventsKeepTheFlagsTheCloseReads)
{
    ScopedScriptedInteraction user;
    openWindow();
    EXPECT_FALSE(window->ContentsList()->IsActive());
    window->Event_Activate();
    EXPECT_TRUE(window->ContentsList()->IsActive());
    window->Event_Deactivate(); // another window of the program in front: the look stays
    EXPECT_TRUE(window->ContentsList()->IsActive());

    // Plain functions rather than member pointers: GCC's undefined-behaviour
    // sanitizer misreads a call through a member pointer in a test body.
    struct Step
    {
        void (*event)(MainWindow &);
        bool maximized;
        bool minimized;
    };
    const auto maximize = [](MainWindow &w) { w.Event_Maximize(); };
    const auto minimize = [](MainWindow &w) { w.Event_Minimize(); };
    const auto restore = [](MainWindow &w) { w.Event_Restore(); };
    const Step steps[] = {
        {maximize, true, false},
        {minimize, true, true}, // minimised from maximised keeps the zoom
        {restore, false, false},
        {minimize, false, true},
        {maximize, true, false},
    };
    for (const Step &step : steps) {
        step.event(*window);
        EXPECT_EQ(window->IsMaximizedFlag(), step.maximized);
        EXPECT_EQ(window->IsMinimizedFlag(), step.minimized);
    }
}

} // namespace

namespace {

TEST_F(MainWindowTest, SplitterMovesAndHeightChangesGiveTheLayoutsFigures)
{
    ScopedScriptedInteraction user;
    openWindow();
    // A splitter 40 to the right: the left column moves with the panel, both
    // columns become 20 narrower, the right column keeps its right edge.
    const int remindersRight = placeOf("RemindersRect").right();
    const int categoryRight = placeOf("CategoryBox").right();
    window->MainWindowSplitter()->SetPosition(256);
    EXPECT_EQ(placeOf("NetWorthRect"), QRect(257, 0, 442, 288));
    EXPECT_EQ(placeOf("AccountBox").x(), 267);
    EXPECT_EQ(placeOf("AccountBox").width(), 425);
    EXPECT_EQ(placeOf("RemindersRect").x(), 256 + 463 - 20);
    EXPECT_EQ(placeOf("RemindersRect").right(), remindersRight);
    EXPECT_EQ(placeOf("CategoryBox").right(), categoryRight);
    EXPECT_EQ(placeOf("NumberItemBox").x(), 256 + 465 - 20);
    window->MainWindowSplitter()->SetPosition(216);

    // Narrower by 101: each column gives up 50 (toward zero).
    window->Content()->resize(1041, 620);
    EXPECT_EQ(placeOf("NetWorthRect").width(), 412);
    EXPECT_EQ(placeOf("ExpensesRect").width(), 412);

    // Back to a height of 620 from another: rows of (605 - 41) / 4 = 141.
    window->Content()->resize(1041, 700);
    window->Content()->resize(1041, 620);
    const char *left[] = {"AccountBox", "ReminderBox", "PayeeBox", "ImportFilterBox"};
    const int tops[] = {41, 182, 323, 464};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(placeOf(left[row]).y(), tops[row]) << left[row];
        EXPECT_EQ(placeOf(left[row]).height(), 141) << left[row];
    }
    EXPECT_EQ(placeOf("CategoryBox").y(), 41);
    EXPECT_EQ(placeOf("BudgetBox").y(), 182);
    EXPECT_EQ(placeOf("NumberItemBox").y(), 323);
}

} // namespace

namespace {

TEST_F(MainWindowTest, TheUpdateCheckRunsAfterTheSettingsAndBeforeTheBackup)
{
    ScopedScriptedInteraction user;
    App::LastFile = givenDataFile(QStringLiteral("Home.cqd"));
    openWindow();
    QWidget *parent = nullptr;
    bool settingsSaved = false;
    int backupsBefore = -1;
    MainWindow::SetUpdateCheckOnQuit([&](QWidget *window) {
        parent = window;
        settingsSaved = !prefsLines().isEmpty();
        backupsBefore = int(QDir(backups).entryList(QDir::Files).size());
    });
    EXPECT_TRUE(window->close());
    MainWindow::SetUpdateCheckOnQuit(nullptr);
    EXPECT_EQ(parent, window);
    EXPECT_TRUE(settingsSaved);
    EXPECT_EQ(backupsBefore, 0);
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), 1);
}

} // namespace
