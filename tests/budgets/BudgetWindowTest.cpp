/*
 * Drives the budget window through its widgets and then checks both what it shows and what it
 * leaves in the Budgets and BudgetItems tables. The fixture creates four categories, opens the
 * window on a budget's ID or on -1 for a new one, and finds rows by category path. Amounts go in
 * through an editor laid over the list, reach the cell when the edit ends, and reach the database
 * only when the window is recorded. The later tests cover name checks, keyboard and focus
 * handling, and adding categories from inside the window.
 */
#include "EditorFixture.h"

#include "budgets/BudgetRegistration.h"
#include "budgets/BudgetWindow.h"
#include "editors/CategoryWindow.h"
#include "editors/ItemEditorRegistration.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Holds the category IDs and the helpers for opening a window, typing an amount and recording. The
// helpers take the window by reference; the test owns it through the pointer that open returns.
class BudgetWindowTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Starts with no current budget, so a test can see recording a new one change this.
        App::CurrentBudgetId = -1;
        // The expected texts rest on two decimals: zero shows as 0.00 and 3000.126 becomes
        // 3,000.13.
        App::BaseDecimalPlaces = 2;
        auto_ = givenCategory(QStringLiteral("Auto"));
        // Made under Auto, which must exist first; the list then shows it by its path, Auto:Fuel.
        fuel = givenCategory(QStringLiteral("Fuel"), auto_);
        groceries = givenCategory(QStringLiteral("Groceries"));
        salary = givenCategory(QStringLiteral("Salary"), -1, false);
    }

    // The window is shown and activated before it is returned because the tests check keyboard
    // focus, which Qt gives only within an active window.
    std::unique_ptr<BudgetWindow> open(int id)
    {
        auto window = std::make_unique<BudgetWindow>(id);
        window->show();
        window->EnsureOpen();
        TestWindows::activate(window.get());
        return window;
    }
    // Looks the row up by the path in column 0, so tests don't depend on row numbers. An unknown
    // path gives -1, which callers pass on unchecked.
    static int rowOf(BudgetWindow &w, const QString &path)
    {
        for (int row = 0; row < w.BudgetList->RowCount(); ++row) {
            if (w.BudgetList->Cell(row, 0) == path)
                return row;
        }
        return -1;
    }
    // Types an amount into a row's cell the way a click and the keyboard do.
    static void typeAmount(BudgetWindow &w, const QString &path, const QString &text)
    {
        w.BudgetList_CellClick(rowOf(w, path));
        // A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_NE(w.AmountEditor(), nullptr);
        // The editor opens with its text selected, so the keys replace the old amount rather than
        // add to it.
        QTest::keyClicks(w.AmountEditor(), text);
        QTest::keyClick(w.AmountEditor(), Qt::Key_Return);
    }
    static void record(BudgetWindow &w) { w.RecordButtonsContainer1->RecordButton()->click(); }
    double amountOf(int budget, int category)
    {
        return scalar(QStringLiteral("SELECT Amount FROM BudgetItems WHERE BudgetID = ? AND CategoryID = ?"),
                      {budget, category})
            .toDouble();
    }

    // Filled by SetUp for each test. The underscore is there because auto is a C++ keyword.
    int auto_ = 0, fuel = 0, groceries = 0, salary = 0;
};

} // namespace

TEST_F(BudgetWindowTest, ListsEveryCategoryWithZeroAmounts)
{
    auto w = open(-1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Add Budget"));
    const QStringList expected = {QStringLiteral("Auto"), QStringLiteral("Auto:Fuel"), QStringLiteral("Groceries"),
                                  QStringLiteral("Salary")};
    QStringList shown;
    for (int row = 0; row < w->BudgetList->RowCount(); ++row) {
        shown << w->BudgetList->Cell(row, 0);
        EXPECT_EQ(w->BudgetList->Cell(row, 1), QStringLiteral("0.00"));
        EXPECT_EQ(w->BudgetList->RowTag(row).toInt(), -1);
    }
    // Comparing whole lists checks the order too: Auto:Fuel comes straight after its parent.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(w->UnbudgetedExpensesField->text(), QStringLiteral("0.00"));
}

TEST_F(BudgetWindowTest, NewBudgetRecordsItsLinesAndBecomesCurrent)
{
    auto w = open(-1);
    // The outer spaces must go on recording, since the query below looks for the bare name.
    w->NameField->setText(QStringLiteral("  Household  "));
    w->NotesField->setPlainText(QStringLiteral("Plan for the year \n"));
    typeAmount(*w, QStringLiteral("Groceries"), QStringLiteral("1234.5"));
    typeAmount(*w, QStringLiteral("Salary"), QStringLiteral("3000.126"));
    EXPECT_EQ(w->BudgetList->Cell(rowOf(*w, QStringLiteral("Groceries")), 1), QStringLiteral("1,234.50"));
    // Rounded to the base currency's decimals as the edit ends.
    EXPECT_EQ(w->BudgetList->Cell(rowOf(*w, QStringLiteral("Salary")), 1), QStringLiteral("3,000.13"));
    // An emptied field must be stored as zero, not null. It takes two checks below to prove it,
    // because a null would also read as 0.0.
    w->UnbudgetedExpensesField->setText(QString());
    record(*w);

    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    const int budget = scalar(QStringLiteral("SELECT ID FROM Budgets WHERE Name = 'Household'")).toInt();
    ASSERT_GT(budget, 0);
    // A new budget becomes the current one, while the editing test below shows that recording an
    // existing one leaves the setting alone.
    EXPECT_EQ(App::CurrentBudgetId, budget);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Notes FROM Budgets WHERE ID = ?"), {budget}).toString(),
              QStringLiteral("Plan for the year"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT UnbudgetedExpenses FROM Budgets WHERE ID = ?"), {budget}).toDouble(), 0.0);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT UnbudgetedExpenses FROM Budgets WHERE ID = ?"), {budget}).isNull());
    // Four categories are listed but only two were given amounts; those left at zero get no row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BudgetItems WHERE BudgetID = ?"), {budget}), 2);
    EXPECT_DOUBLE_EQ(amountOf(budget, groceries), 1234.5);
    EXPECT_DOUBLE_EQ(amountOf(budget, salary), 3000.13);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Period FROM BudgetItems WHERE CategoryID = ?"), {groceries}).isNull());
}

// Records an existing budget whose four lines each meet a different fate: Groceries is set to zero
// and deleted, Auto is updated, Fuel is negative and deleted, and 9999 matches no category and is
// kept.
TEST_F(BudgetWindowTest, EditingUpdatesZeroDeletesAndKeepsMissingCategories)
{
    exec(QStringLiteral("INSERT INTO Budgets (Name, UnbudgetedExpenses, Notes) VALUES ('Plan', 100, 'n')"));
    const int budget = scalar(QStringLiteral("SELECT MAX(ID) FROM Budgets")).toInt();
    for (const auto &line : {std::pair<int, double>{groceries, 500.0}, {auto_, 200.0}, {fuel, -5.0}, {9999, 42.0}})
        exec(QStringLiteral("INSERT INTO BudgetItems (BudgetID, CategoryID, Amount) VALUES (?, ?, ?)"),
             {budget, line.first, line.second});
    // A value unlike the edited budget's ID, so that a wrong change of the current budget would
    // show.
    App::CurrentBudgetId = 77;

    auto w = open(budget);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Budget"));
    EXPECT_EQ(w->NameField->text(), QStringLiteral("Plan"));
    EXPECT_EQ(w->UnbudgetedExpensesField->text(), QStringLiteral("100.00"));
    EXPECT_EQ(w->BudgetList->Cell(rowOf(*w, QStringLiteral("Groceries")), 1), QStringLiteral("500.00"));
    // The editor opens with the amount's digits alone, all selected.
    w->BudgetList_CellClick(rowOf(*w, QStringLiteral("Auto:Fuel")));
    EXPECT_EQ(w->AmountEditor()->text(), QStringLiteral("5.00"));
    EXPECT_EQ(w->AmountEditor()->selectedText(), QStringLiteral("5.00"));
    QTest::keyClick(w->AmountEditor(), Qt::Key_Escape);
    // Escape drops the edit, so the sign comes back. Had the editor's 5.00 been taken, Fuel would
    // hold a positive amount and its line would not be deleted below.
    EXPECT_EQ(w->BudgetList->Cell(rowOf(*w, QStringLiteral("Auto:Fuel")), 1), QStringLiteral("-5.00"));

    typeAmount(*w, QStringLiteral("Groceries"), QStringLiteral("0"));
    typeAmount(*w, QStringLiteral("Auto"), QStringLiteral("250"));
    // The name check ignores letter case, so it must leave out the budget being edited; otherwise
    // this would clash with its own stored name.
    w->NameField->setText(QStringLiteral("PLAN")); // its own name in other letters
    record(*w);

    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    EXPECT_EQ(App::CurrentBudgetId, 77);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BudgetItems WHERE BudgetID = ? AND CategoryID = ?"),
                    {budget, groceries}),
              0);
    // A stored negative line goes even untouched; a line of a missing category stays.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BudgetItems WHERE CategoryID = ?"), {fuel}), 0);
    // This line has no row in the list, so recording must not clear the budget's lines and write
    // back only what is shown.
    EXPECT_DOUBLE_EQ(amountOf(budget, 9999), 42.0);
    EXPECT_DOUBLE_EQ(amountOf(budget, auto_), 250.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Budgets WHERE ID = ?"), {budget}).toString(),
              QStringLiteral("PLAN"));
}

// Tries a blank name and a taken one. Each must give its message, put the focus back on the name
// and store nothing.
TEST_F(BudgetWindowTest, NameRulesKeepTheWindowOpen)
{
    exec(QStringLiteral("INSERT INTO Budgets (Name) VALUES ('Annual')"));
    const struct
    {
        QString name;
        QString message;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("Please enter a name for the budget.")},
        {QStringLiteral(" annual "), QStringLiteral("The budget name you have entered is already being used by another "
                                                    "budget. Please enter a different budget name.")},
    };
    for (const auto &c : cases) {
        auto w = open(-1);
        w->NameField->setText(c.name);
        // Uses the button that records and goes on to another, so the name rules are shown to hold
        // there too.
        w->RecordButtonsContainer1->AddMoreButton()->click();
        EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
        // last() needs a list that isn't empty, so this has to stop the test first.
        ASSERT_FALSE(messageTexts().isEmpty());
        EXPECT_EQ(messageTexts().last(), c.message);
        EXPECT_TRUE(w->NameField->hasFocus());
    }
    // The one row is Annual, inserted above; neither attempt added another.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Budgets")), 1);
}

TEST_F(BudgetWindowTest, KeyboardOpensAmountsAndUnbudgetedFieldFormats)
{
    auto w = open(-1);
    w->BudgetList->setFocus();
    w->BudgetList->SetListIndex(rowOf(*w, QStringLiteral("Groceries")));
    // The digit that opens the editor is also its first character. With 5-x6 typed after it, the
    // dash and the letter are dropped and 456 remains.
    QTest::keyClick(w->BudgetList, Qt::Key_4);
    ASSERT_NE(w->AmountEditor(), nullptr);
    QTest::keyClicks(w->AmountEditor(), QStringLiteral("5-x6"));
    QTest::keyClick(w->AmountEditor(), Qt::Key_Down); // ends the edit and opens the next row
    EXPECT_EQ(w->BudgetList->Cell(rowOf(*w, QStringLiteral("Groceries")), 1), QStringLiteral("456.00"));
    // This is the editor of the next row, Salary. Escape must close it without opening another.
    ASSERT_NE(w->AmountEditor(), nullptr);
    QTest::keyClick(w->AmountEditor(), Qt::Key_Escape);
    EXPECT_EQ(w->AmountEditor(), nullptr);

    w->UnbudgetedExpensesField->setFocus();
    w->UnbudgetedExpensesField->clear();
    QTest::keyClicks(w->UnbudgetedExpensesField, QStringLiteral("1,2-3.456"));
    // While the field has focus, only the characters are filtered: the comma and dash go, the
    // point stays, and nothing is rounded. Leaving the field rounds 123.456 to 123.46.
    EXPECT_EQ(w->UnbudgetedExpensesField->text(), QStringLiteral("123.456"));
    w->NameField->setFocus();
    EXPECT_EQ(w->UnbudgetedExpensesField->text(), QStringLiteral("123.46"));
}

// Tab and Ctrl+Tab leave the list for the next control, so what is typed next
// goes there and never into the selected line.
TEST_F(BudgetWindowTest, TabLeavesTheListAndTypingGoesToTheFocusedControl)
{
    // One way of leaving the list: with or without Ctrl, and from the list itself or from an open
    // amount editor.
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        bool fromEditor;
    };
    for (const Case c : {Case{Qt::NoModifier, false}, Case{Qt::ControlModifier, false}, Case{Qt::NoModifier, true},
                         Case{Qt::ControlModifier, true}}) {
        const QString tag = QStringLiteral("ctrl %1 editor %2").arg(c.modifiers != Qt::NoModifier).arg(c.fromEditor);
        auto w = open(-1);
        const int salaryRow = rowOf(*w, QStringLiteral("Salary"));
        w->BudgetList->setFocus();
        w->BudgetList->SetListIndex(salaryRow);
        if (c.fromEditor) {
            // Keys go to whichever widget has focus, not to a named one, so the test follows the
            // focus as a user's typing would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            ASSERT_NE(w->AmountEditor(), nullptr) << tag.toStdString();
            ASSERT_EQ(QApplication::focusWidget(), w->AmountEditor()) << tag.toStdString();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), w->UnbudgetedExpensesField) << tag.toStdString();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("300"));
        EXPECT_EQ(w->AmountEditor(), nullptr) << tag.toStdString();
        // Salary must still be zero: a digit reaching the list would have opened its editor, as
        // the keyboard test above shows.
        EXPECT_EQ(w->BudgetList->Cell(salaryRow, 1), QStringLiteral("0.00")) << tag.toStdString();
        // Still without decimals, because the field formats its text only when it loses focus.
        EXPECT_EQ(w->UnbudgetedExpensesField->text(), QStringLiteral("300")) << tag.toStdString();
        // Shift+Tab from the field comes back to the list, and leaves it backwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), w->BudgetList) << tag.toStdString();
        // Ctrl is kept in the Ctrl cases, so both Shift+Tab and Ctrl+Shift+Tab are tried on the
        // way back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, c.modifiers | Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), w->PushButton1) << tag.toStdString();
    }
}

TEST_F(BudgetWindowTest, AddCategoryPutsNewCategoriesOnTopAndOpensThroughTheDispatch)
{
    // Both registrations come before the first opening, since the budget window and the category
    // windows inside it are reached by way of the dispatch.
    RecordEditors::RegisterItemEditors();
    Budgets::RegisterBudgetEditor();
    int opened = 0;
    // Stands in for the user at each modal window. It is entered again while the budget window is
    // still being handled, because adding a category there opens a window of its own. The count
    // tells those rounds apart.
    user->onModal = [&](QWidget *window) {
        if (auto *category = qobject_cast<CategoryWindow *>(window)) {
            ++opened;
            if (opened == 3) {
                category->RecordButtonsContainer1->CancelButton()->click();
                return;
            }
            // The first button press on the budget window leads to two rounds: New 1 is recorded
            // with add-more, which brings up New 2, recorded plainly. The second press brings the
            // third round, which is cancelled.
            category->NameField->setText(QStringLiteral("New %1").arg(opened));
            (opened == 1 ? category->RecordButtonsContainer1->AddMoreButton()
                         : category->RecordButtonsContainer1->RecordButton())
                ->click();
            return;
        }
        auto *budget = qobject_cast<BudgetWindow *>(window);
        ASSERT_NE(budget, nullptr);
        budget->PushButton1_Action();
        budget->PushButton1_Action(); // cancelled at once: no row
        // Each new category goes in at row 0, so the later one stands first. Auto at row 2 shows
        // that the cancelled round added nothing.
        EXPECT_EQ(budget->BudgetList->Cell(0, 0), QStringLiteral("New 2"));
        EXPECT_EQ(budget->BudgetList->Cell(1, 0), QStringLiteral("New 1"));
        EXPECT_EQ(budget->BudgetList->Cell(2, 0), QStringLiteral("Auto"));
        budget->RecordButtonsContainer1->CancelButton()->click();
    };
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindBudget), ButtonResultCancel);
    EXPECT_EQ(opened, 3);
    // Categories are rows of Accounts, written as soon as their own window is recorded. Cancelling
    // the budget therefore keeps both of them but leaves Budgets empty.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Name LIKE 'New %'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Budgets")), 0);
}
