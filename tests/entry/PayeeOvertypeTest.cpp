#include "EntryFixture.h"

#include "core/App.h"
#include "entry/TransactionContainer.h"
#include "prefs/Preferences.h"
#include "reminders/ViewReminder.h"
#include "search/FindWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// The payee of an entry retyped in each place a user edits a stored entry:
// over its register row, from the find window and from its due reminder.
class PayeeOvertypeTest : public EntryTest
{
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        mainWindow = givenRegisterWindow(QList<int>(10, 95), list);
        for (int i = 0; i < 3; ++i)
            list->AddRow({QString::number(i)});
        QApplication::processEvents();
    }

    void TearDown() override
    {
        mainWindow.reset();
        EntryTest::TearDown();
    }

    // Plays keys in the transaction form that the next modal run shows, from
    // its first focus on; notes whether one showed.
    void playInTheForm(const std::function<void(TransactionContainer *form)> &keys)
    {
        formShown = false;
        user->onModal = [this, keys](QWidget *window) {
            TransactionContainer *form = nullptr;
            if (auto *inlineHost = qobject_cast<InlineTransactionWindow *>(window)) {
                inlineHost->show();
                TestWindows::activate(mainWindow.get());
                form = inlineHost->Form();
            } else if (auto *windowHost = qobject_cast<TransactionWindow *>(window)) {
                windowHost->show();
                TestWindows::activate(windowHost);
                form = windowHost->Form();
            }
            if (!form) {
                window->close();
                return;
            }
            formShown = true;
            form->InitialFocusTimer_Action();
            keys(form);
        };
    }

    static QWidget *focused() { return QApplication::focusWidget(); }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
        QApplication::processEvents();
    }
    // Tab from wherever the form starts until the payee has the keyboard.
    static void tabToPayee(TransactionContainer *form)
    {
        for (int i = 0; i < 10 && focused() != form->PayeeCombo(); ++i)
            press(Qt::Key_Tab);
    }

    std::unique_ptr<QWidget> mainWindow;
    ThemedListBox *list = nullptr;
    bool formShown = false;
};

// A stored entry keeps the category it shows when another stored payee is
// typed over its payee, also where that category is the old payee's last
// one: Tab, then Return, and the entry takes the new payee with its own
// category. A category that the form suggested itself while the payee was
// typed still gives way to the next payee's ("Shell" on the way to
// "Shelter Fund").
TEST_F(PayeeOvertypeTest, ACategoryShownIsKeptWhenAnotherStoredPayeeIsTypedOverThePayee)
{
    const int sub = givenCategory(QStringLiteral("Sub 23.2"));
    const int regular = givenPayee(QStringLiteral("Payee 0771"));
    const int other = givenPayee(QStringLiteral("Payee 0001"));
    const int savings = givenAccount(QStringLiteral("Savings"));
    givenPayee(QStringLiteral("Shell"), savings);
    const int shelter = givenPayee(QStringLiteral("Shelter Fund"), food);
    givenTransaction(checking, rent, 3.0, {}, regular, {}, {}, QStringLiteral("2024-03-01"));
    const int newest = givenTransaction(checking, sub, 12.5, {}, regular, {}, {}, QStringLiteral("2024-03-20"));
    exec(QStringLiteral("INSERT INTO Reminders (ReminderDate, TransactionReminder, AccountID, PayeeID, CategoryID, "
                        "Withdrawal, Memo, Number) VALUES ('2024-08-01', 1, ?, ?, ?, 12.5, '', '')"),
         {checking, regular, sub});
    const int reminder = static_cast<int>(db->LastRowId());

    const auto inlineOver = [&](const QString &itemId, int row, int column) {
        UIHelpers::OpenItemArgs args;
        args.accountId = checking;
        args.list = list;
        args.row = row;
        args.parentWindow = mainWindow.get();
        args.column = column;
        UIHelpers::OpenItemWindow(itemId, ItemKindTransaction, args);
    };
    struct Case
    {
        const char *place;
        std::function<void()> open;
        QString payeeTyped;
        QString amountTyped; // after Tab from the payee, where the keyboard is
        QString categoryShown;
        int payeeStored;
        int categoryStored;
    };
    const QList<Case> cases = {
        {"over its register row, opened from the payee column",
         [&] { inlineOver(QString::number(newest), 1, Preferences::PayeeColumnIndex() - 1); },
         QStringLiteral("Payee 0001"), QString(), QStringLiteral("Sub 23.2"), other, sub},
        {"from the find window",
         [&] {
             FindWindow find;
             find.EnsureOpen();
             find.show();
             find.PayeeCheck()->setChecked(true);
             find.PayeeCombo()->setCurrentIndex(find.PayeeCombo()->findText(QStringLiteral("Payee 0771")));
             find.OkCancelButtonsContainer1()->OkButton()->click();
             ASSERT_EQ(find.TxList()->RowCount(), 2);
             find.TxList()->SetListIndex(0); // the newest first
             find.DoubleClickTimer_Action();
         },
         QStringLiteral("Payee 0001"), QString(), QStringLiteral("Sub 23.2"), other, sub},
        {"from its due reminder", [&] { UIHelpers::OpenViewReminderWindow(*db, reminder, false); },
         QStringLiteral("Payee 0001"), QString(), QStringLiteral("Sub 23.2"), other, sub},
        {"a new entry typed through a stored payee's name",
         [&] { inlineOver(UIHelpers::NewItemId, 2, -1); }, QStringLiteral("Shelter Fund"), QStringLiteral("5.00"),
         QStringLiteral("Food"), shelter, food},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        // The entry as it was stored, its category the last one of its payee.
        exec(QStringLiteral("UPDATE Transactions SET PayeeID = ?, CategoryID = ? WHERE ID = ?"),
             {regular, sub, newest});
        exec(QStringLiteral("UPDATE Payees SET LastCategoryID = ? WHERE ID = ?"), {sub, regular});
        exec(QStringLiteral("UPDATE Payees SET LastCategoryID = ? WHERE ID = ?"), {rent, other});
        user->messages.clear();
        QString categoryShown = QStringLiteral("(not reached)");
        playInTheForm([&](TransactionContainer *form) {
            tabToPayee(form);
            ASSERT_EQ(focused(), form->PayeeCombo());
            QTest::keyClicks(focused(), c.payeeTyped);
            press(Qt::Key_Tab);
            categoryShown = form->CategoryCombo()->currentText();
            if (!c.amountTyped.isEmpty())
                QTest::keyClicks(focused(), c.amountTyped);
            press(Qt::Key_Return);
        });
        c.open();
        EXPECT_TRUE(formShown);
        EXPECT_EQ(categoryShown, c.categoryShown);
        EXPECT_EQ(messages(), "");
        const QVariant entry = scalar(QStringLiteral("SELECT MAX(ID) FROM Transactions WHERE PayeeID = ?"),
                                      {c.payeeStored});
        ASSERT_TRUE(entry.isValid() && !entry.isNull()) << "nothing recorded with the payee typed";
        EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Transactions WHERE ID = ?"), {entry}).toInt(),
                  c.categoryStored);
    }
}

} // namespace
