// The duplicate review as the program shows it: modal on the screen over the
// assistant, answered with keys typed where the keyboard is, its questions in
// real message boxes.
#include "app/GuiInteraction.h"
#include "core/App.h"
#include "importexport/assistants/DuplicateTransactionsWindow.h"
#include "store/AppDatabase.h"
#include "support/EscapeOnProgressWindow.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// Types a key where the window system sends keys: into the window that has
// the keyboard.
bool typeWhereTheKeyboardIs(Qt::Key key)
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (!focus)
        return false;
    QTest::keyClick(focus, key);
    return true;
}

bool hasKeyboard(QWidget *window)
{
    return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
}

// Gives the window the keyboard, as a window manager does when a window opens.
bool takeKeyboard(QWidget *window)
{
    window->activateWindow();
    return hasKeyboard(window);
}

// Runs act once, the first time found answers a visible window.
class WhenShown final
{
public:
    WhenShown(std::function<QWidget *()> found, std::function<void(QWidget *)> act)
        : m_found(std::move(found)), m_act(std::move(act))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget *window = m_found();
            if (m_done || !window || !window->isVisible())
                return;
            m_done = true;
            m_poll.stop();
            m_act(window);
        });
        m_poll.start();
    }
    bool Done() const { return m_done; }

private:
    std::function<QWidget *()> m_found;
    std::function<void(QWidget *)> m_act;
    QTimer m_poll;
    bool m_done = false;
};

QWidget *modalOfClass(const char *className)
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->inherits(className) ? modal : nullptr;
}

class DuplicateReviewScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = AppDatabase::CreateNewDatabase(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
        ASSERT_TRUE(db);
        App::MainDatabase = db;
        Interaction::install(&screen);
        db->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES ('Bank', 0, 0, 1)"),
            true);
        account = static_cast<int>(db->LastRowId());
        assistant.setWindowTitle(QStringLiteral("Import"));
        assistant.resize(400, 300);
        assistant.show();
        assistant.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&assistant));
    }
    void TearDown() override
    {
        Interaction::install(nullptr);
        App::MainDatabase.reset();
    }

    // count rows of the account on 1 March, then count copies of them on 2
    // March (the import); answers the copies' ids.
    QList<int> givenReimport(int count)
    {
        const QString insert = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Status) "
            "SELECT ?, -1, i, ?, ? FROM n");
        db->SqlExecuteFailsafe(insert, {count, account, QStringLiteral("2024-03-01"), 0}, true);
        const int firstCopy = static_cast<int>(db->LastRowId()) + 1;
        db->SqlExecuteFailsafe(insert, {count, account, QStringLiteral("2024-03-02"), 1}, true);
        QList<int> copies;
        for (int id = firstCopy; id < firstCopy + count; ++id)
            copies << id;
        return copies;
    }
    int count(const QString &where)
    {
        return db->SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ") + where)
            ->fieldAt(0)
            .integerValue();
    }

    GuiInteraction screen;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
    QWidget assistant;
};

// All (a click), then Return: the copies go, the originals are cleared, and
// the review closes, so the assistant goes on.
TEST_F(DuplicateReviewScreenTest, ReturnAfterAllRemovesTheCopiesAndClosesTheReview)
{
    constexpr int kPairs = 2000;
    const QList<int> copies = givenReimport(kPairs);
    bool typed = false;
    bool openAfterOk = false;
    int rows = 0;
    WhenShown review([] { return modalOfClass("DuplicateTransactionsWindow"); }, [&](QWidget *w) {
        auto *window = static_cast<DuplicateTransactionsWindow *>(w);
        rows = window->TxList()->RowCount();
        ASSERT_TRUE(takeKeyboard(window));
        QTest::mouseClick(window->MarkButtons()->OkButton(), Qt::LeftButton);
        typed = typeWhereTheKeyboardIs(Qt::Key_Return);
        openAfterOk = window->isVisible();
        if (openAfterOk)
            window->close(); // the fault: let the test go on
    });
    ImportAssistants::ReviewDuplicates(copies, account, &assistant);

    ASSERT_TRUE(review.Done());
    EXPECT_EQ(rows, kPairs);
    EXPECT_TRUE(typed);
    EXPECT_FALSE(openAfterOk) << "OK left the review open";
    EXPECT_EQ(count(QStringLiteral("TransactionDate = '2024-03-02'")), 0);
    EXPECT_EQ(count(QStringLiteral("Status = 1")), kPairs);
    EXPECT_FALSE(db->inTransaction());
}

// Cancel (Escape) in the progress window of a long removal: nothing changes,
// the user is told in a message that Return answers, and the review stays
// with its marks for another try.
TEST_F(DuplicateReviewScreenTest, CancelWhileRemovingIsToldInAMessageThatReturnAnswers)
{
    constexpr int kPairs = 400;
    const QList<int> copies = givenReimport(kPairs);
    // Every deletion takes a while, so the removal outlasts the progress
    // window's delay on any machine; Escape ends it early.
    db->SqlExecuteFailsafe(QStringLiteral("CREATE TEMP TABLE slowRows (i INTEGER)"), false);
    db->SqlExecuteFailsafe(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                          "INSERT INTO temp.slowRows SELECT i FROM n"),
                           false);
    db->SqlExecuteFailsafe(QStringLiteral("CREATE TEMP TRIGGER slowDelete AFTER DELETE ON main.Transactions BEGIN "
                                          "SELECT COUNT(*) FROM temp.slowRows a, temp.slowRows b; END"),
                           false);

    const QString cancelled = QStringLiteral("Removing the duplicate transactions was cancelled. Nothing was changed.");
    QString told;
    bool answeredByReturn = false;
    WhenShown message([] { return modalOfClass("QMessageBox"); }, [&](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        told = box->text();
        const bool active = hasKeyboard(box);
        typeWhereTheKeyboardIs(Qt::Key_Return);
        answeredByReturn = active && !box->isVisible();
        if (!answeredByReturn)
            box->button(QMessageBox::Ok)->click(); // the fault: let the test go on
    });
    std::unique_ptr<EscapeOnProgressWindow> escape;
    bool keptMarks = false;
    bool keptOpen = false;
    WhenShown review([] { return modalOfClass("DuplicateTransactionsWindow"); }, [&](QWidget *w) {
        auto *window = static_cast<DuplicateTransactionsWindow *>(w);
        ASSERT_TRUE(takeKeyboard(window));
        QTest::mouseClick(window->MarkButtons()->OkButton(), Qt::LeftButton);
        escape = std::make_unique<EscapeOnProgressWindow>();
        typeWhereTheKeyboardIs(Qt::Key_Return);
        keptOpen = window->isVisible();
        keptMarks = window->TxList()->CellCheck(kPairs - 1, 0) == Qt::Checked;
        window->close();
    });
    ImportAssistants::ReviewDuplicates(copies, account, &assistant);

    ASSERT_TRUE(review.Done());
    ASSERT_TRUE(escape && escape->Pressed()) << "the removal ended before its progress window showed";
    EXPECT_EQ(escape->Label(), QStringLiteral("Removing duplicate transactions..."));
    ASSERT_TRUE(message.Done());
    EXPECT_EQ(told, cancelled);
    EXPECT_TRUE(answeredByReturn) << "Return did not reach the message";
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(keptMarks);
    EXPECT_EQ(count(QStringLiteral("1")), 2 * kPairs);
    EXPECT_EQ(count(QStringLiteral("Status = 1")), kPairs);
    EXPECT_FALSE(db->inTransaction());
}

} // namespace
