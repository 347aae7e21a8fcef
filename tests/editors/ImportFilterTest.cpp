/*
 * Checks how import rules, which tie a search text to a payee and to a category or account, are
 * entered, listed, edited, deleted and learned from earlier transactions. A test seeds rows, fills
 * in the real windows and clicks their buttons, then compares the stored rules through rules().
 * Messages, questions and errors are collected by the scripted user, so an answer has to be queued
 * before the click that leads to its question. The training is run both directly and through its
 * window.
 */
#include "EditorFixture.h"

#include "editors/ImportFilterList.h"
#include "editors/ImportFilterTrainerWindow.h"
#include "editors/ImportFilterWindow.h"
#include "editors/ItemEditorRegistration.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class ImportFilterTest : public EditorTest
{
protected:
    // The base SetUp comes first because the seeding here writes through db, which it creates. The
    // ids are kept in food, fuel and checking, so expected rules can be built without fixed
    // numbers.
    void SetUp() override
    {
        EditorTest::SetUp();
        RecordEditors::RegisterItemEditors();
        food = givenCategory(QStringLiteral("Food"));
        fuel = givenCategory(QStringLiteral("Fuel"));
        checking = givenAccount(QStringLiteral("Checking"));
    }
    int givenPayee(const QString &name)
    {
        exec(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"), {name});
        return static_cast<int>(db->LastRowId());
    }
    // Stores the ids as given, without looking them up, so a test can also create a rule whose
    // category or payee does not exist.
    int givenRule(const QString &text, int categoryId, int payeeId)
    {
        exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES (?, ?, ?)"),
             {text, categoryId, payeeId});
        return static_cast<int>(db->LastRowId());
    }
    // Takes QVariant rather than int so that an empty QVariant() can stand for a transaction
    // without a payee or a category.
    void givenTransaction(const QVariant &payeeId, const QVariant &categoryId)
    {
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, PayeeID, CategoryID) VALUES (?, ?, ?)"),
             {checking, payeeId, categoryId});
    }
    // An id of -1 starts a new rule; the id of a stored rule opens it with its values filled in.
    std::unique_ptr<ImportFilterWindow> open(int id)
    {
        auto window = std::make_unique<ImportFilterWindow>(id);
        window->EnsureOpen();
        return window;
    }
    static void ok(ImportFilterWindow &w) { w.OkCancelButtonsContainer1->OkButton()->click(); }
    // Rules as "text|categoryId|payeeId", in id order.
    QStringList rules()
    {
        // The id order makes the result comparable as a whole list: seeded rules come first and
        // rules added later follow. A rule with text ACME, category 0 and payee 999 reads
        // "ACME|0|999".
        QStringList out;
        RecordSetPtr rs = db->SqlSelectFailsafe(
            QStringLiteral("SELECT SearchText, CategoryID, PayeeID FROM ImportFilters ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("%1|%2|%3")
                       .arg(rs->fieldAt(0).stringValue())
                       .arg(rs->fieldAt(1).integerValue())
                       .arg(rs->fieldAt(2).integerValue());
        return out;
    }
    int food = 0, fuel = 0, checking = 0;
};

} // namespace

TEST_F(ImportFilterTest, EditorRefusesMissingFieldsInOrder)
{
    // Each row leaves one field empty or blank and fills the other two, so the single message
    // expected must name that field. Spaces alone count as missing, as the first two rows show.
    const struct
    {
        const char *search, *category, *payee, *message;
    } cases[] = {
        {"  ", "Food", "Acme", "Please enter the search text."},
        {"ACME", " ", "Acme", "Please enter a category."},
        {"ACME", "Food", "", "Please enter a payee."},
    };
    for (const auto &c : cases) {
        // The scripted user outlives the loop pass, so the message of the previous case has to go
        // before the next exact comparison.
        user->messages.clear();
        auto w = open(-1);
        w->SearchTextField->setText(QString::fromLatin1(c.search));
        w->CategoryCombo->setEditText(QString::fromLatin1(c.category));
        w->PayeeCombo->setEditText(QString::fromLatin1(c.payee));
        ok(*w);
        EXPECT_EQ(messageTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
    }
    // Checked once after the loop: none of the three refusals may have written a rule.
    EXPECT_TRUE(rules().isEmpty());
}

TEST_F(ImportFilterTest, NewPayeeAndRuleAreStoredTogether)
{
    auto w = open(-1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import Filter"));
    // The blanks around the search text are trimmed before storing, and "food" finds the category
    // Food in spite of its case, so the stored rule reads "ACME" with the id of food.
    w->SearchTextField->setText(QStringLiteral("  ACME "));
    w->CategoryCombo->setEditText(QStringLiteral("food"));
    w->PayeeCombo->setEditText(QStringLiteral("Acme Hardware"));
    ok(*w);
    ASSERT_EQ(w->ButtonResult, ButtonResultOk);
    const int payee = db->GetPayeeID(QStringLiteral("Acme Hardware"));
    // An unknown name gives -1 here, so a positive id proves that saving the rule also created the
    // payee.
    ASSERT_GT(payee, 0);
    EXPECT_EQ(rules(), QStringList{QStringLiteral("ACME|%1|%2").arg(food).arg(payee)});
    // The rule is the last row written, so the opener finds it by the last id.
    EXPECT_EQ(db->LastRowId(), scalar(QStringLiteral("SELECT MAX(ID) FROM ImportFilters")).toLongLong());
}

TEST_F(ImportFilterTest, FailedRuleLeavesNoNewPayeeBehind)
{
    // The trigger refuses the rule but not the payee. A payee inserted during the same save
    // therefore has to be undone when the rule fails, which the lookup result of -1 below
    // confirms.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ImportFilters BEGIN SELECT RAISE(ABORT, 'no'); END"));
    auto w = open(-1);
    w->SearchTextField->setText(QStringLiteral("ACME"));
    w->CategoryCombo->setEditText(QStringLiteral("Food"));
    w->PayeeCombo->setEditText(QStringLiteral("Acme Hardware"));
    ok(*w);
    EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(db->GetPayeeID(QStringLiteral("Acme Hardware")), -1);
    EXPECT_TRUE(rules().isEmpty());
}

TEST_F(ImportFilterTest, ExistingRuleOpensWithItsValuesAndUpdates)
{
    const int acme = givenPayee(QStringLiteral("Acme"));
    const int rule = givenRule(QStringLiteral("ACME"), food, acme);
    EXPECT_EQ(UIHelpers::ItemIdNumber(QStringLiteral("7")), 7);
    auto w = open(rule);
    EXPECT_EQ(w->SearchTextField->text(), QStringLiteral("ACME"));
    EXPECT_EQ(w->CategoryCombo->currentText(), QStringLiteral("Food"));
    EXPECT_EQ(w->PayeeCombo->currentText(), QStringLiteral("Acme"));
    // A transfer rule: the category box offers accounts too.
    w->CategoryCombo->setEditText(QStringLiteral("Checking"));
    ok(*w);
    // The CategoryID column takes the account's id for a transfer rule. The list holds one entry,
    // which shows that the stored rule was changed and no second one added.
    EXPECT_EQ(rules(), QStringList{QStringLiteral("ACME|%1|%2").arg(checking).arg(acme)});
}

TEST_F(ImportFilterTest, UnknownCategoryDeclinedEmptiesTheBox)
{
    auto w = open(-1);
    w->SearchTextField->setText(QStringLiteral("ACME"));
    w->CategoryCombo->setEditText(QStringLiteral("Hobbies"));
    w->PayeeCombo->setEditText(QStringLiteral("Acme"));
    // Answers No to the offer to create the category. The save then stops before writing anything:
    // the payee Acme, which is new as well, must not be stored either.
    answer({1});
    ok(*w);
    EXPECT_EQ(questionTexts(),
              QStringList{QStringLiteral("That category does not exist, would you like to add it now?")});
    EXPECT_EQ(w->CategoryCombo->currentText(), QString());
    EXPECT_TRUE(rules().isEmpty());
    EXPECT_EQ(db->GetPayeeID(QStringLiteral("Acme")), -1);
}

TEST_F(ImportFilterTest, ListShowsRulesWithTheirTagsAndDeletesOne)
{
    // The tags in the name check that the cell gives back the stored text unchanged.
    const int acme = givenPayee(QStringLiteral("<b>Acme</b>"));
    const int first = givenRule(QStringLiteral("ZED"), food, acme);
    givenRule(QStringLiteral("ACME"), 0, 999); // category and payee gone
    ImportFilterList list;
    list.Populate();
    ThemedListBox *rows = list.FilterList;
    ASSERT_EQ(rows->RowCount(), 2);
    EXPECT_EQ(rows->Cell(0, 0), QStringLiteral("ZED")); // storage order, not sorted
    EXPECT_EQ(rows->Cell(0, 1), QStringLiteral("Food"));
    EXPECT_EQ(rows->Cell(0, 2), QStringLiteral("<b>Acme</b>"));
    EXPECT_EQ(rows->CellTag(0, 0).toInt(), first);
    EXPECT_EQ(rows->CellTag(0, 1).toInt(), food);
    EXPECT_EQ(rows->CellTag(0, 2).toInt(), acme);
    EXPECT_EQ(rows->Cell(1, 1), QString());
    EXPECT_EQ(rows->Cell(1, 2), QString());
    // The tag keeps the stored id 999 even though no payee has it and the cell is blank, so the
    // row still carries what the rule holds.
    EXPECT_EQ(rows->CellTag(1, 2).toInt(), 999);

    // In this list the bar's Cancel button deletes and its Add More button edits. With no row
    // selected, either one gives a message instead of acting.
    list.RecordButtonsContainer1->CancelButton()->click();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("You must select an item from the list to delete.")});
    list.RecordButtonsContainer1->AddMoreButton()->click();
    // The earlier message is still in the list, so only the last one is compared.
    EXPECT_EQ(messageTexts().last(), QStringLiteral("Please select the item you want to edit from the list."));

    // Answering No must keep both the selection and the rule, which lets the second click act on
    // the same row without selecting it again. Answering Yes then removes ZED from the table and
    // from the list.
    rows->SetListIndex(0);
    answer({1});
    list.RecordButtonsContainer1->CancelButton()->click();
    EXPECT_EQ(rows->ListIndex(), 0);
    EXPECT_EQ(rules().size(), 2);
    answer({0});
    list.RecordButtonsContainer1->CancelButton()->click();
    EXPECT_EQ(rules(), QStringList{QStringLiteral("ACME|0|999")});
    EXPECT_EQ(rows->RowCount(), 1);
}

TEST_F(ImportFilterTest, ListEditPassesTheRowsValuesToTheEditor)
{
    const int acme = givenPayee(QStringLiteral("Acme"));
    givenRule(QStringLiteral("ACME"), food, acme);
    ImportFilterList list;
    list.Populate();
    list.FilterList->SetListIndex(0);
    // Plays the user inside the editor that the Edit click opens, so it has to be set before that
    // click. The editor must already hold the row's values when this runs.
    user->onModal = [&](QWidget *w) {
        auto *editor = qobject_cast<ImportFilterWindow *>(w);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->SearchTextField->text(), QStringLiteral("ACME"));
        EXPECT_EQ(editor->PayeeCombo->currentText(), QStringLiteral("Acme"));
        editor->SearchTextField->setText(QStringLiteral("ACME CORP"));
        editor->OkCancelButtonsContainer1->OkButton()->click();
    };
    list.RecordButtonsContainer1->AddMoreButton()->click();
    // The changed text shows in the list without another Populate call from the test, so the list
    // refreshes itself after the edit.
    EXPECT_EQ(list.FilterList->Cell(0, 0), QStringLiteral("ACME CORP"));
}

TEST_F(ImportFilterTest, TrainerWritesOneRulePerNewPayeeName)
{
    const int acme = givenPayee(QStringLiteral("Acme"));
    const int acmeTwin = givenPayee(QStringLiteral("ACME")); // same name in other case
    const int shop = givenPayee(QStringLiteral("Corner Shop"));
    const int known = givenPayee(QStringLiteral("Known"));
    const int club = givenPayee(QStringLiteral("Ünion Club"));
    const int clubTwin = givenPayee(QStringLiteral("ünion club"));
    // A payee counts as covered when a rule's text equals its whole name, whatever the case: KNOWN
    // covers Known. Corn is only part of Corner Shop, so that payee still gets a rule of its own.
    givenRule(QStringLiteral("KNOWN"), food, known);
    givenRule(QStringLiteral("Corn"), food, shop); // only part of a name: does not count
    // The first usable category in the order of these rows wins. For Acme the missing category and
    // -3 are passed over, food is taken, and the later fuel changes nothing.
    givenTransaction(acme, QVariant());        // split: no category
    givenTransaction(acme, -3);                // not a real category
    givenTransaction(acme, food);
    givenTransaction(acme, fuel);              // a later category does not win
    givenTransaction(acmeTwin, fuel);          // nor a second payee of the same name
    givenTransaction(shop, checking);          // transfer
    givenTransaction(known, fuel);
    givenTransaction(QVariant(), food);        // no payee
    // SQLite's own case-insensitive comparison folds ASCII letters only, so this pair checks that
    // Ünion Club and ünion club are still taken as one name.
    givenTransaction(club, food);
    givenTransaction(clubTwin, fuel);

    // The three new rules are for Acme, Corner Shop and Ünion Club. They follow the two seeded
    // ones, and each uses the name and id of the first payee with that spelling-insensitive name.
    EXPECT_EQ(ImportFilterTraining::Train(*db), 3);
    EXPECT_EQ(rules(), (QStringList{QStringLiteral("KNOWN|%1|%2").arg(food).arg(known),
                                    QStringLiteral("Corn|%1|%2").arg(food).arg(shop),
                                    QStringLiteral("Acme|%1|%2").arg(food).arg(acme),
                                    QStringLiteral("Corner Shop|%1|%2").arg(checking).arg(shop),
                                    QStringLiteral("Ünion Club|%1|%2").arg(food).arg(club)}));
    // A second run finds a rule for every payee name it would train, so it adds nothing.
    EXPECT_EQ(ImportFilterTraining::Train(*db), 0);
}

TEST_F(ImportFilterTest, TrainerErrorLeavesTheRulesAsTheyWere)
{
    givenTransaction(givenPayee(QStringLiteral("One")), food);
    givenTransaction(givenPayee(QStringLiteral("Two")), food);
    // Refuses the rule for Two and lets the one for One through, so a rule already written in this
    // run has to be rolled back for the table to end up empty.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ImportFilters WHEN NEW.SearchText = 'Two' "
                        "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ImportFilterTrainerWindow trainer;
    trainer.EnsureOpen();
    trainer.StartButton->click();
    EXPECT_EQ(user->errors.size(), 1);
    // The completion message must not follow a failed run; the single error is the whole report.
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_TRUE(rules().isEmpty());
}

TEST_F(ImportFilterTest, TrainerStartReportsCompletion)
{
    givenTransaction(givenPayee(QStringLiteral("One")), food);
    ImportFilterTrainerWindow trainer;
    trainer.EnsureOpen();
    EXPECT_TRUE(trainer.Label2->isHidden());
    trainer.StartButton->click();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("The import filter training process has completed.")});
    EXPECT_EQ(rules().size(), 1);
}

TEST_F(ImportFilterTest, EditorWorksFromTheKeyboard)
{
    const int acme = givenPayee(QStringLiteral("Acme"));
    auto w = open(-1);
    w->show();
    // Focus belongs to the active window, so without activation there would be no focus widget to
    // send keys to.
    TestWindows::activate(w.get());
    QApplication::processEvents();
    // A fatal check, because the keys that follow go to whichever widget has the focus and would
    // otherwise land in the wrong place.
    ASSERT_EQ(QApplication::focusWidget(), w->SearchTextField);
    QTest::keyClicks(w->SearchTextField, QStringLiteral("POS ACME"));
    // Keys are sent to the current focus widget rather than to a named box, so the Tab order from
    // search text to category to payee is tested along the way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Fuel"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Leaving the box with Tab must have matched the typed text to an entry of the list, not
    // merely kept it as free text.
    EXPECT_EQ(w->CategoryCombo->currentIndex() >= 0, true);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("acme"));
    // Return in the payee box has to act as OK. The typed "acme" resolves to the stored payee
    // Acme, so the rule carries that id and not one of a new payee.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    EXPECT_EQ(rules(), QStringList{QStringLiteral("POS ACME|%1|%2").arg(fuel).arg(acme)});
}
