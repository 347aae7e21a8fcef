/*
 * Drives the register's inline transaction form through its own widgets and checks where it lies,
 * where the keyboard goes and what reaches the database. Each test fills the register window from
 * SetUp with placeholder rows. It then builds the form directly, to look at geometry and first
 * focus, or opens it with UIHelpers::OpenItemWindow, whose modal run hands the window to the
 * user->onModal hook. That hook must be set before the call, because it plays the clicks and keys
 * while the call is still running. Results are read from the returned button, from what user
 * noted, and from SQL on the tables.
 */
#include "EntryFixture.h"

#include "core/App.h"
#include "entry/AmountField.h"
#include "entry/SplitsWindow.h"
#include "entry/TransactionContainer.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// A register window: ten columns in the order Date, Number, Payee, Category,
// Memo, Debit, Credit, Cleared, Balance, Cleared balance, 20-pixel rows.
class RegisterInlineTest : public EntryTest
{
protected:
    // The column indexes are set before the window is built, so the widths passed to
    // givenRegisterWindow and the preferences describe the same order.
    void SetUp() override
    {
        EntryTest::SetUp();
        Preferences::mDateColumnIndex = 1;
        Preferences::mNumberColumnIndex = 2;
        Preferences::mPayeeColumnIndex = 3;
        Preferences::mCategoryColumnIndex = 4;
        Preferences::mMemoColumnIndex = 5;
        // One index stands for two columns, Debit and Credit, so nine indexes cover ten columns.
        // Every index after this one is one less than the column's position: Cleared has index 7
        // but is the eighth column.
        Preferences::mAmountColumnIndex = 6;
        Preferences::mClearedColumnIndex = 7;
        Preferences::mBalanceColumnIndex = 8;
        Preferences::mClearedBalanceColumnIndex = 9;

        mainWindow = givenRegisterWindow({90, 60, 150, 150, 120, 80, 80, 20, 90, 90}, list);
    }

    // The preferences are static and outlive the test, so the default order is put back here;
    // otherwise the next test in the process would start with this fixture's order.
    void TearDown() override
    {
        // The window goes first, while everything the base fixture set up still exists. The list
        // pointer must not be used after this.
        mainWindow.reset();
        Preferences::mDateColumnIndex = 1;
        Preferences::mNumberColumnIndex = 2;
        Preferences::mPayeeColumnIndex = 3;
        Preferences::mAmountColumnIndex = 4;
        Preferences::mCategoryColumnIndex = 5;
        Preferences::mMemoColumnIndex = 6;
        Preferences::mBalanceColumnIndex = 7;
        Preferences::mClearedColumnIndex = 8;
        Preferences::mClearedBalanceColumnIndex = 9;
        EntryTest::TearDown();
    }

    // The rows carry only their number as text and stand for no stored transaction. They give the
    // form something to lie over and, in larger counts, give the list a scroll range.
    void givenRows(int count)
    {
        for (int i = 0; i < count; ++i)
            list->AddRow({QString::number(i)});
        // Lets the list lay out the new rows, so that positions and scroll ranges read afterwards
        // are current.
        QApplication::processEvents();
    }

    // Builds the form without the modal run, for tests that look at geometry and first focus. The
    // caller owns the editor, and its end removes the form from the list. Row and column count
    // from 0, and column -1 means that no column was clicked.
    std::unique_ptr<InlineTransactionWindow> inlineEditor(const QString &itemId, int row, int column = -1,
                                                          bool cleared = false)
    {
        return std::make_unique<InlineTransactionWindow>(itemId, -1, App::CurrentAccountID, cleared, list,
                                                         mainWindow.get(), row, true, column);
    }

    // The inline form handed to the modal run, shown over the active window
    // with its first focus given; null when the window is no inline form.
    TransactionContainer *shownWithFirstFocus(QWidget *window)
    {
        auto *editor = qobject_cast<InlineTransactionWindow *>(window);
        if (!editor)
            return nullptr;
        editor->show();
        // The register window has to be the active one before a field is focused, because Qt sends
        // focus events only to widgets of the active window.
        TestWindows::activate(mainWindow.get());
        // The timer's action is called directly rather than waited for, so the first focus is in
        // place when the keys start.
        editor->Form()->InitialFocusTimer_Action();
        return editor->Form();
    }

    // The register's own column order: Date, Number, Payee, Debit, Credit,
    // Category, Memo, Balance, Cleared, Cleared balance.
    static void useDefaultColumns()
    {
        // Call this before opening a form. The window from SetUp already exists by then and keeps
        // its column widths; what changes is the order in which the form arranges and walks its
        // fields: after Payee comes Debit, and Category is followed by Memo.
        Preferences::mDateColumnIndex = 1;
        Preferences::mNumberColumnIndex = 2;
        Preferences::mPayeeColumnIndex = 3;
        Preferences::mAmountColumnIndex = 4;
        Preferences::mCategoryColumnIndex = 5;
        Preferences::mMemoColumnIndex = 6;
        Preferences::mBalanceColumnIndex = 7;
        Preferences::mClearedColumnIndex = 8;
        Preferences::mClearedBalanceColumnIndex = 9;
    }

    // Opens a new transaction inline and plays the user's keys in it; windows
    // that open over the form on the way are noted by class name.
    int typeNewTransaction(const std::function<void(TransactionContainer *form)> &keys)
    {
        // Returns what OpenItemWindow returned, so ButtonResultOk means that the form recorded. A
        // failing ASSERT inside keys leaves only that lambda and not the test, so callers check
        // the outcome again afterwards.
        UIHelpers::OpenItemArgs args;
        args.accountId = checking;
        args.list = list;
        args.parentWindow = mainWindow.get();
        // The hook runs for each window that opens modally, so a split editor opened by a stray
        // key ends up in windowsOverTheForm instead of receiving the keys meant for the form.
        user->onModal = [this, keys](QWidget *window) {
            if (TransactionContainer *form = shownWithFirstFocus(window))
                keys(form);
            else
                windowsOverTheForm << QString::fromLatin1(window->metaObject()->className());
        };
        return UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args);
    }
    // Asks the window, not the application, so the answer does not depend on which window the
    // desktop has active. The form is a descendant of the list's viewport, so its fields are found
    // this way too.
    QWidget *focused() const { return mainWindow->focusWidget(); }
    void tab(int times = 1)
    {
        // The focused widget is looked up anew for each press, so every Tab goes to the field that
        // the previous one reached.
        for (int i = 0; i < times; ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        // Runs whatever the fields posted when they lost the keyboard, so the focus read next is
        // the settled one.
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> mainWindow;
    // Filled in by givenRegisterWindow and part of mainWindow, which destroys it.
    ThemedListBox *list = nullptr;
    QStringList windowsOverTheForm;
};

} // namespace

TEST_F(RegisterInlineTest, TheFormLiesOverItsRowWithEachFieldOverItsColumn)
{
    givenRows(40);
    list->SetScrollPosition(3);
    QApplication::processEvents();
    // Makes sure that the list really scrolled; the expected top edge below depends on it.
    ASSERT_EQ(list->ScrollPosition(), 3);
    auto editor = inlineEditor(UIHelpers::NewItemId, 5);
    TransactionContainer *form = editor->Form();
    EXPECT_EQ(editor->parentWidget(), list->viewport());
    // Row 5 with the list scrolled by 3 is the third row on screen, so the form starts at 2 * 20 -
    // 1 = 39, one pixel above the row. It is four rows high less one pixel, 79 in all.
    EXPECT_EQ(editor->geometry(), QRect(0, 2 * 20 - 1, list->viewport()->width(), 4 * 20 - 1));
    EXPECT_EQ(form->size(), editor->size());

    struct Placed
    {
        QWidget *control;
        int left;
        int width;
        int tab;
    };
    // A field starts 2 pixels inside its column and is 2 pixels narrower. Payee follows 90 + 60 =
    // 150 pixels of columns, so it starts at 152 and is 150 - 2 = 148 wide. The cleared box is the
    // exception: its column starts at 730, and the box stands at 735 with a width of 16.
    for (const Placed &p : {Placed{form->TransactionDate(), 2, 88, 0}, Placed{form->NumberField(), 92, 58, 1},
                            Placed{form->PayeeCombo(), 152, 148, 2}, Placed{form->CategoryCombo(), 302, 148, 3},
                            Placed{form->MemoField(), 452, 118, 4}, Placed{form->DebitField(), 572, 78, 5},
                            Placed{form->CreditField(), 652, 78, 6}, Placed{form->ClearedBox(), 735, 16, 7},
                            Placed{form->BalanceLabel(), 752, 88, 8}, Placed{form->ClrBalanceLabel(), 842, 88, 9}}) {
        SCOPED_TRACE(p.tab);
        EXPECT_EQ(p.control->x(), p.left);
        EXPECT_EQ(p.control->width(), p.width);
        EXPECT_EQ(p.control->y(), 4);
        EXPECT_EQ(form->TabIndex(p.control), p.tab);
    }
    // The reconciled mark takes the place of the cleared box, so both start at the same x.
    EXPECT_EQ(form->ReconciledLabel()->geometry().left(), 735);
    EXPECT_EQ(form->ReconciledLabel()->width(), 18);
    // The Split button shares tab index 4 with the memo field. The keyboard test further down
    // shows how the tie is settled: the memo comes first.
    EXPECT_EQ(form->TSplitButton()->pos(), QPoint(400, 30));
    EXPECT_EQ(form->TabIndex(form->TSplitButton()), 4);
    // The rate field lies on the second line and spans Debit and Credit: from 572 to 730, which is
    // 78 + 2 + 78 = 158 pixels.
    EXPECT_EQ(form->RateField()->geometry(), QRect(572, 30, 158, 22));
    EXPECT_EQ(form->AccountPopup()->geometry(), QRect(152, 30, 148, 22));
    // The controls of the second line are numbered after the ten column fields, which use 0 to 9.
    EXPECT_EQ(form->TabIndex(form->AccountPopup()), 10);
    EXPECT_EQ(form->TabIndex(form->RateField()), 11);
    EXPECT_EQ(form->TabIndex(form->RecordButtonsContainer1()), 13);
    EXPECT_EQ(form->AccountLabel()->text(), QStringLiteral("Source Account"));
    EXPECT_TRUE(form->DateLabel()->isHidden());
    EXPECT_EQ(form->HelpButton()->x(), 4);
    EXPECT_TRUE(form->BalanceLabel()->text().isEmpty());
    // Narrow record buttons, right-aligned in their bar.
    editor->show();
    // The button bar gets its final layout only once the window is shown and events have run, so
    // the button positions are read after this.
    QApplication::processEvents();
    const QPushButton *recordButton = form->RecordButtonsContainer1()->RecordButton();
    EXPECT_EQ(recordButton->width(), 73);
    EXPECT_GT(form->RecordButtonsContainer1()->AddMoreButton()->x(), 100);
}

TEST_F(RegisterInlineTest, TheFormFollowsScrollingAndStaysInsideTheList)
{
    givenRows(40);
    const int viewportHeight = list->viewport()->height();

    auto first = inlineEditor(QStringLiteral("1"), 0);
    // By the usual rule row 0 would start at -1, outside the list. The top moves to 1 while the
    // bottom edge stays at 78, so the height is 77 instead of 79.
    EXPECT_EQ(first->geometry(), QRect(0, 1, list->viewport()->width(), 4 * 20 - 3));
    first.reset();

    auto editor = inlineEditor(QStringLiteral("1"), 5);
    QApplication::processEvents();
    // Places the form once more after events have run, so that the rectangle kept for the later
    // comparison is the settled one.
    editor->SizeInlineWindow();
    const QRect placed = editor->geometry();
    // Scrolled out of view: one pixel; scrolled back: placed again.
    list->SetScrollPosition(20);
    QApplication::processEvents();
    EXPECT_EQ(editor->size(), QSize(1, 1));
    // A second scroll while the form is already collapsed must not bring it back: row 5 is still
    // above the visible part.
    list->SetScrollPosition(25);
    QApplication::processEvents();
    EXPECT_EQ(editor->size(), QSize(1, 1));
    list->SetScrollPosition(0);
    QApplication::processEvents();
    EXPECT_EQ(editor->geometry(), placed);

    // The last visible row: the form rises so that it ends at the list's bottom.
    const int rows = list->RowsOnScreen();
    // RowsOnScreen - 1 is the last row in view while the list stands at the top. A form of four
    // rows starting there would reach past the viewport, so it has to move up and keep its full
    // height.
    auto low = std::make_unique<InlineTransactionWindow>(QStringLiteral("1"), -1, checking, false, list,
                                                         mainWindow.get(), rows - 1, true, -1);
    EXPECT_EQ(low->geometry().bottom() + 1, viewportHeight);
    EXPECT_EQ(low->height(), 4 * 20 - 1);
}

TEST_F(RegisterInlineTest, FirstFocusGoesToTheFieldOfTheClickedColumn)
{
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    const int id = givenTransaction(checking, food, 4.0, {}, grocer);
    // An empty category and two split lines make this a split transaction; the last block below
    // depends on that.
    const int split = givenTransaction(checking, {}, 4.0, {}, grocer);
    givenSplit(split, food, 2.0, {});
    givenSplit(split, rent, 2.0, {});
    givenRows(3);

    // Opens the form on row 1 as if the given column had been clicked, and returns the editor
    // together with the focused widget. The editor must be returned too: the widget belongs to it
    // and would be gone before the caller could compare it.
    const auto focusAfterOpening = [this](const QString &itemId, int column) {
        auto editor = inlineEditor(itemId, 1, column);
        editor->show();
        TestWindows::activate(mainWindow.get());
        editor->Form()->InitialFocusTimer_Action();
        QWidget *focused = mainWindow->focusWidget();
        return std::make_pair(std::move(editor), focused);
    };

    {
        // Columns count from 0 here, so 2 is Payee and 3 is Category. The Balance column, 8,
        // offers nothing to edit, and like -1 it falls back to the date.
        auto [editor, focused] = focusAfterOpening(QString::number(id), 2);
        EXPECT_EQ(focused, editor->Form()->PayeeCombo());
        // The whole name is selected on opening, so the first key typed replaces it.
        EXPECT_EQ(editor->Form()->PayeeCombo()->lineEdit()->selectedText(), QStringLiteral("Grocer"));
        EXPECT_FALSE(editor->Form()->InitialFocusTimer()->isActive());
    }
    {
        auto [editor, focused] = focusAfterOpening(QString::number(id), 8); // the balance column
        EXPECT_EQ(focused, editor->Form()->TransactionDate()->Date_Control1());
    }
    {
        auto [editor, focused] = focusAfterOpening(QString::number(id), -1);
        EXPECT_EQ(focused, editor->Form()->TransactionDate()->Date_Control1());
    }
    {
        // The hook is set before the form opens, because the split editor appears during the first
        // focus, and it closes that window at once.
        user->onModal = [](QWidget *window) { window->close(); };
        auto [editor, focused] = focusAfterOpening(QString::number(split), 3);
        // The category of a split transaction opens the split editor at once.
        EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("SplitsWindow")});
    }
}

TEST_F(RegisterInlineTest, InlineEditingMarksTheClearedStatusOfTheSideTheRegisterShows)
{
    const int savings = givenAccount(QStringLiteral("Savings"));
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    // Stored in Savings, a transfer to Checking; the register shows Checking.
    const int transfer = givenTransaction(savings, checking, 10.0, {}, grocer);
    const int splitParent = givenTransaction(checking, {}, 10.0, {}, grocer);
    const int line = givenSplit(splitParent, food, 4.0, {});
    givenSplit(splitParent, rent, 6.0, {});
    givenRows(3);

    UIHelpers::OpenItemArgs args;
    // This is the account the transaction is stored under, not the one the register shows.
    args.accountId = savings;
    args.cleared = false;
    args.list = list;
    args.row = 1;
    args.parentWindow = mainWindow.get();
    // Runs while the first OpenItemWindow call is still waiting, which is why a second call can be
    // tried from inside it. The refusal is a beep and ButtonResultCancel, and the open form stays
    // usable: the tick and the record button still work afterwards.
    user->onModal = [this](QWidget *window) {
        auto *editor = qobject_cast<InlineTransactionWindow *>(window);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(UIHelpers::CheckInlineWindows(mainWindow.get()));
        // A second editor is refused while this one is open.
        EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, {}), ButtonResultCancel);
        EXPECT_EQ(user->beeps, 1);
        EXPECT_FALSE(editor->Form()->AccountPopup()->isHidden());
        editor->Form()->ClearedBox()->setChecked(true);
        editor->Form()->RecordButtonsContainer1()->RecordButton()->click();
    };
    EXPECT_EQ(UIHelpers::OpenItemWindow(QString::number(transfer), ItemKindTransaction, args), ButtonResultOk);
    // The tick made in Checking's register lands in Status2, and Status, the Savings side, stays
    // 0. Writing the wrong one would clear the transfer in the other account.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status2 FROM Transactions WHERE ID = ?"), {transfer}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {transfer}).toInt(), 0);
    // A recorded form must no longer count as open, or the next openings in this test would be
    // refused.
    EXPECT_FALSE(InlineEditorWindow::AnyOpen());

    // A split line: the line's own status, the parent row rewritten.
    args.accountId = checking;
    const QString splitRow = QString::number(splitParent) + QLatin1Char(';') + QString::number(line);
    user->onModal = [](QWidget *window) {
        auto *editor = qobject_cast<InlineTransactionWindow *>(window);
        // Although one line was chosen, the form loads both lines of the parent, since recording
        // writes the whole transaction.
        EXPECT_EQ(editor->Form()->SplitIds().size(), 2);
        editor->Form()->ClearedBox()->setChecked(true);
        editor->Form()->RecordButtonsContainer1()->RecordButton()->click();
    };
    EXPECT_EQ(UIHelpers::OpenItemWindow(splitRow, ItemKindTransaction, args), ButtonResultOk);
    // The tick belongs to the chosen line alone: its Status becomes 1 while the parent's stays 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Splits WHERE ID = ?"), {line}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {splitParent}).toInt(), 0);

    // Reconciled on the register's side: the mark replaces the box and stays.
    exec(QStringLiteral("UPDATE Transactions SET Status2 = 2 WHERE ID = ?"), {transfer});
    args.accountId = savings;
    user->onModal = [](QWidget *window) {
        auto *editor = qobject_cast<InlineTransactionWindow *>(window);
        EXPECT_FALSE(editor->Form()->ReconciledLabel()->isHidden());
        EXPECT_TRUE(editor->Form()->ClearedBox()->isHidden());
        editor->Form()->RecordButtonsContainer1()->RecordButton()->click();
    };
    EXPECT_EQ(UIHelpers::OpenItemWindow(QString::number(transfer), ItemKindTransaction, args), ButtonResultOk);
    // Recording with the box hidden must keep the 2. Taking the status from the hidden box would
    // turn a reconciled transfer back into an open or cleared one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status2 FROM Transactions WHERE ID = ?"), {transfer}).toInt(), 2);
}

TEST_F(RegisterInlineTest, ClosingFromTheCarryingWindowCancels)
{
    givenRows(2);
    UIHelpers::OpenItemArgs args;
    args.accountId = checking;
    args.list = list;
    args.parentWindow = mainWindow.get();
    // Plays the register window closing its inline forms while one is open. The waiting call must
    // then come back with Cancel and write nothing.
    user->onModal = [this](QWidget *) { UIHelpers::CloseInlineWindows(mainWindow.get()); };
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args), ButtonResultCancel);
    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);

    // The "use the form" option opens the window instead.
    Preferences::TransactionForm = true;
    user->onModal = [](QWidget *) {};
    UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args);
    EXPECT_EQ(user->modalWindows.last(), QStringLiteral("TransactionWindow"));
}

// The register list hides the style's selection fill with a transparent
// highlight; the form lying over its rows must not take that palette over, or
// a field whose text is selected on opening shows white text on white.
TEST_F(RegisterInlineTest, TheFieldFocusedOnOpeningShowsItsSelectedText)
{
    const int check = givenTransaction(checking, food, 25.0, {}, {}, {}, QStringLiteral("1042"));
    givenRows(3);

    UIHelpers::OpenItemArgs args;
    args.accountId = checking;
    args.list = list;
    args.row = 1;
    args.parentWindow = mainWindow.get();
    // The preference counts from 1 and args.column from 0, so the Number column, index 2, is
    // passed as 1.
    args.column = Preferences::NumberColumnIndex() - 1;
    // Set inside the hook and checked at the end: a failing ASSERT leaves only the lambda, and a
    // hook that never ran would report nothing at all.
    bool played = false;
    user->onModal = [this, &played](QWidget *window) {
        TransactionContainer *form = shownWithFirstFocus(window);
        ASSERT_NE(form, nullptr);
        QLineEdit *number = form->NumberField()->lineEdit();
        ASSERT_EQ(mainWindow->focusWidget(), form->NumberField());
        EXPECT_EQ(number->selectedText(), QStringLiteral("1042"));

        // Drawn: the selection in the highlight colour, the text inside it.
        const QColor highlight = QApplication::palette(number).color(QPalette::Active, QPalette::Highlight);
        const QImage image = number->grab().toImage();
        int highlighted = 0;
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                colours.insert(pixel);
                // Only an exact match counts. A transparent highlight would paint nothing, and the
                // count would stay at 0.
                if (pixel == highlight.rgb())
                    ++highlighted;
            }
        }
        EXPECT_GT(highlighted, 0);
        // Background and highlight make two colours; a third one shows that text is drawn as well.
        EXPECT_GT(colours.size(), 2);

        // Every field of the form selects and frames its focus in the
        // program's colours, whatever the list below uses.
        for (QWidget *field : std::initializer_list<QWidget *>{
                 form->TransactionDate()->Date_Control1(), form->NumberField(), form->PayeeCombo(),
                 form->CategoryCombo(), form->DebitField(), form->CreditField(), form->RateField(),
                 form->MemoField(), form->AccountPopup()}) {
            SCOPED_TRACE(field->metaObject()->className());
            const auto highlightOf = [](const QPalette &palette, QPalette::ColorGroup group) {
                // HexArgb puts the alpha value in front, so a transparent white, #00ffffff,
                // differs from the opaque #ffffffff. Without it the two would compare equal.
                return palette.color(group, QPalette::Highlight).name(QColor::HexArgb).toStdString();
            };
            // Qt draws a window that is not active with the Inactive group, so both groups have to
            // match.
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                EXPECT_EQ(highlightOf(field->palette(), group), highlightOf(QApplication::palette(field), group));
        }
        played = true;
        form->RecordButtonsContainer1()->CancelButton()->click();
    };
    EXPECT_EQ(UIHelpers::OpenItemWindow(QString::number(check), ItemKindTransaction, args), ButtonResultCancel);
    EXPECT_TRUE(played);
}

// Keys pressed in the form's fields stay in the form: Tab and Shift+Tab walk
// its fields in the register's column order, arrows and page keys leave the
// list's current row alone, and Return records.
TEST_F(RegisterInlineTest, TheKeyboardWalksTheFormAndNeverMovesTheListUnderIt)
{
    givenRows(6);
    // With this switched on, the list itself uses Tab to move between its items. A Tab that leaked
    // out of the form would therefore change the current row and be noticed.
    list->setTabKeyNavigation(true);
    UIHelpers::OpenItemArgs args;
    args.accountId = checking;
    args.list = list;
    args.parentWindow = mainWindow.get();
    bool played = false;
    user->onModal = [this, &played](QWidget *window) {
        TransactionContainer *form = shownWithFirstFocus(window);
        ASSERT_NE(form, nullptr);
        const QModelIndex current = list->currentIndex();
        const auto focused = [this] { return mainWindow->focusWidget(); };
        ASSERT_EQ(focused(), form->TransactionDate()->Date_Control1());

        // Date, Number, Payee, Category, Memo, Debit, Credit, Cleared: the
        // Split button below the category comes after the next column's field.
        const QList<QWidget *> forward = {form->NumberField(),  form->PayeeCombo(),  form->CategoryCombo(),
                                          form->MemoField(),    form->TSplitButton(), form->DebitField(),
                                          form->CreditField(),  form->ClearedBox(),
                                          form->RecordButtonsContainer1()->RecordButton()};
        for (QWidget *expected : forward) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            ASSERT_EQ(focused(), expected) << expected->metaObject()->className();
            EXPECT_EQ(list->currentIndex(), current);
        }
        // The keyboard stands on the last entry, the record button, so the way back starts one
        // before it, at index 7 of 9. The date is not in the list and is checked after the loop.
        for (qsizetype i = forward.size() - 2; i >= 0; --i) {
            QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_EQ(focused(), forward[i]);
        }
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(focused(), form->TransactionDate()->Date_Control1());

        // These keys go to the date field. Any that it passed on to the list would move the
        // current row.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home,
                                  Qt::Key_End}) {
            QTest::keyClick(focused(), key);
            EXPECT_EQ(list->currentIndex(), current) << key;
        }
        // From the date, two Tabs reach the payee, and one more the category. Three further Tabs
        // pass the memo and the Split button and reach the debit field.
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), QStringLiteral("Grocer"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), QStringLiteral("Food"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_EQ(focused(), form->DebitField());
        QTest::keyClicks(focused(), QStringLiteral("12.34"));
        // Set before Return, because that key ends the form.
        played = true;
        QTest::keyClick(focused(), Qt::Key_Return);
    };
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args), ButtonResultOk);
    EXPECT_TRUE(played);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(scalar(QStringLiteral("SELECT Withdrawal FROM Transactions")).toDouble(), 12.34);
    // No payee was stored beforehand, so finding the name through the join also shows that
    // recording created it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT p.Name FROM Transactions t JOIN Payees p ON p.ID = t.PayeeID")).toString(),
              QStringLiteral("Grocer"));
}

// Return records also while a name field shows the rest of a stored name
// completed and selected: the completed name is taken and the transaction
// recorded by that one key, not by a second.
TEST_F(RegisterInlineTest, ReturnWhileANameIsCompletedRecordsWithTheCompletedName)
{
    useDefaultColumns();
    givenRows(3);
    givenPayee(QStringLiteral("Corner Bakery"));
    struct Case
    {
        const char *field;
        QString payeeTyped;
        QString categoryTyped;
        // In the first case "Fo" is completed to "Food" with "od" selected; in the second "Corner
        // B" becomes "Corner Bakery" with "akery" selected. Return is pressed in that state.
        bool returnInPayee;
    } cases[] = {
        {"category", QStringLiteral("Corner Bakery"), QStringLiteral("Fo"), false},
        {"payee", QStringLiteral("Corner B"), QStringLiteral("Food"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // Both cases use the same database, so the table and the messages are emptied for the
        // count and the text below to belong to this case.
        exec(QStringLiteral("DELETE FROM Transactions"));
        user->messages.clear();
        QString selectedBeforeReturn;
        typeNewTransaction([&](TransactionContainer *form) {
            tab(2);
            ASSERT_EQ(focused(), form->PayeeCombo());
            // In the payee case the field is passed empty the first time and filled last, so that
            // Return falls on its fresh completion.
            if (!c.returnInPayee)
                QTest::keyClicks(focused(), c.payeeTyped);
            tab();
            ASSERT_EQ(focused(), form->DebitField());
            QTest::keyClicks(focused(), QStringLiteral("5.00"));
            // Two Tabs, from Debit over Credit to Category, in the default column order.
            tab(2);
            ASSERT_EQ(focused(), form->CategoryCombo());
            QTest::keyClicks(focused(), c.categoryTyped);
            if (c.returnInPayee) {
                // Back over Credit and Debit to Payee.
                for (int i = 0; i < 3; ++i)
                    QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
                ASSERT_EQ(focused(), form->PayeeCombo());
                QTest::keyClicks(focused(), c.payeeTyped);
            }
            auto *shown = qobject_cast<QComboBox *>(focused());
            ASSERT_NE(shown, nullptr);
            selectedBeforeReturn = shown->lineEdit()->selectedText();
            QTest::keyClick(focused(), Qt::Key_Return);
            QApplication::processEvents();
            // Return normally ends the form, so Escape is sent only if nothing was recorded.
            if (count(QStringLiteral("Transactions")) == 0)
                QTest::keyClick(focused(), Qt::Key_Escape); // not recorded: leave the form
        });
        // Without a selected completion the case would record an ordinary full name and prove
        // nothing about completion.
        EXPECT_FALSE(selectedBeforeReturn.isEmpty()) << "the field showed a completion";
        EXPECT_EQ(messages(), "");
        ASSERT_EQ(count(QStringLiteral("Transactions")), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Transactions")).toInt(), food);
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT p.Name FROM Transactions t JOIN Payees p ON p.ID = t.PayeeID")).toString(),
            QStringLiteral("Corner Bakery"));
    }
}

// The whole entry from the keyboard in the register's own column order: what
// is typed after Tab from the category is the memo, and a space in it never
// opens the split editor.
TEST_F(RegisterInlineTest, TextTypedAfterTabFromTheCategoryIsTheMemo)
{
    useDefaultColumns();
    givenRows(3);
    EXPECT_EQ(typeNewTransaction([this](TransactionContainer *form) {
                  ASSERT_EQ(focused(), form->TransactionDate()->Date_Control1());
                  tab(2);
                  QTest::keyClicks(focused(), QStringLiteral("Lamp Shop"));
                  tab();
                  ASSERT_EQ(focused(), form->DebitField());
                  QTest::keyClicks(focused(), QStringLiteral("25.00"));
                  tab(2);
                  ASSERT_EQ(focused(), form->CategoryCombo());
                  QTest::keyClicks(focused(), QStringLiteral("Food"));
                  tab();
                  // A plain check, so the typing goes on even if the focus is wrong. The space in
                  // "new lamp" would then press a focused Split button, and the split editor would
                  // show up in windowsOverTheForm.
                  EXPECT_EQ(focused(), form->MemoField());
                  QTest::keyClicks(focused(), QStringLiteral("new lamp"));
                  QTest::keyClick(focused(), Qt::Key_Return);
              }),
              ButtonResultOk);
    EXPECT_EQ(windowsOverTheForm, QStringList()) << "no split editor";
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(scalar(QStringLiteral("SELECT Memo FROM Transactions")).toString(), QStringLiteral("new lamp"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Transactions")).toInt(), food);
}

// Typing a payee passes through the names of stored payees ("Shell" on the
// way to "Shelter Fund"); only the payee named exactly when the field is left
// brings its category, here a transfer.
TEST_F(RegisterInlineTest, OnlyAStoredPayeeNamedExactlyBringsItsCategory)
{
    useDefaultColumns();
    givenRows(3);
    const int savings = givenAccount(QStringLiteral("Savings"));
    // The payee's category is an account id, which makes it a transfer; the category field shows
    // it as "Transfer:Savings".
    givenPayee(QStringLiteral("Shell"), savings);
    struct Case
    {
        QString payee;
        QString categoryShown;
        QVariant categoryStored; // null: refused, nothing recorded
    } cases[] = {
        {QStringLiteral("Shelter Fund"), QString(), QVariant()},
        {QStringLiteral("Shell"), QStringLiteral("Transfer:Savings"), savings},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payee.toStdString());
        exec(QStringLiteral("DELETE FROM Transactions"));
        user->messages.clear();
        // Keeps this text if the lambda gives up early, so the comparison below fails instead of
        // passing on an empty string.
        QString categoryShown = QStringLiteral("(not reached)");
        typeNewTransaction([&](TransactionContainer *form) {
            tab(2);
            ASSERT_EQ(focused(), form->PayeeCombo());
            QTest::keyClicks(focused(), c.payee);
            // Leaving the field is the moment at which the payee's category is looked up.
            tab();
            QTest::keyClicks(focused(), QStringLiteral("5.00"));
            tab(2);
            ASSERT_EQ(focused(), form->CategoryCombo());
            // Read on arrival, before anything is typed here, so the text can come only from the
            // payee.
            categoryShown = form->CategoryCombo()->currentText();
            tab();
            QTest::keyClick(focused(), Qt::Key_Return);
        });
        EXPECT_EQ(categoryShown, c.categoryShown);
        if (c.categoryStored.isNull()) {
            EXPECT_EQ(messages(), "Please enter a category.");
            EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
        } else {
            EXPECT_EQ(messages(), "");
            EXPECT_EQ(count(QStringLiteral("Transactions")), 1);
            // The transfer is one row under Checking with the id of Savings in CategoryID, not a
            // row for each account.
            EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Transactions WHERE AccountID = ?"), {checking})
                          .toInt(),
                      c.categoryStored.toInt());
        }
    }
}

// A date typed in another order than the field reads is never recorded: Return
// refuses it, and Tab keeps the keyboard in the field with a message.
TEST_F(RegisterInlineTest, ADateTheFieldCannotReadIsNeverRecorded)
{
    useDefaultColumns();
    givenRows(3);
    // Read month first, this would be month 15, which does not exist, so the field cannot take it
    // for another date.
    const QString wrongOrder = QStringLiteral("15/03/2024"); // the field reads month first
    typeNewTransaction([&](TransactionContainer *form) {
        DateControlMacKeys *date = form->TransactionDate()->Date_Control1();
        ASSERT_EQ(focused(), date);
        tab(2);
        QTest::keyClicks(focused(), QStringLiteral("Lamp Shop"));
        tab();
        QTest::keyClicks(focused(), QStringLiteral("25.00"));
        tab(2);
        QTest::keyClicks(focused(), QStringLiteral("Food"));
        // Five steps back from the category: Credit, Debit, Payee, Number, Date. The rest of the
        // form is complete by now, so the date is the only reason left to refuse it.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(focused(), date);
        date->selectAll();
        QTest::keyClicks(focused(), wrongOrder);

        QTest::keyClick(focused(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_NE(messages().find("15/03/2024"), std::string::npos) << messages();
        EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
        EXPECT_EQ(focused(), date);
        // The text stays as typed, so the user can correct it instead of starting again.
        EXPECT_EQ(date->text(), wrongOrder);

        // Cleared so that the message found next must come from Tab and not from the refused
        // Return.
        user->messages.clear();
        tab();
        EXPECT_EQ(focused(), date) << "the keyboard comes back to the date";
        EXPECT_EQ(date->text(), wrongOrder);
        EXPECT_NE(messages().find("15/03/2024"), std::string::npos) << messages();

        // Typed in the field's order, it records.
        date->selectAll();
        QTest::keyClicks(focused(), QStringLiteral("3/15/2024"));
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    // The query needs no condition: the refused attempt stored nothing, so the one row is the
    // corrected entry.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TransactionDate FROM Transactions")).toDate(), QDate(2024, 3, 15));
}

// The split editor opened with Alt+S from the category and closed with Alt+R:
// the lines disable the category that had the keyboard, and the keyboard
// goes on in the form after the Split button, so typing and Return work.
TEST_F(RegisterInlineTest, AfterTheSplitEditorTheKeyboardGoesOnInTheForm)
{
    useDefaultColumns();
    givenRows(3);
    bool splitsSeen = false;
    QString focusAfterSplits;
    // Plays the split editor: two lines of 5.00 and 2.50, which add up to the 7.50 entered in the
    // form.
    const auto recordSplits = [&](SplitsWindow *splits) {
        splitsSeen = true;
        splits->show();
        TestWindows::activate(splits);
        for (const auto &[category, amount] : {std::pair(QStringLiteral("Food"), QStringLiteral("5.00")),
                                               std::pair(QStringLiteral("Rent"), QStringLiteral("2.50"))}) {
            splits->SCategoryCombo()->setCurrentIndex(
                UIHelpers::GetPopupRowFromText(*splits->SCategoryCombo(), category));
            // Choosing a row from code moves no focus, so the handler that normally runs when the
            // category is left is called by hand.
            splits->SCategoryCombo_LostFocus();
            splits->SWithdrawalField()->setText(amount);
            splits->SAddButton()->click();
        }
        // The key goes to the window itself when none of its widgets has the focus.
        QTest::keyClick(splits->focusWidget() ? splits->focusWidget() : splits, Qt::Key_R, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([splits] { return !splits->isVisible(); }, 3000));
        // The register's window is the active one again.
        TestWindows::activate(mainWindow.get());
    };
    const auto enter = [&](TransactionContainer *form) {
        tab(2);
        ASSERT_EQ(focused(), form->PayeeCombo());
        QTest::keyClicks(focused(), QStringLiteral("Grocer"));
        tab();
        ASSERT_EQ(focused(), form->DebitField());
        QTest::keyClicks(focused(), QStringLiteral("7.50"));
        tab(2);
        ASSERT_EQ(focused(), form->CategoryCombo());
        QTest::keyClick(focused(), Qt::Key_S, Qt::AltModifier);
        // Waits for both signs: the split editor was played, and the form has taken its lines
        // over, which disables the category. Reading the focus earlier could still find it on the
        // category.
        ASSERT_TRUE(QTest::qWaitFor([&] { return splitsSeen && !form->CategoryCombo()->isEnabled(); }, 3000));
        QApplication::processEvents();
        QWidget *now = focused();
        ASSERT_TRUE(now && form->isAncestorOf(now)) << "the keyboard left the form";
        EXPECT_TRUE(now->isEnabled());
        // On the Split button the next space would open the split editor again.
        EXPECT_NE(now, form->TSplitButton());
        focusAfterSplits = QString::fromLatin1(now->metaObject()->className());
        // Tab walks on inside the form, and Return records.
        QTest::keyClick(now, Qt::Key_Tab);
        ASSERT_TRUE(focused() && form->isAncestorOf(focused()));
        QTest::keyClick(focused(), Qt::Key_Return);
    };
    UIHelpers::OpenItemArgs args;
    args.accountId = checking;
    args.list = list;
    args.parentWindow = mainWindow.get();
    // One hook serves both windows. It is entered first for the form and again for the split
    // editor while enter is still waiting, so the type of the window decides which part is played.
    user->onModal = [&](QWidget *window) {
        if (auto *splits = qobject_cast<SplitsWindow *>(window))
            recordSplits(splits);
        else if (TransactionContainer *form = shownWithFirstFocus(window))
            enter(form);
    };
    const int result = UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args);
    EXPECT_TRUE(splitsSeen);
    // The class name of the field that had the keyboard is printed with a failure, to show where
    // Return may have gone astray.
    EXPECT_EQ(result, ButtonResultOk) << focusAfterSplits.toStdString();
    EXPECT_EQ(messages(), "");
    ASSERT_EQ(count(QStringLiteral("Transactions")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Withdrawal FROM Transactions")).toDouble(), 7.5);
    EXPECT_EQ(count(QStringLiteral("Splits")), 2);
}

// A register narrower than its columns: each field that takes the keyboard,
// by Tab or because recording asks for it, is scrolled into view with the
// register under it.
TEST_F(RegisterInlineTest, AFieldOutsideTheRegistersWidthIsScrolledIntoViewWhenItTakesTheKeyboard)
{
    // The columns add up to 930 pixels, so at 480 about half of them lie outside the list.
    list->setGeometry(0, 0, 480, 300);
    givenRows(3);
    QApplication::processEvents();
    // Without a scroll range every field would be in view anyway, and the test would pass for
    // nothing.
    ASSERT_GT(list->horizontalScrollBar()->maximum(), 0);
    const auto inView = [this](QWidget *field) {
        // The position is taken in viewport coordinates, and both edges must lie inside. With the
        // list at the far left, Debit runs from 572 to 649 and is out of view.
        const QRect place(field->mapTo(list->viewport(), QPoint(0, 0)), field->size());
        return place.left() >= 0 && place.right() < list->viewport()->width();
    };
    QStringList outOfView;
    QString askedFor;
    bool askedInView = false;
    typeNewTransaction([&](TransactionContainer *form) {
        QWidget *start = focused();
        // Goes once round the form and stops on reaching the start again; 20 presses are the limit
        // if that never happens.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QWidget *now = focused();
            ASSERT_TRUE(now && form->isAncestorOf(now));
            if (!inView(now))
                outOfView << QString::fromLatin1(now->metaObject()->className()) + QLatin1Char('@')
                                 + QString::number(now->mapTo(list->viewport(), QPoint(0, 0)).x());
            // Checked after the view test, so the jump from the last field back to the date is
            // covered too.
            if (now == start)
                break;
        }
        // Back to the first column; recording without an amount asks for the
        // Debit field further right, which shows.
        list->horizontalScrollBar()->setValue(0);
        setPayee(form, QStringLiteral("Grocer"));
        selectCategoryId(form, food);
        // The memo is a field away from the debit field, so the keyboard must really move when
        // recording asks for the amount.
        form->MemoField()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(focused(), Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_FALSE(user->messages.isEmpty());
        EXPECT_EQ(focused(), form->DebitField());
        askedFor = QString::fromLatin1(focused()->metaObject()->className());
        // Taken while the form is still open; after Escape there is no field left to measure.
        askedInView = inView(focused());
        QTest::keyClick(focused(), Qt::Key_Escape);
    });
    EXPECT_TRUE(outOfView.isEmpty()) << outOfView.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(askedInView) << askedFor.toStdString();
}
