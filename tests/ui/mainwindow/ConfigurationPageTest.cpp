#include "../../editors/EditorFixture.h"

#include "editors/AccountWindow.h"
#include "editors/ItemEditorRegistration.h"
#include "ui/mainwindow/ConfigurationPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The numbers must match those the page hands to the editor opener, since the tests compare them
// with what was recorded. The value 1 is not used here.
enum { KindAccount = 0, KindReminder = 2, KindBudget = 3, KindCategory = 4, KindPayee = 5, KindNumberItem = 6,
       KindImportFilter = 7 };

// Stands in for the main window: holds the page's controls and, like the
// real page switch, refills the lists when the page is shown again.
class FakeMainWindow final : public QWidget, public ConfigurationHost
{
public:
    FakeMainWindow()
    {
        auto *layout = new QVBoxLayout(this);
        // Loops over the addresses of the pointers in controls, so that each new list is stored
        // straight into its own field.
        for (ThemedListBox **list : {&controls.AccountList, &controls.CategoryList, &controls.ReminderList,
                                     &controls.BudgetList, &controls.PayeeList, &controls.NumberItemList,
                                     &controls.ImportFilterList}) {
            *list = new ThemedListBox(this);
            layout->addWidget(*list);
        }
        controls.CfgAddBtn = new PushBevelButton(QStringLiteral("&Add"), this);
        controls.CfgEditBtn = new PushBevelButton(QStringLiteral("&Edit"), this);
        controls.CfgDeleteBtn = new PushBevelButton(QStringLiteral("&Delete"), this);
        controls.TrainButton = new QPushButton(QStringLiteral("Train..."), this);
        layout->addWidget(controls.CfgAddBtn);
        layout->addWidget(controls.CfgEditBtn);
        layout->addWidget(controls.TrainButton);
        // The page is made last, because it is handed the controls and the pointers in them must
        // be set by then.
        page = std::make_unique<ConfigurationPage>(controls, *this);
        page->ApplyListAppearance();
    }

    void RefreshWindowContents(bool contents, bool pageToo) override
    {
        // The pair is noted even when nothing is refilled. {false, true} refills the page's lists
        // alone, while {true, true} also asks for the window's contents, which the tests treat as
        // the sidebar.
        refreshes.append({contents, pageToo});
        if (pageToo)
            page->PopulateConfigurationLists();
    }
    QWidget *HostWindow() override { return this; }

    ConfigurationControls controls;
    // Being a member, the page is destroyed before the QWidget base deletes the child widgets that
    // the page works on.
    std::unique_ptr<ConfigurationPage> page;
    QList<std::pair<bool, bool>> refreshes;
};

// Gives the first column from top to bottom, so comparing the result checks the order of the rows
// as well as their texts.
QStringList rowsOf(const ThemedListBox *list)
{
    QStringList rows;
    for (int row = 0; row < list->RowCount(); ++row)
        rows << list->Cell(row, 0);
    return rows;
}

// A tag holds the record's ID. A row without a tag comes out as 0, because an invalid QVariant
// converts to that.
QList<int> tagsOf(const ThemedListBox *list)
{
    QList<int> tags;
    for (int row = 0; row < list->RowCount(); ++row)
        tags << list->RowTag(row).toInt();
    return tags;
}

// Adds the page, its host window and recording hooks to the editor fixture. The chooser notes the
// menu it was offered and returns menuAnswer, where an empty string stands for a dismissed menu.
// Editors are scripted only after givenEditors(); until then the real ones open and user->onModal
// plays them.
class ConfigurationPageTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // As the program does at start: the page opens editors through the item dispatch.
        RecordEditors::RegisterItemEditors();
        window = std::make_unique<FakeMainWindow>();
        window->show();
        ConfigurationPage::SetMenuChooser([this](QWidget *, const QStringList &items) {
            menus.append(items);
            return menuAnswer;
        });
    }

    void TearDown() override
    {
        // The hooks hold lambdas that capture this fixture and would outlive it. The window goes
        // before the base class tears down what it set up.
        ConfigurationPage::SetMenuChooser(nullptr);
        ConfigurationPage::SetEditorOpener(nullptr);
        ConfigurationPage::SetTrainerRunner(nullptr);
        window.reset();
        EditorTest::TearDown();
    }

    ConfigurationPage &page() { return *window->page; }
    const ConfigurationControls &c() { return window->controls; }

    // Records the editors opened instead of showing them; each answers the
    // next queued result after running its action (which may add rows).
    struct Opened
    {
        int kind;
        // The record's ID, -1 when a blank editor follows "add more", or 0 for a number preset,
        // whose row has no tag.
        int id;
    };
    void givenEditors(QList<std::pair<int, std::function<void()>>> script)
    {
        // The script is copied into the lambda and used up from the front, hence mutable. The
        // tests use 0 for saved, 1 for cancelled and 2 for saved with another to add. Calling
        // givenEditors() again replaces the opener together with any steps left over, while opened
        // keeps growing.
        ConfigurationPage::SetEditorOpener([this, script](int kind, int id) mutable {
            opened.append({kind, id});
            // A used-up or empty script answers as cancelled, so givenEditors({}) suits tests that
            // just want to know which editor was opened.
            if (script.isEmpty())
                return 1;
            auto [result, action] = script.takeFirst();
            if (action)
                action();
            return result;
        });
    }

    void focus(ThemedListBox *list)
    {
        list->setFocus(Qt::MouseFocusReason);
        // Lets pending events through, so that the page has reacted to the change of focus before
        // the test looks at it.
        QApplication::processEvents();
    }

    std::unique_ptr<FakeMainWindow> window;
    QList<QStringList> menus;
    QString menuAnswer;
    QList<Opened> opened;
};

} // namespace

TEST_F(ConfigurationPageTest, ListsHoldOneRowPerRecordInTheirOrder)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 0, QStringLiteral("1234"));
    // Two accounts with one name must keep a row each. They come out in the order of their IDs,
    // and their tags tell them apart.
    const int twinA = givenAccount(QStringLiteral("Twin"));
    const int twinB = givenAccount(QStringLiteral("Twin"));
    const int closed = givenAccount(QStringLiteral("closed card"), 1);
    // A closed account stays in the list.
    exec(QStringLiteral("UPDATE Accounts SET Closed = 1 WHERE ID = ?"), {closed});
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
    const int auto_ = givenCategory(QStringLiteral("Auto"));
    const int fuel = givenCategory(QStringLiteral("Fuel"), auto_);
    for (const char *payee : {"zeta", "Alpha", "Alpha", "beta"})
        db->AddPayeeToDb(QString::fromLatin1(payee), true);
    for (const char *text : {"rent", "Car loan", "Insurance"})
        exec(QStringLiteral("INSERT INTO Reminders (Description) VALUES (?)"), {QString::fromLatin1(text)});
    exec(QStringLiteral("INSERT INTO Budgets (Name) VALUES ('b 2025'), ('A 2024')"));
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText) VALUES ('shell'), ('AMAZON')"));

    page().PopulateConfigurationLists();
    // The order ignores case: "closed card" stands before "Twin", although plain byte order would
    // put lowercase letters after uppercase ones. The account number is appended to the name, as
    // in "Checking 1234".
    EXPECT_EQ(rowsOf(c().AccountList), (QStringList{"Brokerage", "Checking 1234", "closed card", "Twin", "Twin"}));
    EXPECT_EQ(tagsOf(c().AccountList), (QList<int>{brokerage, checking, closed, twinA, twinB}));
    // A subcategory is shown with its parent's name in front, so Fuel under Auto reads
    // "Auto:Fuel".
    EXPECT_EQ(rowsOf(c().CategoryList), (QStringList{"Auto", "Auto:Fuel"}));
    EXPECT_EQ(tagsOf(c().CategoryList), (QList<int>{auto_, fuel}));
    EXPECT_EQ(rowsOf(c().PayeeList), (QStringList{"Alpha", "Alpha", "beta", "zeta"}));
    EXPECT_NE(tagsOf(c().PayeeList)[0], tagsOf(c().PayeeList)[1]);
    EXPECT_EQ(rowsOf(c().ReminderList), (QStringList{"Car loan", "Insurance", "rent"}));
    EXPECT_EQ(rowsOf(c().BudgetList), (QStringList{"A 2024", "b 2025"}));
    EXPECT_EQ(rowsOf(c().ImportFilterList), (QStringList{"AMAZON", "shell"}));
    EXPECT_EQ(rowsOf(c().NumberItemList), (QStringList{"ATM", "Debit", "Deposit", "EFT", "Transfer"}));
    // Presets are pieces of one text column and not records, so there is no ID to put in a tag.
    EXPECT_FALSE(c().NumberItemList->RowTag(0).isValid());
    for (ThemedListBox *list : {c().AccountList, c().PayeeList, c().NumberItemList})
        EXPECT_TRUE(list->SelectedRows().isEmpty());

    // Refilling replaces the rows rather than adding to them.
    page().PopulateConfigurationLists();
    // Five accounts were added, so a refill that appended would give ten rows.
    EXPECT_EQ(c().AccountList->RowCount(), 5);
}

TEST_F(ConfigurationPageTest, NumberPresetsReadAnyLineEndAndKeepAnUnfinishedLast)
{
    // Covers the ways the stored text may end its lines. "Debit\nATM\rEFT\n" mixes two of them and
    // still gives three rows, a last piece without a line end counts as a preset, and both empty
    // and NULL give an empty list.
    const struct
    {
        QVariant stored;
        QStringList rows;
    } cases[] = {
        {QStringLiteral("Debit\r\nATM\r\n"), {"ATM", "Debit"}},
        {QStringLiteral("Debit\nATM\rEFT\n"), {"ATM", "Debit", "EFT"}},
        {QStringLiteral("Debit\nATM"), {"ATM", "Debit"}},
        {QString(), {}},
        {QVariant(), {}},
    };
    for (const auto &cs : cases) {
        exec(QStringLiteral("UPDATE VantrelCoinquill SET NumberItems = ? WHERE ID = 1"), {cs.stored});
        page().PopulateConfigurationLists();
        EXPECT_EQ(rowsOf(c().NumberItemList), cs.rows) << cs.stored.toString().toStdString();
    }
}

TEST_F(ConfigurationPageTest, ListsTakeTheLookOfThePreferences)
{
    EXPECT_TRUE(c().AccountList->HasCustomBgColor);
    EXPECT_EQ(c().AccountList->CustomBgColor2, QColor(241, 244, 247));
    EXPECT_EQ(c().AccountList->CustomGridLineColor, QColor(0xE0, 0xE0, 0xF4));
    // The row height is twice the text size of 12 checked in the next line.
    EXPECT_EQ(c().ImportFilterList->DefaultRowHeight(), 24);
    EXPECT_EQ(c().ImportFilterList->CustomTextSize, 12);
    EXPECT_TRUE(c().PayeeList->SelectionBold);
}

TEST_F(ConfigurationPageTest, TheListTakingTheFocusKeepsTheOnlySelection)
{
    givenAccount(QStringLiteral("Checking"));
    const int auto_ = givenCategory(QStringLiteral("Auto"));
    page().PopulateConfigurationLists();
    givenEditors({});

    focus(c().AccountList);
    c().AccountList->SetListIndex(0);
    focus(c().CategoryList);
    c().CategoryList->SetListIndex(0);
    // Moving the focus to the categories has cleared the account selected before, so Edit has a
    // single candidate.
    EXPECT_TRUE(c().AccountList->SelectedRows().isEmpty());
    c().CfgEditBtn->Push();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].kind, KindCategory);
    EXPECT_EQ(opened[0].id, auto_);

    focus(c().NumberItemList);
    // Focus in the number items disables the button, and focus in another list enables it again.
    EXPECT_FALSE(c().CfgEditBtn->isEnabled());
    EXPECT_TRUE(c().CategoryList->SelectedRows().isEmpty());
    focus(c().PayeeList);
    EXPECT_TRUE(c().CfgEditBtn->isEnabled());
}

TEST_F(ConfigurationPageTest, EditTakesTheFirstSelectedRowOfTheFirstListInItsOrder)
{
    const int a = givenAccount(QStringLiteral("A"));
    givenAccount(QStringLiteral("B"));
    const int c1 = givenAccount(QStringLiteral("C"));
    page().PopulateConfigurationLists();
    givenEditors({});

    c().CfgEditBtn->Push();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Please select the item you want to edit from the list.")});
    EXPECT_TRUE(opened.isEmpty());

    // Row 2 is selected before row 0, yet A at row 0 is edited: position decides and not the order
    // of selecting. The focus is not moved, so the number items can hold a selection at the same
    // time, and the account list comes before them.
    c().AccountList->SetSelected(2, true);
    c().AccountList->SetSelected(0, true);
    c().NumberItemList->SetSelected(1, true);
    c().CfgEditBtn->Push();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].id, a);
    EXPECT_NE(opened[0].id, c1);

    // A number item row has no tag: its editor opens with id 0, for a new preset.
    c().AccountList->clearSelection();
    c().CfgEditBtn->Push();
    EXPECT_EQ(opened.last().kind, KindNumberItem);
    EXPECT_EQ(opened.last().id, 0);
}

TEST_F(ConfigurationPageTest, DoubleClickEditsExceptInTheNumberItems)
{
    const int payee = db->AddPayeeToDb(QStringLiteral("Grocer"), true);
    page().PopulateConfigurationLists();
    givenEditors({});
    c().PayeeList->SetListIndex(0);
    // The signal is emitted directly, so the row has to be selected beforehand.
    Q_EMIT c().PayeeList->DoubleClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].kind, KindPayee);
    EXPECT_EQ(opened[0].id, payee);

    c().PayeeList->clearSelection();
    c().NumberItemList->SetListIndex(0);
    Q_EMIT c().NumberItemList->DoubleClick();
    // The count is still 1, so the second double-click opened nothing.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ConfigurationPageTest, AddedAccountIsSelectedAndTheSidebarRebuilt)
{
    // Sorts after "Checking", which puts the account added later at row 0 and not at the end.
    givenAccount(QStringLiteral("Zebra savings"));
    page().PopulateConfigurationLists();
    // The real account editor, played by the user.
    user->onModal = [](QWidget *w) {
        auto *editor = qobject_cast<AccountWindow *>(w);
        ASSERT_TRUE(editor);
        editor->NameField->setText(QStringLiteral("Checking"));
        editor->RecordButtonsContainer1->RecordButton()->click();
    };
    menuAnswer = QStringLiteral("&Account...");
    c().CfgAddBtn->Push();

    EXPECT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0], ConfigurationPage::AddMenuItems());
    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("AccountWindow")});
    // The first flag is true because the sidebar lists accounts and has to show the new one.
    EXPECT_EQ(window->refreshes, (QList<std::pair<bool, bool>>{{true, true}}));
    // The ID is read from the database, which ties the selected row to the new record and not
    // merely to its name.
    const int id = scalar(QStringLiteral("SELECT ID FROM Accounts WHERE Name = 'Checking'")).toInt();
    ASSERT_EQ(c().AccountList->SelectedRows(), QList<int>{0});
    EXPECT_EQ(c().AccountList->RowTag(0).toInt(), id);
}

TEST_F(ConfigurationPageTest, AddedCategoryIsSelectedWithoutRebuildingTheSidebar)
{
    givenCategory(QStringLiteral("Auto"));
    page().PopulateConfigurationLists();
    user->onModal = [](QWidget *w) {
        // The window is searched for its first line edit and its record buttons, so the test does
        // not depend on the editor's class.
        auto *edit = w->findChild<QLineEdit *>();
        edit->setText(QStringLiteral("Books"));
        w->findChild<RecordButtonsContainer *>()->RecordButton()->click();
    };
    menuAnswer = QStringLiteral("&Category...");
    c().CfgAddBtn->Push();
    EXPECT_EQ(window->refreshes, (QList<std::pair<bool, bool>>{{false, true}}));
    // "Books" sorts after "Auto", which puts it at row 1.
    ASSERT_EQ(c().CategoryList->SelectedRows(), QList<int>{1});
    EXPECT_EQ(c().CategoryList->Cell(1, 0), QStringLiteral("Books"));
}

TEST_F(ConfigurationPageTest, DismissedMenuAndCancelledEditorsLeaveThePage)
{
    givenAccount(QStringLiteral("Checking"));
    page().PopulateConfigurationLists();
    // An empty answer stands for a dismissed menu: no editor opens and nothing is refreshed.
    menuAnswer.clear();
    c().CfgAddBtn->Push();
    EXPECT_TRUE(window->refreshes.isEmpty());

    // A cancelled account editor causes no refresh, so the row selected before stays selected.
    givenEditors({{1, nullptr}});
    c().AccountList->SetListIndex(0);
    c().CfgEditBtn->Push();
    EXPECT_TRUE(window->refreshes.isEmpty());
    EXPECT_EQ(c().AccountList->SelectedRows(), QList<int>{0});
}

TEST_F(ConfigurationPageTest, CancelledImportRuleStillRefreshesForCategoriesItAdded)
{
    page().PopulateConfigurationLists();
    // The action adds a category and the editor then reports a cancel. Without a refresh the
    // category list would lack "Hobbies".
    givenEditors({{1, [this] { givenCategory(QStringLiteral("Hobbies")); }}});
    menuAnswer = QStringLiteral("&Import Filter...");
    c().CfgAddBtn->Push();
    EXPECT_EQ(window->refreshes.size(), 1);
    EXPECT_TRUE(rowsOf(c().CategoryList).contains(QStringLiteral("Hobbies")));
    EXPECT_TRUE(c().ImportFilterList->SelectedRows().isEmpty());
}

TEST_F(ConfigurationPageTest, BudgetsRefreshEvenAfterCancel)
{
    exec(QStringLiteral("INSERT INTO Budgets (Name) VALUES ('Household')"));
    const int budget = static_cast<int>(db->LastRowId());
    page().PopulateConfigurationLists();
    // Cancelled new budget after adding a category from inside it.
    givenEditors({{1, [this] { givenCategory(QStringLiteral("Pets")); }}, {1, nullptr}});
    menuAnswer = QStringLiteral("&Budget...");
    c().CfgAddBtn->Push();
    EXPECT_EQ(window->refreshes.size(), 1);
    EXPECT_EQ(rowsOf(c().CategoryList), QStringList{QStringLiteral("Pets")});
    EXPECT_TRUE(c().BudgetList->SelectedRows().isEmpty());

    // An edited budget cancelled: selected again.
    c().BudgetList->SetListIndex(0);
    c().CfgEditBtn->Push();
    // The cancelled edit refreshed as well. The refill drops the selection, so the page has to
    // select the budget again by itself.
    EXPECT_EQ(window->refreshes.size(), 2);
    EXPECT_EQ(c().BudgetList->SelectedRows(), QList<int>{0});
    EXPECT_EQ(opened.last().id, budget);
}

TEST_F(ConfigurationPageTest, NewRecordOfEditorsThatWriteMoreRowsIsTheOneSelected)
{
    exec(QStringLiteral("INSERT INTO Reminders (Description) VALUES ('A first'), ('Z last')"));
    page().PopulateConfigurationLists();
    // A reminder with split lines: the splits come after the reminder row.
    givenEditors({{0, [this] {
                       exec(QStringLiteral("INSERT INTO Reminders (Description) VALUES ('M middle')"));
                       // These rows are written after the reminder, so the connection's last row
                       // ID now belongs to Splits. The page must find the new reminder in another
                       // way.
                       exec(QStringLiteral("INSERT INTO Splits (ReminderID) VALUES (1), (2)"));
                   }}});
    menuAnswer = QStringLiteral("&Reminder...");
    c().CfgAddBtn->Push();
    // "M middle" falls between "A first" and "Z last", hence row 1.
    EXPECT_EQ(c().ReminderList->SelectedRows(), QList<int>{1});
    EXPECT_EQ(c().ReminderList->Cell(1, 0), QStringLiteral("M middle"));

    // An import filter added, and one whose editor added nothing.
    givenEditors({{0, [this] { exec(QStringLiteral("INSERT INTO ImportFilters (SearchText) VALUES ('fuel')")); }},
                  {0, nullptr}});
    menuAnswer = QStringLiteral("&Import Filter...");
    c().CfgAddBtn->Push();
    EXPECT_EQ(c().ImportFilterList->SelectedRows(), QList<int>{0});
    c().CfgAddBtn->Push();
    // The second editor reported a save but wrote no row. The filter "fuel" from the first round
    // must not be taken for a new one.
    EXPECT_TRUE(c().ImportFilterList->SelectedRows().isEmpty());
}

TEST_F(ConfigurationPageTest, AddMoreOpensBlankEditorsUntilTheChainEnds)
{
    const int payee = db->AddPayeeToDb(QStringLiteral("Grocer"), true);
    page().PopulateConfigurationLists();
    // The edit of Grocer answers 2, which opens a blank editor. That one adds Baker and answers 2
    // again, and the next adds Florist and ends the chain with 0.
    givenEditors({{2, nullptr},
                  {2, [this] { db->AddPayeeToDb(QStringLiteral("Baker"), true); }},
                  {0, [this] { db->AddPayeeToDb(QStringLiteral("Florist"), true); }}});
    c().PayeeList->SetListIndex(0);
    c().CfgEditBtn->Push();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].id, payee);
    EXPECT_EQ(opened[1].id, -1);
    EXPECT_EQ(opened[2].id, -1);
    // One refresh follows each of the three editors, not a single one at the end.
    EXPECT_EQ(window->refreshes.size(), 3);
    EXPECT_EQ(rowsOf(c().PayeeList), (QStringList{"Baker", "Florist", "Grocer"}));
    // The last record added is the one selected: Florist, at row 1 between Baker and Grocer.
    EXPECT_EQ(c().PayeeList->SelectedRows(), QList<int>{1});
}

TEST_F(ConfigurationPageTest, NumberItemsAreNeverReselected)
{
    page().PopulateConfigurationLists();
    givenEditors({{0, [this] {
                       // char(10) ends the added line. This relies on the stored text already
                       // ending with a line break, as "Cheque" would otherwise run on from the
                       // last preset.
                       exec(QStringLiteral("UPDATE VantrelCoinquill SET NumberItems = NumberItems || 'Cheque' || "
                                           "char(10) WHERE ID = 1"));
                   }}});
    menuAnswer = QStringLiteral("&Number Item...");
    c().CfgAddBtn->Push();
    EXPECT_EQ(window->refreshes.size(), 1);
    // The presets are sorted, so "Cheque" comes right after "ATM".
    EXPECT_EQ(rowsOf(c().NumberItemList).at(1), QStringLiteral("Cheque"));
    EXPECT_TRUE(c().NumberItemList->SelectedRows().isEmpty());
}

TEST_F(ConfigurationPageTest, TrainRefreshesThePageWhateverTheTrainerDid)
{
    page().PopulateConfigurationLists();
    // No onModal handler is set, so runModal() records the window and returns at once.
    c().TrainButton->click();
    // The trainer runs as a sheet of the window; closed at once here, as by Cancel.
    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("ImportFilterTrainerWindow")});
    EXPECT_EQ(window->refreshes, (QList<std::pair<bool, bool>>{{false, true}}));

    QWidget *sheetParent = nullptr;
    // Replaces the trainer window with a function that notes the widget it was given and adds a
    // rule, which the list shows only through the refresh that follows.
    ConfigurationPage::SetTrainerRunner([&](QWidget *host) {
        sheetParent = host;
        exec(QStringLiteral("INSERT INTO ImportFilters (SearchText) VALUES ('trained')"));
    });
    c().TrainButton->click();
    EXPECT_EQ(sheetParent, window.get());
    EXPECT_EQ(rowsOf(c().ImportFilterList), QStringList{QStringLiteral("trained")});
    EXPECT_TRUE(c().ImportFilterList->SelectedRows().isEmpty());
}

TEST_F(ConfigurationPageTest, MouseDownOnAddOpensTheMenuOnce)
{
    menuAnswer.clear();
    // Sends both a press and a release, so a button that reacted to each of them would show the
    // menu twice.
    QTest::mouseClick(c().CfgAddBtn, Qt::LeftButton);
    EXPECT_EQ(menus.size(), 1);
}

namespace {

// Selects the rows of list whose texts are given, as the user would.
void select(ThemedListBox *list, const QStringList &texts)
{
    for (int row = 0; row < list->RowCount(); ++row) {
        // Adds to the selection and clears nothing, so rows selected earlier stay selected. Rows
        // sharing a text are selected together.
        if (texts.contains(list->Cell(row, 0)))
            list->SetSelected(row, true);
    }
}

const QString kDeleteQuestion = QStringLiteral("Are you sure you want to delete the selected item(s)?");

} // namespace

TEST_F(ConfigurationPageTest, DeleteWithNothingSelectedOnlySaysSo)
{
    page().PopulateConfigurationLists();
    c().CfgDeleteBtn->Push();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Please select the items you want to delete from the list.")});
    // The check for a selection comes before the question, so the user is not asked to confirm an
    // empty deletion.
    EXPECT_TRUE(questionTexts().isEmpty());
}

TEST_F(ConfigurationPageTest, DeleteAsksOnceAndRemovesPayeesAndPresets)
{
    const int acme = db->AddPayeeToDb(QStringLiteral("Acme"), true);
    db->AddPayeeToDb(QStringLiteral("Beta"), true);
    db->AddPayeeToDb(QStringLiteral("Keep"), true);
    const int checking = givenAccount(QStringLiteral("Checking"));
    // Gives Acme a transaction, to show that a payee in use can be deleted and that the
    // transaction stays.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, PayeeID) VALUES (?, ?)"), {checking, acme});
    page().PopulateConfigurationLists();

    select(c().PayeeList, {"Acme", "Beta"});
    // Button 1 declines the deletion and button 0, used further down, confirms it.
    answer({1});
    c().CfgDeleteBtn->Push();
    EXPECT_EQ(questionTexts(), QStringList{kDeleteQuestion});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Payees")), 3);

    answer({0});
    // Pushed again without selecting anew: declining the question left both payees selected.
    c().CfgDeleteBtn->Push();
    EXPECT_EQ(questionTexts().size(), 2);
    EXPECT_EQ(rowsOf(c().PayeeList), QStringList{QStringLiteral("Keep")});
    // No transaction goes with its payee.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 1);
    // Payees do not appear in the sidebar, so the first flag is false.
    EXPECT_EQ(window->refreshes.last(), std::make_pair(false, true));

    select(c().NumberItemList, {"ATM", "EFT"});
    answer({0});
    c().CfgDeleteBtn->Push();
    // Presets are deleted by their text, having no ID, and the three others stay.
    EXPECT_EQ(rowsOf(c().NumberItemList), (QStringList{"Debit", "Deposit", "Transfer"}));
}

TEST_F(ConfigurationPageTest, RefusedAccountLeavesEverySelectedAccountInPlace)
{
    const int a = givenAccount(QStringLiteral("A"));
    const int b = givenAccount(QStringLiteral("B"));
    givenAccount(QStringLiteral("C"));
    // A budget line whose CategoryID holds B's ID is enough to make that account count as in use.
    exec(QStringLiteral("INSERT INTO BudgetItems (BudgetID, CategoryID) VALUES (1, ?)"), {b});
    page().PopulateConfigurationLists();
    select(c().AccountList, {"A", "B", "C"});
    answer({0});
    const int refreshesBefore = static_cast<int>(window->refreshes.size());
    c().CfgDeleteBtn->Push();
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_EQ(messageTexts()[0], QStringLiteral("The account 'B' is in use and cannot be deleted.\n\nTo delete the "
                                                "account, you must first delete the account's transactions, and "
                                                "remove any references to the account in your reminders."));
    // A comes before B and could have been deleted by itself. All three accounts are still there,
    // so one refusal holds back the whole selection.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Type <> 10")), 3);
    EXPECT_EQ(window->refreshes.size(), refreshesBefore);
    // The selection is kept after a refusal, and the next two deletions build on it.
    EXPECT_TRUE(c().AccountList->Selected(0));

    // With nothing in use, the last account left is refused, so nothing goes either.
    exec(QStringLiteral("DELETE FROM BudgetItems"));
    user->messages.clear();
    answer({0});
    c().CfgDeleteBtn->Push();
    // C is named because A and B could go and C would then be the last one. The count below shows
    // that those two are still there as well.
    EXPECT_EQ(messageTexts(),
              QStringList{QStringLiteral("The account 'C' cannot be deleted because it is the only account left.")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Type <> 10")), 3);

    // Two of three go, and the sidebar is rebuilt.
    c().AccountList->SetSelected(2, false);
    answer({0});
    c().CfgDeleteBtn->Push();
    EXPECT_EQ(rowsOf(c().AccountList), QStringList{QStringLiteral("C")});
    EXPECT_EQ(window->refreshes.last(), std::make_pair(true, true));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE ID IN (?, ?)"), {a, b}), 0);
}

TEST_F(ConfigurationPageTest, CategoryChecksComeInTheirOrder)
{
    const int parent = givenCategory(QStringLiteral("Parent"));
    givenCategory(QStringLiteral("Child"), parent);
    const int used = givenCategory(QStringLiteral("Used"));
    // One reminder that refers to the category is enough to block its deletion.
    exec(QStringLiteral("INSERT INTO Reminders (Description, CategoryID) VALUES ('r', ?)"), {used});
    page().PopulateConfigurationLists();
    const struct
    {
        const char *row;
        const char *message;
    } cases[] = {
        {"Parent", "The category 'Parent' is a parent of another category and cannot be deleted. Before deleting "
                   "this category, you must first delete its child categories."},
        {"Used", "The category 'Used' is in use and cannot be deleted.\n\nTo delete the category, you must first "
                 "delete the category's subcategories, and remove any references to the category in your "
                 "transactions and reminders."},
    };
    for (const auto &cs : cases) {
        // Drops the row left selected by the previous case, since select() just adds to the
        // selection.
        c().CategoryList->SetListIndex(-1);
        select(c().CategoryList, {QString::fromLatin1(cs.row)});
        user->messages.clear();
        answer({0});
        c().CfgDeleteBtn->Push();
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(cs.message)});
    }
}

TEST_F(ConfigurationPageTest, RemindersAndBudgetsGoWithTheirLines)
{
    exec(QStringLiteral("INSERT INTO Reminders (Description) VALUES ('Rent')"));
    const int reminder = static_cast<int>(db->LastRowId());
    // Two split lines hang on the reminder, and none may remain once it is deleted.
    exec(QStringLiteral("INSERT INTO Splits (ReminderID) VALUES (?), (?)"), {reminder, reminder});
    exec(QStringLiteral("INSERT INTO Budgets (Name) VALUES ('2024')"));
    const int budget = static_cast<int>(db->LastRowId());
    exec(QStringLiteral("INSERT INTO BudgetItems (BudgetID) VALUES (?)"), {budget});
    // Makes the budget the current one, so that deleting it also has to reset this ID to -1.
    App::CurrentBudgetId = budget;
    page().PopulateConfigurationLists();

    select(c().ReminderList, {"Rent"});
    answer({0});
    c().CfgDeleteBtn->Push();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits")), 0);

    select(c().BudgetList, {"2024"});
    answer({0});
    c().CfgDeleteBtn->Push();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BudgetItems")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Budgets")), 0);
    EXPECT_EQ(App::CurrentBudgetId, -1);
}

TEST_F(ConfigurationPageTest, DatabaseErrorPartWayLeavesEverySelectedRecord)
{
    for (const char *name : {"One", "Two", "Three"})
        db->AddPayeeToDb(QString::fromLatin1(name), true);
    for (const char *text : {"a", "b", "c"})
        exec(QStringLiteral("INSERT INTO ImportFilters (SearchText) VALUES (?)"), {QString::fromLatin1(text)});
    // RAISE(ABORT) undoes the failing statement alone. Deletions made before it stay in effect
    // until the surrounding transaction is rolled back, which is what the counts below test.
    exec(QStringLiteral("CREATE TRIGGER refusePayee BEFORE DELETE ON Payees WHEN OLD.Name = 'Two' "
                        "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    exec(QStringLiteral("CREATE TRIGGER refuseRule BEFORE DELETE ON ImportFilters WHEN OLD.SearchText = 'b' "
                        "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    page().PopulateConfigurationLists();

    select(c().PayeeList, {"One", "Two", "Three"});
    answer({0});
    c().CfgDeleteBtn->Push();
    EXPECT_EQ(user->errors.size(), 1);
    // The trigger refuses "Two" alone, yet all three payees remain.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Payees")), 3);

    // The failed deletion left the payees selected. Without clearing them the next push would try
    // to delete them again.
    c().PayeeList->SetListIndex(-1);
    select(c().ImportFilterList, {"a", "b", "c"});
    answer({0});
    c().CfgDeleteBtn->Push();
    // One more error for the second push: the run stops at the refused rule and reports it once.
    EXPECT_EQ(user->errors.size(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ImportFilters")), 3);
}
