#include "ui/toolkit/UIHelpersPopups.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>

#include <vector>

namespace {

struct Row
{
    QString text;
    QVariant tag;
    bool operator==(const Row &other) const { return text == other.text && tag == other.tag; }
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in Row's
// namespace. A failed comparison then prints rows such as "Auto:Fuel" #3; a row without a tag ends
// at the #.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << '"' << row.text.toStdString() << "\" #" << row.tag.toString().toStdString();
}

// Reads the rows in display order. A row added without a tag yields an invalid QVariant, which is
// why expectations write such a row with QVariant().
std::vector<Row> rowsOf(const QComboBox &popup)
{
    std::vector<Row> rows;
    for (int i = 0; i < popup.count(); ++i)
        rows.push_back({popup.itemText(i), popup.itemData(i)});
    return rows;
}

// A new data file (schema, default currencies and presets) as the open file.
class PopupsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = AppDatabase::CreateNewDatabase(QDir(newTestFolder()).filePath(QStringLiteral("popups.cqd")));
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a null
        // db.
        ASSERT_TRUE(db);
        App::MainDatabase = db;
    }
    void TearDown() override
    {
        // Replaces the editor callback that CategoryEditorScript installs. That callback holds a
        // pointer to a script local to a test body, already destroyed by the time teardown runs.
        UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Category, {});
        App::ResetState();
    }

    // Goes through the fixture's own pointer rather than App::MainDatabase, so it keeps working
    // after a test has reset the global one.
    void exec(const QString &sql, const sqldb::Params &values = {}) { db->SqlExecuteFailsafe(sql, values, true); }
    // Refers to the latest insert, so it must be read before the next row is added.
    int lastId() const { return static_cast<int>(db->LastRowId()); }

    // Optional columns left out are passed as invalid QVariants, which is not the same input as an
    // empty string. Several tests pass the empty string on purpose to cover both.
    int givenAccount(const QString &name, int type, const QVariant &lastFour = {}, const QVariant &ofxUser = {},
                     const QVariant &billPayUrl = {}, bool closed = false)
    {
        exec(QStringLiteral("INSERT INTO Accounts (Name, Type, LastFourDigits, OfxUser, OfxBillPayUrl, Closed) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {name, type, lastFour, ofxUser, billPayUrl, closed});
        return lastId();
    }
    // Categories live in the Accounts table as type 10 and point to their parent by id. The parent
    // is not checked here, which lets a test store an id that does not exist or one that belongs
    // to an account.
    int givenCategory(const QString &name, const QVariant &parent = {})
    {
        exec(QStringLiteral("INSERT INTO Accounts (Name, Type, ParentCategoryID, Expense) VALUES (?, 10, ?, 1)"),
             {name, parent});
        return lastId();
    }

    ScopedScriptedInteraction user;
    std::shared_ptr<AppDatabase> db;
};

} // namespace

TEST_F(PopupsTest, CategoryPopupListsFullPathsSortedAfterTheRowsAlreadyThere)
{
    const int autoId = givenCategory(QStringLiteral("Auto"));
    const int bills = givenCategory(QStringLiteral("Bills"));
    const int fuel = givenCategory(QStringLiteral("Fuel"), autoId);
    const int gifts = givenCategory(QStringLiteral("Gifts"));
    const int books = givenCategory(QStringLiteral("books"));
    const int food = givenCategory(QStringLiteral("Food"));
    const int groceries = givenCategory(QStringLiteral("Groceries"), food);
    const int organic = givenCategory(QStringLiteral("Organic"), groceries);
    givenAccount(QStringLiteral("Checking"), 0); // never among the categories

    QComboBox popup;
    popup.addItem(QStringLiteral("No Parent Category"), QVariant(-1));
    popup.setCurrentIndex(0);
    UIHelpers::NameToIdMap names;
    UIHelpers::PopulateCategoryPopup(&popup, false, &names);

    // Sorting works on the full path and ignores case: "books" stands between "Bills" and "Food",
    // where a plain byte order would put it last. The parent row comes directly before its
    // children, as with "Food", "Food:Groceries" and "Food:Groceries:Organic".
    const std::vector<Row> expected = {
        {QStringLiteral("No Parent Category"), QVariant(-1)},
        {QStringLiteral("Auto"), QVariant(autoId)},
        {QStringLiteral("Auto:Fuel"), QVariant(fuel)},
        {QStringLiteral("Bills"), QVariant(bills)},
        {QStringLiteral("books"), QVariant(books)},
        {QStringLiteral("Food"), QVariant(food)},
        {QStringLiteral("Food:Groceries"), QVariant(groceries)},
        {QStringLiteral("Food:Groceries:Organic"), QVariant(organic)},
        {QStringLiteral("Gifts"), QVariant(gifts)},
    };
    EXPECT_EQ(rowsOf(popup), expected);
    EXPECT_EQ(popup.currentIndex(), 0);
    // Eight categories were inserted; the row that was in the popup beforehand does not enter the
    // dictionary.
    EXPECT_EQ(names.size(), 8);
    EXPECT_EQ(names.value(QStringLiteral("Food:Groceries:Organic")), organic);
}

TEST_F(PopupsTest, PathsMatchTheDataStoresLookupAlsoForDamagedParentChains)
{
    db->AddDefaultCategories();
    const int a = givenCategory(QStringLiteral("LoopA"));
    const int b = givenCategory(QStringLiteral("LoopB"), a);
    // Closes a cycle in which each of the two rows is the other's parent. It takes an update
    // because LoopB's id is unknown when LoopA is inserted. Building a path by following parents
    // without a limit would never end here.
    exec(QStringLiteral("UPDATE Accounts SET ParentCategoryID = ? WHERE ID = ?"), {b, a});
    givenCategory(QStringLiteral("Orphan"), 99999);
    const int account = givenAccount(QStringLiteral("Wallet"), 2);
    givenCategory(QStringLiteral("UnderAnAccount"), account);

    UIHelpers::NameToIdMap names;
    // With a null popup the dictionary is still filled.
    UIHelpers::PopulateCategoryPopup(nullptr, false, &names);
    // The four extra entries are LoopA, LoopB, Orphan and UnderAnAccount; Wallet is an account and
    // does not count. As the dictionary is keyed by path, the size also shows that no two paths
    // coincide.
    ASSERT_EQ(names.size(), 52 + 4);
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        EXPECT_EQ(it.key(), db->GenerateCategoryName(it.value())) << it.value();
    // Wallet and UnderAnAccount were inserted after Orphan, so Orphan's id is two below the last
    // one. Its missing parent contributes an empty name, leaving just the colon in front.
    EXPECT_EQ(names.value(QStringLiteral(":Orphan"), -1), lastId() - 2);
}

TEST_F(PopupsTest, CategoryListPutsTransferAccountsFirstInPopupAndDictionary)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, QStringLiteral("1234"));
    const int visa = givenAccount(QStringLiteral("Visa"), 1);
    // Closed, yet expected in the list. Its empty last-four value must not leave a trailing space
    // after the name.
    const int savings = givenAccount(QStringLiteral("savings"), 0, QStringLiteral(""), {}, {}, true);
    // Type 6 is an investment account and is missing from the expected rows.
    givenAccount(QStringLiteral("Brokerage"), 6);
    const int autoId = givenCategory(QStringLiteral("Auto"));
    const int zoo = givenCategory(QStringLiteral("Animals"));

    QComboBox popup;
    UIHelpers::NameToIdMap names;
    UIHelpers::PopulateCategoryPopup(&popup, true, &names, true);
    const std::vector<Row> expected = {
        {QStringLiteral("Transfer:Checking 1234"), QVariant(checking)},
        {QStringLiteral("Transfer:savings"), QVariant(savings)},
        {QStringLiteral("Transfer:Visa"), QVariant(visa)},
        {QStringLiteral("Animals"), QVariant(zoo)},
        {QStringLiteral("Auto"), QVariant(autoId)},
    };
    EXPECT_EQ(rowsOf(popup), expected);
    ASSERT_EQ(names.size(), 5);
    // The default of -1 keeps a missing key from passing as an id.
    for (const Row &row : expected)
        EXPECT_EQ(names.value(row.text, -1), row.tag.toInt()) << row.text.toStdString();

    // Without accounts asTransfer changes nothing.
    QComboBox plain;
    UIHelpers::PopulateCategoryPopup(&plain, false, nullptr, true);
    // Just Animals and Auto; the four accounts stay out.
    EXPECT_EQ(plain.count(), 2);
}

TEST_F(PopupsTest, AccountFlagsChooseTheAccounts)
{
    givenAccount(QStringLiteral("Plain"), 0);
    givenAccount(QStringLiteral("Online"), 0, {}, QStringLiteral("user"));
    givenAccount(QStringLiteral("EmptyUser"), 0, {}, QStringLiteral(""), QStringLiteral("https://pay"));
    givenAccount(QStringLiteral("BillPay"), 1, QStringLiteral("9876"), QStringLiteral("user"),
                 QStringLiteral("https://pay"));
    givenAccount(QStringLiteral("Invest"), 6, {}, QStringLiteral("user"));
    givenAccount(QStringLiteral("Closed"), 2, {}, {}, {}, true);
    givenCategory(QStringLiteral("Groceries"));

    struct Case
    {
        const char *name;
        bool asTransfer, onlineOnly, includeInvestments, billPayOnly;
        QStringList texts;
    };
    // Online means a non-empty OfxUser, so EmptyUser drops out as soon as onlineOnly is set, even
    // though it has a bill-pay address. Bill pay needs that address as well, which leaves BillPay
    // alone. Invest appears only where includeInvestments is true, and Closed is listed whenever
    // onlineOnly is off.
    const Case cases[] = {
        {"plain", false, false, false, false,
         {"BillPay 9876", "Closed", "EmptyUser", "Online", "Plain"}},
        {"with investments", false, false, true, false,
         {"BillPay 9876", "Closed", "EmptyUser", "Invest", "Online", "Plain"}},
        {"Direct Connect", false, true, true, false, {"BillPay 9876", "Invest", "Online"}},
        {"bill pay", false, true, false, true, {"BillPay 9876"}},
        {"as transfer", true, true, false, false, {"Transfer:BillPay 9876", "Transfer:Online"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SafePopupMenu popup;
        UIHelpers::PopulateAccountPopup(&popup, nullptr, c.asTransfer, c.onlineOnly, c.includeInvestments,
                                        c.billPayOnly);
        QStringList texts;
        for (const Row &row : rowsOf(popup))
            texts << row.text;
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(PopupsTest, CurrencyRowsReadNameAndCodeSortedByName)
{
    SafePopupMenu popup;
    UIHelpers::PopulateCurrencyPopup(popup);
    ASSERT_EQ(popup.count(), 73);

    RecordSetPtr yen = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, Name FROM Currencies WHERE Code = 'JPY'"));
    ASSERT_FALSE(yen->eof());
    const int row = UIHelpers::GetPopupRowFromTag(popup, QVariant(yen->field(QStringLiteral("ID")).integerValue()));
    ASSERT_GE(row, 0);
    EXPECT_EQ(popup.itemText(row), QStringLiteral("Japanese Yen (JPY)"));

    for (int i = 1; i < popup.count(); ++i) {
        // Compares the part before the code, for example "Japanese Yen" from "Japanese Yen (JPY)",
        // since the order is defined on the name and not on the whole row text.
        const QString before = popup.itemText(i - 1).section(QStringLiteral(" ("), 0, 0);
        const QString after = popup.itemText(i).section(QStringLiteral(" ("), 0, 0);
        EXPECT_LE(before.toUpper(), after.toUpper()) << i;
    }
}

TEST_F(PopupsTest, PayeeNamesAreConvertedAndShownAsTheyAre)
{
    const int smith = db->AddPayeeToDb(QStringLiteral("Smith & Sons"), true);
    // An older importer stored this name as Windows-1252 bytes.
    exec(QStringLiteral("INSERT INTO Payees (Name) VALUES (CAST(? AS BLOB))"), {QByteArray("Caf\xe9 Noir")});
    const int cafe = lastId();
    const int zeta = db->AddPayeeToDb(QStringLiteral("zeta"), true);

    SafePopupMenu popup;
    popup.AddRow(QStringLiteral("Tom & Jerry"));
    UIHelpers::NameToIdMap names;
    UIHelpers::PopulatePayeePopup(&popup, &names);
    const std::vector<Row> expected = {
        {QStringLiteral("Tom & Jerry"), QVariant()},
        {QStringLiteral("Café Noir"), QVariant(cafe)},
        {QStringLiteral("Smith & Sons"), QVariant(smith)},
        {QStringLiteral("zeta"), QVariant(zeta)},
    };
    EXPECT_EQ(rowsOf(popup), expected);
    EXPECT_EQ(names.value(QStringLiteral("Café Noir")), cafe);
    EXPECT_EQ(UIHelpers::GetPopupRowFromText(popup, QStringLiteral("smith & sons")), 2);
    EXPECT_EQ(UIHelpers::GetPopupRowFromText(popup, QStringLiteral("Tom & Jerry")), 0);
}

TEST_F(PopupsTest, EmptyTablesAndMissingFileAddNothing)
{
    // A new file comes with default currencies, so they are removed to get an empty table.
    exec(QStringLiteral("DELETE FROM Currencies"));
    QComboBox popup;
    // The entry put in beforehand shows that the populate functions add to the dictionary and do
    // not clear it.
    UIHelpers::NameToIdMap names{{QStringLiteral("kept"), 7}};
    UIHelpers::PopulateCurrencyPopup(popup);
    UIHelpers::PopulatePayeePopup(&popup, &names);
    UIHelpers::PopulateCategoryPopup(&popup, true, &names, true);
    EXPECT_EQ(popup.count(), 0);
    EXPECT_EQ(names.size(), 1);

    // Clears only the global pointer. The fixture still holds the file, so the account below
    // really is inserted and would show up if the popup were filled from it.
    App::MainDatabase.reset();
    givenAccount(QStringLiteral("Checking"), 0);
    UIHelpers::PopulateAccountPopup(&popup, &names);
    EXPECT_EQ(popup.count(), 0);
}

TEST_F(PopupsTest, DatabaseErrorIsShownAndReachesTheCaller)
{
    exec(QStringLiteral("DROP TABLE Payees"));
    QComboBox popup;
    EXPECT_THROW(UIHelpers::PopulatePayeePopup(&popup, nullptr), DatabaseException);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].message.startsWith(QStringLiteral("Error selecting record(s):")));
    EXPECT_EQ(popup.count(), 0);
}

TEST(PopupLookups, FindRowsByTagAndByText)
{
    QComboBox popup;
    popup.addItem(QStringLiteral("Groceries"), QVariant(5));
    popup.addItem(QStringLiteral("Five"), QVariant(QStringLiteral("5")));
    popup.addItem(QStringLiteral("Again"), QVariant(5));
    popup.addItem(QStringLiteral("Untagged"));

    EXPECT_EQ(UIHelpers::GetPopupRowFromTag(popup, QVariant(5)), 0); // the first of two
    EXPECT_EQ(UIHelpers::GetPopupRowFromTag(popup, QVariant(QStringLiteral("5"))), 1);
    // The integer width does not matter for a match, but the type of value does: the string "5"
    // finds row 1, not row 0.
    EXPECT_EQ(UIHelpers::GetPopupRowFromTag(popup, QVariant(qint64(5))), 0);
    EXPECT_EQ(UIHelpers::GetPopupRowFromTag(popup, QVariant(6)), -1);
    EXPECT_EQ(UIHelpers::GetPopupRowFromText(popup, QStringLiteral("GROCERIES")), 0);
    EXPECT_EQ(UIHelpers::GetPopupRowFromText(popup, QStringLiteral("Grocer")), -1);
    EXPECT_EQ(UIHelpers::GetPopupRowFromText(QComboBox(), QStringLiteral("x")), -1);
    EXPECT_EQ(UIHelpers::GetPopupRowFromTag(QComboBox(), QVariant(5)), -1);
}

TEST(ComboChecks, EnsureComboSelectionBringsTextAndRowInLine)
{
    struct Case
    {
        const char *name;
        int selected;
        QString typed;
        int expectedRow;
        QString expectedText;
    };
    // A match ignores case and surrounding blanks, selects the row and takes over its spelling.
    // Without a match, a selected row is deselected and the text trimmed, while with nothing
    // selected the text keeps its blanks.
    const Case cases[] = {
        {"typed text of a row selects it", -1, QStringLiteral("  groceries\t"), 0, QStringLiteral("Groceries")},
        {"typed over a selection", 0, QStringLiteral(" Pets "), -1, QStringLiteral("Pets")},
        {"unknown text, nothing selected", -1, QStringLiteral("  Pets "), -1, QStringLiteral("  Pets ")},
        {"another row's text", 0, QStringLiteral("auto:fuel "), 1, QStringLiteral("Auto:Fuel")},
        {"the selected row's text, retyped", 1, QStringLiteral(" AUTO:FUEL"), 1, QStringLiteral("Auto:Fuel")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox combo;
        combo.setEditable(true);
        combo.setInsertPolicy(QComboBox::NoInsert);
        combo.addItem(QStringLiteral("Groceries"), QVariant(1));
        combo.addItem(QStringLiteral("Auto:Fuel"), QVariant(2));
        // Needed even for -1, because adding to an empty combo selects its first row. It must come
        // before setEditText, since changing the index overwrites the edit text.
        combo.setCurrentIndex(c.selected);
        combo.setEditText(c.typed);
        UIHelpers::EnsureComboSelection(combo);
        EXPECT_EQ(combo.currentIndex(), c.expectedRow);
        EXPECT_EQ(combo.currentText(), c.expectedText);
    }
}

namespace {

// Plays the category editor: each run takes the next action from the script.
class CategoryEditorScript
{
public:
    enum Action
    {
        Record,
        AddMore,
        Cancel
    };

    // Installs two hooks: the first notes the proposed name and supplies the window, the second
    // acts when that window is run modally. Both capture this, so the script must stay alive while
    // a validation runs.
    CategoryEditorScript(ScriptedInteraction &user, AppDatabase &db, QList<Action> actions)
        : m_actions(std::move(actions))
    {
        UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Category, [this](const UIHelpers::ItemEditorRequest &r) {
            proposedNames << r.args.name;
            return new ButtonResultWindow;
        });
        user.onModal = [this, &db](QWidget *window) {
            auto *editor = qobject_cast<ButtonResultWindow *>(window);
            // An exhausted script counts as Cancel, so an unexpected extra run ends the dialogue
            // instead of repeating it.
            const Action action = m_actions.isEmpty() ? Cancel : m_actions.takeFirst();
            if (action == Cancel)
                return;
            // The run after Add More proposes no name, so one is made from the number of runs: the
            // second run gives "Extra 2".
            const QString name = proposedNames.last().isEmpty()
                                     ? QStringLiteral("Extra %1").arg(proposedNames.size())
                                     : proposedNames.last();
            db.AddCategoryToDB(name, -1, true, false);
            // Must directly follow the insert. After Add More and Cancel it still holds the id of
            // Pets, the row that case expects to be selected.
            App::LastAddedCategoryID = static_cast<int>(db.LastRowId());
            editor->ButtonResult = action == Record ? ButtonResultOk : ButtonResultAddMore;
        };
    }

    QStringList proposedNames;

private:
    QList<Action> m_actions;
};

} // namespace

TEST_F(PopupsTest, ValidateCategoryComboOffersToAddTheTypedCategory)
{
    using S = CategoryEditorScript;
    struct Case
    {
        const char *name;
        int answer; // 0 Yes, 1 No
        QList<S::Action> actions;
        bool result;
        QString selectedText; // empty: nothing selected and the text emptied
        QStringList proposed;
        int added;
    };
    // Cancel yields false only if nothing was added before it. After Add More the first category
    // already exists, so a later Cancel still returns true and selects Pets.
    const Case cases[] = {
        {"No", 1, {}, false, QString(), {}, 0},
        {"Yes, Record", 0, {S::Record}, true, QStringLiteral("Pets"), {QStringLiteral("Pets")}, 1},
        {"Yes, Cancel", 0, {S::Cancel}, false, QString(), {QStringLiteral("Pets")}, 0},
        {"Yes, Add More, Record", 0, {S::AddMore, S::Record}, true, QStringLiteral("Extra 2"),
         {QStringLiteral("Pets"), QString()}, 2},
        {"Yes, Add More, Cancel", 0, {S::AddMore, S::Cancel}, true, QStringLiteral("Pets"),
         {QStringLiteral("Pets"), QString()}, 1},
    };
    givenCategory(QStringLiteral("Groceries"));
    givenAccount(QStringLiteral("Checking"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A Pets row left by the previous case would match the typed text, and the question would
        // not be asked.
        exec(QStringLiteral("DELETE FROM Accounts WHERE Name IN ('Pets', 'Extra 2')"));
        user->questions.clear();
        user->answers.clear();
        user->answers.enqueue(c.answer);
        S script(user.ui, *db, c.actions);

        QComboBox combo;
        combo.setEditable(true);
        UIHelpers::PopulateCategoryPopup(&combo, true, nullptr, true);
        combo.setCurrentIndex(-1);
        combo.setEditText(QStringLiteral(" Pets "));

        EXPECT_EQ(UIHelpers::ValidateCategoryCombo(combo, true), c.result);
        // One question per validation, even when Add More runs the editor twice.
        ASSERT_EQ(user->questions.size(), 1);
        EXPECT_EQ(user->questions[0].text, QStringLiteral("That category does not exist, would you like to add it now?"));
        EXPECT_EQ(user->questions[0].title, QStringLiteral("Add Category?"));
        EXPECT_EQ(script.proposedNames, c.proposed);
        EXPECT_EQ(combo.currentText(), c.selectedText);
        EXPECT_EQ(combo.currentIndex() >= 0, !c.selectedText.isEmpty());
        RecordSetPtr rs = db->SqlSelectFailsafe(
            QStringLiteral("SELECT COUNT(*) AS N FROM Accounts WHERE Name IN ('Pets', 'Extra 2')"));
        EXPECT_EQ(rs->field(QStringLiteral("N")).integerValue(), c.added);
        if (c.result) {
            // Refilled with the accounts but without the transfer prefix.
            EXPECT_GE(UIHelpers::GetPopupRowFromText(combo, QStringLiteral("Checking")), 0);
        }
    }
}

TEST_F(PopupsTest, ValidateCategoryComboAcceptsASelectedRowWithoutAsking)
{
    givenCategory(QStringLiteral("Groceries"));
    QComboBox combo;
    combo.setEditable(true);
    UIHelpers::PopulateCategoryPopup(&combo, true);
    combo.setCurrentIndex(0);
    EXPECT_TRUE(UIHelpers::ValidateCategoryCombo(combo, true));
    // No answer was queued either; a selected row is accepted as it stands.
    EXPECT_TRUE(user->questions.isEmpty());
}
