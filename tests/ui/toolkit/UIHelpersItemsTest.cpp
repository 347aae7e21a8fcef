/*
 * Checks which editor an item kind leads to, what request that editor is given and which result
 * comes back, without building a real editor. The fixture registers a creator for each editor that
 * notes the request and returns a simple window; the scripted modal run then counts itself, reads
 * the list's headings and leaves the result the test chose. A test sets the state, calls
 * OpenItemWindow and compares created, lastRequest and runs with what it expected. The
 * registrations, the main database, the current account and the form preference are global, so
 * SetUp fills them and TearDown clears up after each test.
 */
#include "ui/toolkit/UIHelpersItems.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/ThemedListBox.h"

#include <gtest/gtest.h>

#include <QDir>

#include <optional>

using UIHelpers::ItemEditor;
using UIHelpers::ItemEditorRequest;
using UIHelpers::OpenItemArgs;

namespace {

// SetUp registers and TearDown removes by this list, so an editor left out of it would have no
// creator and its cases would stop at ASSERT_TRUE(created).
const ItemEditor kAllEditors[] = {
    ItemEditor::Account,
    ItemEditor::Reminder,
    ItemEditor::Budget,
    ItemEditor::Category,
    ItemEditor::Payee,
    ItemEditor::NumberItem,
    ItemEditor::ImportFilter,
    ItemEditor::TransactionWindow,
    ItemEditor::InvestmentTransactionWindow,
    ItemEditor::InlineTransactionWindow,
    ItemEditor::InlineInvestmentTransactionWindow,
};

// Both bases are needed: ButtonResultWindow gives the modal hook a result to set, and
// InlineEditorWindow makes the object count as an open inline editor from its construction on.
class FakeInlineEditor final : public ButtonResultWindow, public InlineEditorWindow
{
public:
    FakeInlineEditor(Form form, QWidget *owner)
        : InlineEditorWindow(form)
        , m_owner(owner)
    {
    }
    // The owner is only reported here and is not passed to ButtonResultWindow as its Qt parent, so
    // it does not delete this window. That lets a test keep one on the stack.
    QWidget *GetParent() const override { return m_owner; }
    void SizeInlineWindow() override {}

private:
    QWidget *m_owner;
};

// Every editor registered as a stand-in that records how it was asked for;
// the modal run leaves the result the test chooses.
class ItemDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = AppDatabase::CreateNewDatabase(QDir(newTestFolder()).filePath(QStringLiteral("items.cqd")));
        ASSERT_TRUE(db);
        // The code under test and the given... helpers must work on the same database, or the ids
        // made below would not be found.
        App::MainDatabase = db;
        checking = givenAccount(QStringLiteral("Checking"), 0);
        // The two types differ so that a new item opens the ordinary editor for checking and the
        // investment editor for brokerage.
        brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
        ordinaryTx = givenTransaction(checking, false);
        investmentTx = givenTransaction(brokerage, true);
        // Brokerage is therefore not on show at first; a test that wants the inline investment
        // editor has to switch to it.
        App::CurrentAccountID = checking;

        for (ItemEditor editor : kAllEditors) {
            // editor is captured by value so that each creator reports its own kind after the loop
            // has moved on.
            UIHelpers::RegisterItemEditor(editor, [this, editor](const ItemEditorRequest &request) -> QWidget * {
                created = editor;
                lastRequest = request;
                // This window is no ButtonResultWindow, so the cast in the modal hook gives null
                // and no result is set on it.
                if (editor == ItemEditor::ImportFilter)
                    return new HighContrastFriendlyWindow;
                if (editor == ItemEditor::InlineTransactionWindow)
                    return new FakeInlineEditor(InlineEditorWindow::Form::Transaction, request.args.parentWindow);
                if (editor == ItemEditor::InlineInvestmentTransactionWindow)
                    return new FakeInlineEditor(InlineEditorWindow::Form::InvestmentTransaction,
                                                request.args.parentWindow);
                return new ButtonResultWindow;
            });
        }
        // Takes the place of the modal run for a reminder recorded by itself. The cast result is
        // used directly, so the window passed in must be a ButtonResultWindow, as the one made for
        // TransactionWindow is.
        UIHelpers::RegisterTransactionRecorder([this](QWidget *window) {
            ++recorded;
            qobject_cast<ButtonResultWindow *>(window)->ButtonResult = ButtonResultOk;
        });
        user->onModal = [this](QWidget *window) {
            ++runs;
            // The headings must be read here, during the run, because they can be back to their
            // usual texts by the time OpenItemWindow returns.
            if (list)
                headingsWhileOpen = headings();
            if (auto *dialog = qobject_cast<ButtonResultWindow *>(window))
                dialog->ButtonResult = resultToLeave;
        };

        list.emplace();
        list->SetColumnCount(10);
        list->SetHeading(3, QStringLiteral("Debit"));
        list->SetHeading(4, QStringLiteral("Credit"));
        list->SetHeading(7, QStringLiteral("Balance"));
    }

    void TearDown() override
    {
        // An empty function takes a registration away. The creators hold a pointer to this
        // fixture, so they must not outlive it.
        for (ItemEditor editor : kAllEditors)
            UIHelpers::RegisterItemEditor(editor, {});
        UIHelpers::RegisterTransactionRecorder({});
        // One case of the transaction table turns this on, and it would otherwise carry over into
        // the next test.
        Preferences::TransactionForm = false;
        App::ResetState();
    }

    int givenAccount(const QString &name, int type)
    {
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES (?, ?)"), {name, type}, true);
        return static_cast<int>(db->LastRowId());
    }
    int givenTransaction(int account, bool investment)
    {
        db->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Transactions (AccountID, InvestmentTransaction) VALUES (?, ?)"),
            {account, investment}, true);
        // Read straight after the insert, since a further insert would change the last row id.
        return static_cast<int>(db->LastRowId());
    }
    void givenRows(int count)
    {
        // Row i holds the text of i in all ten columns, so three rows sorted descending by column
        // 0 read 2, 1, 0.
        for (int i = 0; i < count; ++i)
            list->AddRow(QStringList(10, QString::number(i)));
    }
    QStringList headings() const
    {
        QStringList texts;
        for (int column : {3, 4, 7})
            texts << list->model()->headerData(column, Qt::Horizontal).toString();
        return texts;
    }
    // Borrows the fixture's list and window. The optional must hold a list at this point, so a
    // test that replaces the list does so first.
    OpenItemArgs registerArgs(int account)
    {
        OpenItemArgs args;
        args.accountId = account;
        args.list = &*list;
        args.parentWindow = &mainWindow;
        return args;
    }

    // Declared first and so destroyed last, after the list and the main window.
    ScopedScriptedInteraction user;
    std::shared_ptr<AppDatabase> db;
    int checking = 0, brokerage = 0, ordinaryTx = 0, investmentTx = 0;
    QWidget mainWindow;
    std::optional<ThemedListBox> list;

    // Empty until a creator runs, so it tells both whether an editor was made and which one. A
    // test that opens several items must reset it in between.
    std::optional<ItemEditor> created;
    ItemEditorRequest lastRequest;
    int runs = 0;
    int recorded = 0;
    int resultToLeave = ButtonResultOk;
    QStringList headingsWhileOpen;
};

} // namespace

TEST_F(ItemDispatchTest, RecordKindsOpenTheirEditorWithTheIdAsANumber)
{
    struct Case
    {
        int kind;
        QString itemId;
        ItemEditor editor;
        int id;
    };
    // Payee and number item share the id 44, so only the kind can tell their editors apart. A new
    // item's id arrives as -1.
    const Case cases[] = {
        {ItemKindAccount, QStringLiteral("12"), ItemEditor::Account, 12},
        {ItemKindReminder, UIHelpers::NewItemId, ItemEditor::Reminder, -1},
        {ItemKindBudget, QStringLiteral("3"), ItemEditor::Budget, 3},
        {ItemKindCategory, UIHelpers::NewItemId, ItemEditor::Category, -1},
        {ItemKindPayee, QStringLiteral("44"), ItemEditor::Payee, 44},
        {ItemKindNumberItem, QStringLiteral("44"), ItemEditor::NumberItem, 44},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        created.reset();
        // Differs from the fixture's default of Ok, so the value returned must be the one left on
        // the window.
        resultToLeave = ButtonResultAddMore;
        OpenItemArgs args;
        args.name = QStringLiteral("Pets");
        args.transactionId = 9;
        args.hideAddMore = true;
        EXPECT_EQ(UIHelpers::OpenItemWindow(c.itemId, c.kind, args), ButtonResultAddMore);
        ASSERT_TRUE(created);
        EXPECT_EQ(*created, c.editor);
        EXPECT_EQ(lastRequest.id, c.id);
        EXPECT_EQ(lastRequest.args.name, QStringLiteral("Pets"));
        EXPECT_EQ(lastRequest.args.transactionId, 9);
    }
    EXPECT_EQ(runs, 6);
}

TEST_F(ItemDispatchTest, ImportFilterUnknownKindsAndMissingEditors)
{
    resultToLeave = ButtonResultCancel;
    EXPECT_EQ(UIHelpers::OpenItemWindow(QStringLiteral("5"), ItemKindImportFilter), 0);
    EXPECT_EQ(runs, 1);

    created.reset();
    // Neither 8 nor -1 is a kind with an editor: the answer is 0 and created stays empty, so no
    // creator was reached.
    EXPECT_EQ(UIHelpers::OpenItemWindow(QStringLiteral("5"), 8), 0);
    EXPECT_EQ(UIHelpers::OpenItemWindow(QStringLiteral("5"), -1), 0);
    EXPECT_FALSE(created);

    UIHelpers::RegisterItemEditor(ItemEditor::Payee, {});
    // A known kind without a registered editor gives Cancel instead, and runs stays at 1 because
    // no window was shown.
    EXPECT_EQ(UIHelpers::OpenItemWindow(QStringLiteral("5"), ItemKindPayee), ButtonResultCancel);
    EXPECT_EQ(runs, 1);
}

TEST_F(ItemDispatchTest, TransactionsOpenInlineOrInAWindow)
{
    struct Case
    {
        const char *name;
        QString itemId;
        int account;
        int rows;
        std::optional<Qt::SortOrder> sort;
        int row;
        // Runs last before the call, so a case can change the arguments as well as the global
        // state the loop has just reset.
        std::function<void(OpenItemArgs &)> adjust;
        ItemEditor editor;
        int editorRow;
    };
    const QString ordinary = QString::number(ordinaryTx);
    const auto none = [](OpenItemArgs &) {};
    // An editor in its own window gets row -1. Inline, a new item among three rows goes to row 0
    // when sorted descending and to the last row, 3 - 1 = 2, when sorted ascending or not at all;
    // an empty register gives 0, and an edit keeps the row passed in. Investments open inline only
    // in the cases that put brokerage on show.
    const Case cases[] = {
        {"new, sorted descending", UIHelpers::NewItemId, checking, 3, Qt::DescendingOrder, -1, none,
         ItemEditor::InlineTransactionWindow, 0},
        {"new, sorted ascending", UIHelpers::NewItemId, checking, 3, Qt::AscendingOrder, -1, none,
         ItemEditor::InlineTransactionWindow, 2},
        {"new, unsorted", UIHelpers::NewItemId, checking, 3, std::nullopt, -1, none,
         ItemEditor::InlineTransactionWindow, 2},
        {"new, empty register", UIHelpers::NewItemId, checking, 0, Qt::DescendingOrder, -1, none,
         ItemEditor::InlineTransactionWindow, 0},
        {"edit keeps its row", ordinary, checking, 3, Qt::DescendingOrder, 1, none,
         ItemEditor::InlineTransactionWindow, 1},
        {"use-form option", ordinary, checking, 3, std::nullopt, 1, [](OpenItemArgs &) {
             // Stays on after this case until the loop turns it off for the next one.
             Preferences::TransactionForm = true;
         },
         ItemEditor::TransactionWindow, -1},
        {"forced window", ordinary, checking, 3, std::nullopt, 1, [](OpenItemArgs &a) { a.forceWindow = true; },
         ItemEditor::TransactionWindow, -1},
        {"reminder", UIHelpers::NewItemId, checking, 3, std::nullopt, -1, [](OpenItemArgs &a) { a.reminderId = 5; },
         ItemEditor::TransactionWindow, -1},
        {"no register list", ordinary, checking, 3, std::nullopt, -1, [](OpenItemArgs &a) { a.list = nullptr; },
         ItemEditor::TransactionWindow, -1},
        {"new investment outside its register", UIHelpers::NewItemId, brokerage, 3, std::nullopt, -1, none,
         ItemEditor::InvestmentTransactionWindow, -1},
        {"investment on show", QString::number(investmentTx), brokerage, 3, std::nullopt, 2,
         [this](OpenItemArgs &) { App::CurrentAccountID = brokerage; }, ItemEditor::InlineInvestmentTransactionWindow,
         2},
        {"split row of an investment", QString::number(investmentTx) + QStringLiteral(";7"), brokerage, 3,
         std::nullopt, 1, [this](OpenItemArgs &) { App::CurrentAccountID = brokerage; },
         ItemEditor::InlineInvestmentTransactionWindow, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new list drops the rows and sorting of the case before, but also its columns and
        // headings, which must be set again.
        list.emplace();
        list->SetColumnCount(10);
        list->SetHeading(3, QStringLiteral("Debit"));
        list->SetHeading(4, QStringLiteral("Credit"));
        list->SetHeading(7, QStringLiteral("Balance"));
        givenRows(c.rows);
        if (c.sort)
            list->SortByColumn(0, *c.sort);
        App::CurrentAccountID = checking;
        Preferences::TransactionForm = false;
        created.reset();
        runs = 0;

        OpenItemArgs args = registerArgs(c.account);
        args.row = c.row;
        c.adjust(args);
        EXPECT_EQ(UIHelpers::OpenItemWindow(c.itemId, ItemKindTransaction, args), ButtonResultOk);
        ASSERT_TRUE(created);
        EXPECT_EQ(*created, c.editor);
        EXPECT_EQ(runs, 1);
        // The text is passed on whole, so the split row's id still ends in ";7".
        EXPECT_EQ(lastRequest.itemId, c.itemId);
        EXPECT_EQ(lastRequest.row, c.editorRow);
        // An inline editor must sit on the selected row; an empty register has no row to select.
        if (lastRequest.isInline && c.rows > 0) {
            EXPECT_EQ(list->ListIndex(), c.editorRow);
        }
        // An inline editor still open here would make the next case end in a beep and Cancel.
        EXPECT_FALSE(InlineEditorWindow::AnyOpen());
    }
}

TEST_F(ItemDispatchTest, InlineInvestmentEditorRenamesTheAmountHeadingsWhileOpen)
{
    App::CurrentAccountID = brokerage;
    givenRows(2);
    const OpenItemArgs args = registerArgs(brokerage);

    resultToLeave = ButtonResultOk;
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args), ButtonResultOk);
    const QStringList investment{QStringLiteral("Dividend"), QStringLiteral("Quantity"), QStringLiteral("Total")};
    const QStringList ordinary{QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Balance")};
    // Seen by the hook during the run; the second check shows that Ok has brought the usual
    // headings back.
    EXPECT_EQ(headingsWhileOpen, investment);
    EXPECT_EQ(headings(), ordinary);

    // After Add More the next investment editor follows at once.
    resultToLeave = ButtonResultAddMore;
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args), ButtonResultAddMore);
    // Add More leaves the investment headings in place for the editor that follows.
    EXPECT_EQ(headings(), investment);
    resultToLeave = ButtonResultCancel;
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args), ButtonResultCancel);
    // The last editor opened with the headings already renamed, so putting back the texts it found
    // would be wrong: Debit, Credit and Balance must return.
    EXPECT_EQ(headings(), ordinary);
}

TEST_F(ItemDispatchTest, DueReminderIsRecordedWithoutShowingTheForm)
{
    OpenItemArgs args;
    args.reminderId = 4;
    args.autoRecord = true;
    resultToLeave = ButtonResultCancel; // would be left if the form were shown
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args), ButtonResultOk);
    // One recording and no modal run show that Ok came from the recorder and not from
    // resultToLeave.
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(*created, ItemEditor::TransactionWindow);
    EXPECT_EQ(lastRequest.args.reminderId, 4);
}

TEST_F(ItemDispatchTest, NoTransactionEditorOpensBesideAnInlineOne)
{
    FakeInlineEditor open(InlineEditorWindow::Form::Transaction, &mainWindow);
    OpenItemArgs args = registerArgs(checking);
    // Even an editor in its own window is refused, with one beep and before any creator is called.
    args.forceWindow = true;
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args), ButtonResultCancel);
    EXPECT_EQ(user->beeps, 1);
    EXPECT_FALSE(created);
    // Other kinds are not held back.
    EXPECT_EQ(UIHelpers::OpenItemWindow(QStringLiteral("1"), ItemKindPayee), ButtonResultOk);
}

TEST(ItemIdNumber, TakesTheLeadingNumber)
{
    // Reading stops where the number ends, so "12;3" gives 12, the part before the split. Text
    // without a leading number, such as "x7", gives 0, while "-1" keeps its sign.
    EXPECT_EQ(UIHelpers::ItemIdNumber(QStringLiteral("-1")), -1);
    EXPECT_EQ(UIHelpers::ItemIdNumber(QStringLiteral("42")), 42);
    EXPECT_EQ(UIHelpers::ItemIdNumber(QStringLiteral("12;3")), 12);
    EXPECT_EQ(UIHelpers::ItemIdNumber(QString()), 0);
    EXPECT_EQ(UIHelpers::ItemIdNumber(QStringLiteral("x7")), 0);
}
