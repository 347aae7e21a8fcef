/*
 * Exercises the QIF export assistant through the action that opens it, with scripted answers in
 * place of the file dialog and message boxes. The assistant is not owned by the test, so the
 * fixture finds it among the visible top-level windows and deletes what a test leaves open. The
 * tests look at the file on disk, the recorded messages and whether the window is still there.
 */
#include "AssistantFixture.h"
#include "support/EscapeOnProgressWindow.h"

#include "importexport/assistants/ExportQifWindow.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ProgressWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class ExportQifWindowTest : public AssistantTest
{
protected:
    void SetUp() override
    {
        AssistantTest::SetUp();
        givenAccount(QStringLiteral("Checking"));
        folder = newTestFolder();
    }
    void TearDown() override
    {
        // Runs before the base class lets go of the database, so no assistant outlives it. open()
        // returns its own list, which deleting windows does not disturb.
        for (ExportQifWindow *window : open())
            delete window;
        AssistantTest::TearDown();
    }

    static QList<ExportQifWindow *> open()
    {
        QList<ExportQifWindow *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Hidden windows are left out, so an assistant that has closed but is not yet deleted
            // does not count as open.
            if (auto *window = qobject_cast<ExportQifWindow *>(widget); window && window->isVisible())
                windows << window;
        }
        return windows;
    }

    ExportQifWindow *opened()
    {
        // The action returns no window, so the new one has to be looked up afterwards.
        UIHelpers::FileExportQifAction();
        const QList<ExportQifWindow *> windows = open();
        EXPECT_EQ(windows.size(), 1);
        if (windows.isEmpty())
            return nullptr;
        // Key presses in the tests go to the focused widget, which exists only once the window is
        // active.
        windows[0]->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(windows[0]));
        return windows[0];
    }

    bool startsAsQif(const QString &file)
    {
        // A missing file also answers false, so this checks both that the file exists and how it
        // begins.
        QFile in(file);
        return in.open(QIODevice::ReadOnly) && in.readAll().startsWith("!Type:Cat\n");
    }

    QString folder;
};

TEST_F(ExportQifWindowTest, TheChosenFileGetsItsExtensionAndTheAssistantCloses)
{
    // An extension is added only when it is missing, and the comparison ignores case: "Budget"
    // becomes "Budget.qif", while "Budget.QIF" keeps its spelling.
    const struct
    {
        QString chosen;
        QString written;
    } cases[] = {
        {QStringLiteral("Budget"), QStringLiteral("Budget.qif")},
        {QStringLiteral("Budget.QIF"), QStringLiteral("Budget.QIF")},
    };
    for (const auto &c : cases) {
        // A QPointer turns null when the window is deleted, which is what the end of the loop
        // checks.
        QPointer<ExportQifWindow> window = opened();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("QIF Export Assistant"));
        user->files.enqueue(QDir(folder).filePath(c.chosen));
        // The browse button has the focus; Return presses it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(startsAsQif(QDir(folder).filePath(c.written))) << c.written.toStdString();
        // Deferred deletion normally waits for the event loop; this carries it out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window);
        EXPECT_FALSE(user->waitCursor);
    }
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(ExportQifWindowTest, CancellingTheDialogLeavesItOpenAndASecondTryWorks)
{
    ExportQifWindow *window = opened();
    ASSERT_TRUE(window);
    window->BrowseButton()->click(); // the dialog answers "" (cancelled)
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->BrowseButton()->isEnabled());

    // Choosing Export again brings this one forward; no second assistant.
    UIHelpers::FileExportQifAction();
    // The count stays at one because the open assistant is reused.
    EXPECT_EQ(open().size(), 1);

    user->files.enqueue(QDir(folder).filePath(QStringLiteral("Second")));
    window->BrowseButton()->click();
    EXPECT_TRUE(startsAsQif(QDir(folder).filePath(QStringLiteral("Second.qif"))));
    EXPECT_TRUE(open().isEmpty());
}

TEST_F(ExportQifWindowTest, KeyboardReachesCloseAndEmptyOrBadNamesStayIdle)
{
    ExportQifWindow *window = opened();
    ASSERT_TRUE(window);
    EXPECT_EQ(QApplication::focusWidget(), window->BrowseButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->CancelButton());

    // A name of blanks counts as no name and brings a message, not an error.
    window->FilenameField()->setText(QStringLiteral("   "));
    window->OKButton_Action();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Please specify the file you want to export to."));

    // A relative path is refused through the error list instead, and the assistant stays open for
    // another try.
    window->FilenameField()->setText(QStringLiteral("relative/name"));
    window->OKButton_Action();
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("Error getting folderitem"));
    EXPECT_TRUE(window->isVisible());

    // Space on the focused Close button closes the assistant.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(open().isEmpty());
}

TEST_F(ExportQifWindowTest, EscapeOnTheProgressWindowLeavesNoHalfWrittenFile)
{
    // SetUp added "Checking" last, so the highest ID is its own.
    const int account = scalar(QStringLiteral("SELECT MAX(ID) FROM Accounts")).toInt();
    // 600000 rows make the export last long enough for its progress window to appear.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600000) "
                        "INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, Memo, Status) "
                        "SELECT ?, '2024-01-02', i, 'row ' || i, 0 FROM n"),
         {account});
    // An earlier export at the target stays as it was.
    const QString target = QDir(folder).filePath(QStringLiteral("Budget.qif"));
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export");
    }
    QPointer<ExportQifWindow> window = opened();
    ASSERT_TRUE(window);
    // Has to exist before the key press, since the export runs inside it and returns only when it
    // is over.
    EscapeOnProgressWindow escape;
    user->files.enqueue(target);
    user->answers.enqueue(0); // Yes, replace it
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    ASSERT_TRUE(escape.Pressed());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("earlier export"));
    // Hidden files are listed too, so a temporary file left beside the target would also fail the
    // test.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("Budget.qif")}));
    ASSERT_FALSE(user->messages.isEmpty());
    EXPECT_EQ(user->messages.last().text, QStringLiteral("The export was cancelled. No file was written."));
}

} // namespace
