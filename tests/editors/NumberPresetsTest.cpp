/*
 * Checks the presets that the program keeps as one text, a preset per line, in a single database
 * column. The rules for reading, adding and removing are first tested on plain strings without a
 * database. The dialog and the manager window are then driven against a new data file, whose five
 * seed presets are the basis for the row numbers and counts expected below.
 */
#include "EditorFixture.h"

#include "editors/NumberItemWindows.h"
#include "store/NumberPresets.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class NumberPresetsTest : public EditorTest
{
protected:
    QString stored() { return scalar(QStringLiteral("SELECT NumberItems FROM VantrelCoinquill WHERE ID = 1")).toString(); }
    void givenStored(const QString &text)
    {
        // An UPDATE changes nothing if the row is missing, so this relies on row 1, which a new
        // data file already has.
        exec(QStringLiteral("UPDATE VantrelCoinquill SET NumberItems = ? WHERE ID = 1"), {text});
    }
    // Types the entry into a fresh dialog and presses OK; answers its ButtonResult.
    int add(const QString &entry)
    {
        NumberItemWindow dialog;
        dialog.EnsureOpen();
        dialog.ItemField->setText(entry);
        dialog.OkCancelButtonsContainer1->OkButton()->click();
        return dialog.ButtonResult;
    }
    const QString kDuplicate = QStringLiteral("That item already exists, please enter a different one.");
};

} // namespace

TEST(NumberPresetRules, ReadAddAndRemoveAcceptEveryLineEnding)
{
    using namespace NumberPresets;
    // Reading sorts the presets, whatever their stored order: EFT is stored last but shown before
    // Transfer. A carriage return with a line feed counts as one line end, so "b\r\na\rc\n" gives
    // three presets and no blank one.
    const struct
    {
        const char *stored;
        QStringList shown;
    } reads[] = {
        {"ATM\nDebit\nDeposit\nTransfer\nEFT\n", {"ATM", "Debit", "Deposit", "EFT", "Transfer"}},
        {"b\r\na\rc\n", {"a", "b", "c"}},
        {"", {}},
        // A value written without its final end-of-line keeps its last preset.
        {"Debit\nATM", {"ATM", "Debit"}},
    };
    for (const auto &read : reads)
        EXPECT_EQ(ReadingRule(QString::fromLatin1(read.stored)), read.shown) << read.stored;

    // Adding leaves the existing text as it is, including its kind of line end, and puts the new
    // preset at the end with a line feed.
    EXPECT_EQ(AddingRule(QStringLiteral("A\r\n"), QStringLiteral("B")), QStringLiteral("A\r\nB\n"));
    EXPECT_EQ(AddingRule(QString(), QStringLiteral("B")), QStringLiteral("B\n"));
    // Never glued onto a last preset that lacks its end-of-line.
    EXPECT_EQ(AddingRule(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("A\nB\n"));

    // Removal compares whole lines, so taking out Debit must not cut into Direct Debit. The
    // remaining lines are written back with plain line feeds: "A\rB\r\nC\n" without B becomes
    // "A\nC\n". An item that is not there removes nothing.
    const struct
    {
        const char *stored;
        const char *item;
        const char *result;
    } removals[] = {
        {"Direct Debit\nATM\nDebit\n", "Debit", "Direct Debit\nATM\n"},
        {"Deposit ATM\nATM\n", "ATM", "Deposit ATM\n"},
        {"A\rB\r\nC\n", "B", "A\nC\n"},
        {"A\nB\n", "Z", "A\nB\n"},
        {"Only\n", "Only", ""},
        {"A\nB", "B", "A\n"},
    };
    for (const auto &r : removals)
        EXPECT_EQ(RemovalRule(QString::fromLatin1(r.stored), QString::fromLatin1(r.item)), QString::fromLatin1(r.result))
            << r.stored << " - " << r.item;
}

TEST_F(NumberPresetsTest, NewFileListsTheSeedPresetsSorted)
{
    NumberItemsManagerWindow manager;
    manager.EnsureOpen();
    QStringList rows;
    for (int row = 0; row < manager.ItemList->RowCount(); ++row)
        rows << manager.ItemList->Cell(row, 0);
    EXPECT_EQ(rows, (QStringList{"ATM", "Debit", "Deposit", "EFT", "Transfer"}));
    // The manager reuses the OK and Cancel buttons as Add and Delete, which is why the tests below
    // click CancelButton to delete.
    EXPECT_EQ(manager.OkCancelButtonsContainer1->OkButton()->text(), QStringLiteral("&Add"));
    EXPECT_EQ(manager.OkCancelButtonsContainer1->CancelButton()->text(), QStringLiteral("&Delete"));
}

TEST_F(NumberPresetsTest, DialogRefusesDuplicatesRegardlessOfCaseAndBlanks)
{
    // The entry is trimmed and compared without regard to case. One made of blanks alone is turned
    // down with the same message as a duplicate.
    for (const QString &entry : {QStringLiteral(" atm"), QStringLiteral("EFT "), QStringLiteral("   ")}) {
        user->messages.clear();
        EXPECT_EQ(add(entry), ButtonResultCancel) << entry.toStdString();
        EXPECT_EQ(messageTexts(), QStringList{kDuplicate}) << entry.toStdString();
    }
    EXPECT_EQ(stored(), QStringLiteral("ATM\nDebit\nDeposit\nTransfer\nEFT\n"));
}

TEST_F(NumberPresetsTest, DialogAppendsTheTrimmedEntryWithoutGluingNames)
{
    EXPECT_EQ(add(QStringLiteral("  Cheque  ")), ButtonResultOk);
    EXPECT_EQ(stored(), QStringLiteral("ATM\nDebit\nDeposit\nTransfer\nEFT\nCheque\n"));

    // The stored text has no final line end here, so the dialog must add one before POS, or the
    // two names would become ATMPOS.
    givenStored(QStringLiteral("ATM"));
    EXPECT_EQ(add(QStringLiteral("POS")), ButtonResultOk);
    EXPECT_EQ(stored(), QStringLiteral("ATM\nPOS\n"));
    EXPECT_EQ(db->GetNumberItems(), (QStringList{"ATM", "POS"}));
}

TEST_F(NumberPresetsTest, ManagerDeletesTheSelectedPresetAfterAsking)
{
    NumberItemsManagerWindow manager;
    manager.EnsureOpen();
    manager.OkCancelButtonsContainer1->CancelButton()->click();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("You must select an item from the list to delete.")});

    manager.ItemList->SetListIndex(1); // Debit
    answer({1});
    manager.OkCancelButtonsContainer1->CancelButton()->click();
    EXPECT_EQ(questionTexts(), QStringList{QStringLiteral("Are you sure you want to delete the selected item(s)?")});
    EXPECT_EQ(manager.ItemList->RowCount(), 5);

    answer({0});
    // The row is still selected after the declined deletion, so the second click needs no new
    // selection.
    manager.OkCancelButtonsContainer1->CancelButton()->click();
    EXPECT_EQ(stored(), QStringLiteral("ATM\nDeposit\nTransfer\nEFT\n"));
    EXPECT_EQ(manager.ItemList->RowCount(), 4);
}

TEST_F(NumberPresetsTest, ManagerAddOpensTheDialogAsASheetAndRefills)
{
    user->onModal = [](QWidget *w) {
        auto *dialog = qobject_cast<NumberItemWindow *>(w);
        ASSERT_TRUE(dialog);
        dialog->ItemField->setText(QStringLiteral("POS"));
        dialog->OkCancelButtonsContainer1->OkButton()->click();
    };
    NumberItemsManagerWindow manager;
    manager.EnsureOpen();
    manager.OkCancelButtonsContainer1->OkButton()->click();
    EXPECT_EQ(manager.ItemList->RowCount(), 6);
    // The list is refilled in sorted order: ATM, Debit, Deposit, EFT, POS, Transfer, which puts
    // the new preset at index 4.
    EXPECT_EQ(manager.ItemList->Cell(4, 0), QStringLiteral("POS"));
}
