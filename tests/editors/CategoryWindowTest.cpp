/*
 * Drives the category form in the same way: open a window, set its fields, click and read the row
 * back. Categories are rows of the Accounts table linked by ParentCategoryID, and the tests work
 * on a small tree created before each of them. The window also leaves the last added category and
 * its parent in App, which the next new window reads, so the order of recordings within a test
 * matters. Refusals and failed writes must leave the tree as it was.
 */
#include "EditorFixture.h"

#include "editors/CategoryWindow.h"
#include "editors/ItemEditorRegistration.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

// Auto and Home are top-level expense categories, Salary an income one;
// Auto has Fuel, Fuel has Diesel.
class CategoryWindowTest : public EditorTest
{
protected:
    // The base class prepares the database, so it runs first. Each parent is created before its
    // children because they need its id; -1 stands for no parent.
    void SetUp() override
    {
        EditorTest::SetUp();
        auto_ = givenCategory(QStringLiteral("Auto"));
        fuel = givenCategory(QStringLiteral("Fuel"), auto_);
        diesel = givenCategory(QStringLiteral("Diesel"), fuel);
        home = givenCategory(QStringLiteral("Home"));
        salary = givenCategory(QStringLiteral("Salary"), -1, false);
    }

    std::unique_ptr<CategoryWindow> open(int id, const QString &name = {})
    {
        auto window = std::make_unique<CategoryWindow>(id, name);
        window->EnsureOpen();
        return window;
    }

    // Takes the full path as listed in the popup. findText gives -1 for an unknown path, which
    // clears the selection, so a misspelt path would record a top-level category without any error
    // here.
    static void chooseParent(CategoryWindow &w, const QString &path)
    {
        w.ParentPopup->setCurrentIndex(w.ParentPopup->findText(path));
    }
    static void record(CategoryWindow &w) { w.RecordButtonsContainer1->RecordButton()->click(); }

    // Returned as a QVariant because a top-level category has NULL as its parent, and a plain int
    // would turn that into 0.
    QVariant parentOf(int id) { return column(id, QStringLiteral("ParentCategoryID")); }

    int auto_ = 0, fuel = 0, diesel = 0, home = 0, salary = 0;
};

// Shown when the chosen parent is the edited category itself; the text below is for a category
// anywhere beneath it.
const QString kOwnParent = QStringLiteral(
    "A category cannot be selected as its own parent category, please change the parent category to something else.");
const QString kOwnSub = QStringLiteral(
    "A category cannot be selected as its own sub category, please change the parent category to something else.");

} // namespace

TEST_F(CategoryWindowTest, ParentPopupListsEveryCategoryByPathAfterNoParent)
{
    auto w = open(-1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Add Category"));
    QStringList rows;
    for (int i = 0; i < w->ParentPopup->count(); ++i)
        rows << w->ParentPopup->itemText(i);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("No Parent Category"), QStringLiteral("Auto"),
                                 QStringLiteral("Auto:Fuel"), QStringLiteral("Auto:Fuel:Diesel"),
                                 QStringLiteral("Home"), QStringLiteral("Salary")}));
    EXPECT_EQ(w->ParentPopup->currentIndex(), 0);
    // The first row carries no id, which is how choosing it comes to mean a NULL parent.
    EXPECT_FALSE(w->ParentPopup->itemData(0).isValid());
    EXPECT_EQ(w->ParentPopup->itemData(2).toInt(), fuel);
    EXPECT_TRUE(w->ExpenseRadio->isChecked());
    EXPECT_FALSE(w->TaxCheck->isChecked());
}

// A proposed name is split only at a single colon whose left part is a top-level category,
// compared without regard to case. Otherwise the whole text stays in the name, except that two
// colons, as in Auto:Fuel:Diesel, leave it empty.
TEST_F(CategoryWindowTest, ProposedNamesChooseTheirParent)
{
    const struct
    {
        const char *proposed;
        const char *name;
        const char *parent;
        // A matched parent also sets the type: Salary is an income category, so Bonus starts as
        // income.
        bool expense;
    } cases[] = {
        {"Auto:Fuel", "Fuel", "Auto", true},
        {"auto:Fuel", "Fuel", "Auto", true},
        {"Salary:Bonus", "Bonus", "Salary", false},
        {"Nowhere:Fuel", "Nowhere:Fuel", "No Parent Category", true},
        {"Fuel:Premium", "Fuel:Premium", "No Parent Category", true}, // a sub-category never matches
        {"Auto:Fuel:Diesel", "", "No Parent Category", true},
        {"Gifts", "Gifts", "No Parent Category", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proposed);
        auto w = open(-1, QString::fromLatin1(c.proposed));
        EXPECT_EQ(w->NameField->text(), QString::fromLatin1(c.name));
        EXPECT_EQ(w->ParentPopup->currentText(), QString::fromLatin1(c.parent));
        EXPECT_EQ(w->ExpenseRadio->isChecked(), c.expense);
    }
    // The colon left in the name is refused when recorded.
    auto w = open(-1, QStringLiteral("Nowhere:Fuel"));
    record(*w);
    // Must stop the test on failure, because the next line reads the first message.
    ASSERT_EQ(user->messages.size(), 1);
    // Compares only the beginning, as the message may go on after this text.
    EXPECT_TRUE(user->messages[0].text.startsWith(
        QStringLiteral("The category name cannot contain the ':' character. Please change it to something else.\n\n"
                       "If you are trying to create a parent and child category combination, first select the "
                       "parent category from 'Parent Category' box.")));
}

TEST_F(CategoryWindowTest, NewCategoryRemembersItsParentForTheNextOne)
{
    auto w = open(-1);
    w->NameField->setText(QStringLiteral("  Bonus "));
    chooseParent(*w, QStringLiteral("Salary"));
    EXPECT_TRUE(w->IncomeRadio->isChecked()); // follows the parent
    w->TaxCheck->setChecked(true);
    record(*w);
    // Stops here if nothing was recorded, since the id below would then belong to another row.
    ASSERT_EQ(w->ButtonResult, ButtonResultOk);
    const int bonus = static_cast<int>(db->LastRowId());
    EXPECT_EQ(App::LastAddedCategoryID, bonus);
    EXPECT_EQ(App::LastParentCategoryID, salary);
    EXPECT_EQ(column(bonus, QStringLiteral("Name")).toString(), QStringLiteral("Bonus"));
    // Type 10 marks a row of the Accounts table as a category.
    EXPECT_EQ(column(bonus, QStringLiteral("Type")).toInt(), 10);
    EXPECT_EQ(parentOf(bonus).toInt(), salary);
    EXPECT_EQ(column(bonus, QStringLiteral("Expense")).toInt(), 0);
    EXPECT_EQ(column(bonus, QStringLiteral("TaxRelated")).toInt(), 1);
    EXPECT_TRUE(column(bonus, QStringLiteral("InitialBalance")).isNull());

    // Opened without a proposed name, so it starts with the parent and the type left by the
    // recording above.
    auto next = open(-1);
    EXPECT_EQ(next->ParentPopup->currentText(), QStringLiteral("Salary"));
    EXPECT_TRUE(next->IncomeRadio->isChecked());

    // With a proposed name the remembered parent is dropped, its type stays.
    auto proposed = open(-1, QStringLiteral("Gifts"));
    EXPECT_EQ(proposed->ParentPopup->currentIndex(), 0);
    EXPECT_TRUE(proposed->IncomeRadio->isChecked());

    // A remembered parent that is gone: nothing selected, recorded top-level.
    App::LastParentCategoryID = 9999;
    auto gone = open(-1);
    EXPECT_EQ(gone->ParentPopup->currentIndex(), -1);
    gone->NameField->setText(QStringLiteral("Misc"));
    record(*gone);
    EXPECT_EQ(gone->ButtonResult, ButtonResultOk);
    EXPECT_TRUE(parentOf(App::LastAddedCategoryID).isNull());
    // Recording a top-level category forgets the stale id, so later windows start without a
    // parent.
    EXPECT_EQ(App::LastParentCategoryID, -1);
}

// The check has to follow the parents all the way up: Diesel lies two levels below Auto and is
// still refused as its parent.
TEST_F(CategoryWindowTest, CategoryCannotBecomeItsOwnAncestor)
{
    const struct
    {
        int edited;
        const char *parent;
        QString message;
    } cases[] = {
        {auto_, "Auto", kOwnParent},
        {auto_, "Auto:Fuel", kOwnSub},
        {auto_, "Auto:Fuel:Diesel", kOwnSub},
        {fuel, "Auto:Fuel:Diesel", kOwnSub},
        {diesel, "Auto:Fuel:Diesel", kOwnParent},
    };
    // The cases can share one tree because each of them is refused and moves nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parent);
        user->messages.clear();
        auto w = open(c.edited);
        chooseParent(*w, QString::fromLatin1(c.parent));
        record(*w);
        EXPECT_EQ(messageTexts(), QStringList{c.message});
        EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
    }
    EXPECT_TRUE(parentOf(auto_).isNull());
    EXPECT_EQ(parentOf(fuel).toInt(), auto_);
    EXPECT_EQ(parentOf(diesel).toInt(), fuel);

    // Moving a category under an unrelated one, and back to the top level.
    auto move = open(diesel);
    chooseParent(*move, QStringLiteral("Home"));
    record(*move);
    EXPECT_EQ(parentOf(diesel).toInt(), home);
    auto top = open(fuel);
    EXPECT_EQ(top->windowTitle(), QStringLiteral("Edit Category"));
    EXPECT_EQ(top->ParentPopup->currentText(), QStringLiteral("Auto"));
    top->ParentPopup->setCurrentIndex(0);
    record(*top);
    EXPECT_TRUE(parentOf(fuel).isNull());
}

// Names have to be unique only among the children of one parent. Repairs under Home blocks REPAIRS
// there, but not Repairs under Auto or at the top level.
TEST_F(CategoryWindowTest, NamesAreValidatedAsTheyWillBeStored)
{
    givenCategory(QStringLiteral("Repairs"), home);
    givenAccount(QStringLiteral("Checking"));
    // Covers split and also the text of the popup's first row, in any case and even under another
    // parent.
    const QString reserved = QStringLiteral("That category name cannot be used. Please change it to something else.");
    const QString taken = QStringLiteral("The category name you have entered is already being used by another "
                                         "category. Please enter a different category name.");
    const struct
    {
        const char *name;
        const char *parent;
        QString message; // empty: accepted
    } cases[] = {
        {"  ", "No Parent Category", QStringLiteral("Please enter a name for the category.")},
        {" split ", "No Parent Category", reserved},
        {"no parent category", "Home", reserved},
        {" REPAIRS ", "Home", taken},
        {"auto", "No Parent Category", taken},
        {"Repairs", "Auto", {}},
        {"Repairs", "No Parent Category", {}},
        {"Checking", "No Parent Category", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        user->messages.clear();
        auto w = open(-1);
        w->NameField->setText(QString::fromLatin1(c.name));
        // Set for every case, because an accepted one leaves its parent remembered for the next
        // window.
        chooseParent(*w, QString::fromLatin1(c.parent));
        record(*w);
        if (c.message.isEmpty()) {
            EXPECT_EQ(w->ButtonResult, ButtonResultOk);
            EXPECT_TRUE(user->messages.isEmpty());
        } else {
            EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
            EXPECT_EQ(messageTexts(), QStringList{c.message});
        }
    }
    // While a category is edited its own name never counts as taken.
    auto own = open(home);
    // Changes only the case, so a duplicate check that included the edited row would refuse it.
    own->NameField->setText(QStringLiteral("HOME"));
    record(*own);
    EXPECT_EQ(own->ButtonResult, ButtonResultOk);
    EXPECT_EQ(column(home, QStringLiteral("Name")).toString(), QStringLiteral("HOME"));
}

TEST_F(CategoryWindowTest, ChangingTheTypeIsConfirmedAndTouchesOnlyThatCategory)
{
    const QString question = QStringLiteral("You have changed the category's type. Are you sure you want to continue?");
    // Recording without any change must not ask, which shows that the question depends on a real
    // difference in type.
    auto unchanged = open(auto_);
    record(*unchanged);
    EXPECT_TRUE(user->questions.isEmpty());
    EXPECT_EQ(unchanged->ButtonResult, ButtonResultOk);

    auto w = open(auto_);
    w->IncomeRadio->setChecked(true);
    answer({1});
    record(*w);
    EXPECT_EQ(questionTexts(), QStringList{question});
    EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
    EXPECT_EQ(column(auto_, QStringLiteral("Expense")).toInt(), 1);

    answer({0});
    record(*w);
    // The list was not cleared, so this counts the refused question and the repeated one.
    EXPECT_EQ(user->questions.size(), 2);
    EXPECT_EQ(column(auto_, QStringLiteral("Expense")).toInt(), 0);
    // Fuel stays an expense category although its parent has become income.
    EXPECT_EQ(column(fuel, QStringLiteral("Expense")).toInt(), 1);
}

TEST_F(CategoryWindowTest, ParentChangeIsUndoneWhenTheRowCannotBeWritten)
{
    // Fires only for updates that set Name. A statement that changes just the parent gets through,
    // so the later failure has to take that change back too.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Name ON Accounts "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto w = open(fuel);
    w->ParentPopup->setCurrentIndex(0);
    w->NameField->setText(QStringLiteral("Gas"));
    record(*w);
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
    EXPECT_EQ(parentOf(fuel).toInt(), auto_);
    EXPECT_EQ(column(fuel, QStringLiteral("Name")).toString(), QStringLiteral("Fuel"));
    // An open transaction would hold back the retry below.
    EXPECT_FALSE(db->inTransaction());

    exec(QStringLiteral("DROP TRIGGER refuse"));
    // The window still holds the new name and parent, so one more click writes both.
    record(*w);
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    EXPECT_TRUE(parentOf(fuel).isNull());
    EXPECT_EQ(column(fuel, QStringLiteral("Name")).toString(), QStringLiteral("Gas"));
}

TEST_F(CategoryWindowTest, AddMoreReportsTwoOnlyAfterARecord)
{
    auto refused = open(-1);
    // The empty name is refused, so only the Cancel result remains to be reported.
    refused->RecordButtonsContainer1->AddMoreButton()->click();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Please enter a name for the category.")});
    refused->RecordButtonsContainer1->CancelButton()->click();
    EXPECT_EQ(refused->ButtonResult, ButtonResultCancel);

    auto accepted = open(-1);
    accepted->NameField->setText(QStringLiteral("Travel"));
    accepted->RecordButtonsContainer1->AddMoreButton()->click();
    EXPECT_EQ(accepted->ButtonResult, ButtonResultAddMore);
}

TEST_F(CategoryWindowTest, ItemDispatchOpensTheEditorWithTheProposedName)
{
    // Has to come before OpenItemWindow, which finds the category editor through this
    // registration.
    RecordEditors::RegisterItemEditors();
    // Plays the user while the editor is open modally. It checks that the proposed name was
    // already split into Fuel and Home, then records. A failed ASSERT_TRUE leaves only this
    // function, not the test.
    user->onModal = [](QWidget *w) {
        auto *editor = qobject_cast<CategoryWindow *>(w);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->NameField->text(), QStringLiteral("Fuel"));
        EXPECT_EQ(editor->ParentPopup->currentText(), QStringLiteral("Home"));
        editor->RecordButtonsContainer1->RecordButton()->click();
    };
    UIHelpers::OpenItemArgs args;
    args.name = QStringLiteral("Home:Fuel");
    // The result of the editor's own button has to come back through the dispatch.
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindCategory, args), ButtonResultOk);
    EXPECT_EQ(parentOf(App::LastAddedCategoryID).toInt(), home);
}
