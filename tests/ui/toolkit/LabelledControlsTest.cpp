/*
 * Checks the labels that add a mark to their words and the category combo box that completes names
 * level by level. The typing tests build a shown, focused and empty CategoryField, send keys to it
 * through keysTo and read the line edit afterwards. They run once with the keys sent to the combo
 * and once with the keys sent to its line edit, and take new fields for each run so that no text
 * or completion is left over.
 */
#include "ui/toolkit/LabelledControls.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

TEST(LabelledControls, MarksAreAddedToTheWords)
{
    struct Case
    {
        QString words;
        QString colon;
        QString note;
    } cases[] = {
        {QStringLiteral("Initial Balance"), QStringLiteral("Initial Balance:"), QStringLiteral("*Initial Balance")},
        {QString(), QStringLiteral(":"), QStringLiteral("*")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColonLabel(c.words).text(), c.colon);
        EXPECT_EQ(ColonCheckBox(c.words).text(), c.colon);
        EXPECT_EQ(NoteLabel(c.words).text(), c.note);
    }

    ColonLabel label(QStringLiteral("Initial Balance"));
    label.SetText(QStringLiteral("Loan Principal"));
    EXPECT_EQ(label.text(), QStringLiteral("Loan Principal:"));
    // The plain Qt setText puts the words in as they are, while SetText above added the colon to
    // the new words.
    label.setText(QStringLiteral("Raw"));
    EXPECT_EQ(label.text(), QStringLiteral("Raw"));
}

namespace {

struct CategoryField
{
    CategoryField()
    {
        combo.addItems({QStringLiteral("Automobile"), QStringLiteral("Automobile:Fuel"), QStringLiteral("Bills")});
        // Adding items to an empty combo makes the first one current. Index -1 and a cleared line
        // edit undo that, so typing starts from nothing.
        combo.setCurrentIndex(-1);
        combo.lineEdit()->clear();
        combo.show();
        // A widget holds the keyboard focus only in an active window, so the window is activated
        // and waited for before a key is sent.
        TestWindows::activate(&combo);
        combo.setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&combo));
    }
    QLineEdit *edit() { return combo.lineEdit(); }
    CategoryComboBox combo;
};

} // namespace

// Keys typed by the user reach the combo, which holds the focus; keys sent
// straight to the line edit come by another road. Both must behave alike.
constexpr bool kViaCombo[] = {true, false};

QWidget *keysTo(CategoryField &field, bool viaCombo)
{
    return viaCombo ? static_cast<QWidget *>(&field.combo) : field.edit();
}

TEST(CategoryComboBox, ColonAcceptsTheCompletedNameAndMovesOn)
{
    for (const bool viaCombo : kViaCombo) {
        SCOPED_TRACE(viaCombo ? "typed at the combo" : "sent to the line edit");
        CategoryField field;
        // Two typed letters leave "Au" plus the selected completion "tomobile". The colon keeps
        // the completed name instead of replacing the selection, and the cursor ends at 11: ten
        // letters and the colon. The F may be completed further, so only the start of the last
        // text is compared.
        QTest::keyClicks(keysTo(field, viaCombo), QStringLiteral("Au"));
        EXPECT_EQ(field.edit()->text(), QStringLiteral("Automobile"));
        EXPECT_EQ(field.edit()->selectedText(), QStringLiteral("tomobile"));

        QTest::keyClicks(keysTo(field, viaCombo), QStringLiteral(":"));
        EXPECT_EQ(field.edit()->text(), QStringLiteral("Automobile:"));
        EXPECT_FALSE(field.edit()->hasSelectedText());
        EXPECT_EQ(field.edit()->cursorPosition(), 11);

        QTest::keyClicks(keysTo(field, viaCombo), QStringLiteral("F"));
        EXPECT_TRUE(field.edit()->text().startsWith(QStringLiteral("Automobile:F")));
    }
}

// A transfer is typed by its account's name: the colon after "Transfer"
// keeps the completion's account for the user to choose.
TEST(CategoryComboBox, ColonAcceptsOnlyTheLevelBeingTyped)
{
    struct Case
    {
        const char *typed;
        const char *text;
    } cases[] = {
        {"Transfer:Sa", "Transfer:Savings"},
        {"Tr:Sa", "Transfer:Savings"},
        {"Transfer:Ch", "Transfer:Checking 123456789"},
        {"Au:F", "Automobile:Fuel"},
    };
    for (const bool viaCombo : kViaCombo) {
        SCOPED_TRACE(viaCombo ? "typed at the combo" : "sent to the line edit");
        for (const Case &c : cases) {
            // "Tr" completes to a whole transfer name. The colon keeps just "Transfer:" of it, so
            // that "Sa" can then pick Savings although the Checking account comes first in the
            // list.
            CategoryField field;
            field.combo.addItems({QStringLiteral("Transfer:Checking 123456789"), QStringLiteral("Transfer:Savings")});
            field.combo.setCurrentIndex(-1);
            field.edit()->clear();
            QTest::keyClicks(keysTo(field, viaCombo), QString::fromLatin1(c.typed));
            EXPECT_EQ(field.edit()->text(), QString::fromLatin1(c.text)) << c.typed;
        }
    }
}

TEST(CategoryComboBox, ColonInEmptyFieldAndOwnerTakingKeys)
{
    for (const bool viaCombo : kViaCombo) {
        SCOPED_TRACE(viaCombo ? "typed at the combo" : "sent to the line edit");
        CategoryField field;
        QTest::keyClicks(keysTo(field, viaCombo), QStringLiteral(":"));
        EXPECT_EQ(field.edit()->text(), QStringLiteral(":"));

        CategoryField owned;
        QStringList seen;
        // Returning true takes the key away from the combo. B passes and completes to Bills; the
        // colon is reported but taken, so the text stays without it.
        owned.combo.SetKeyDownHandler([&](const QString &key) {
            seen << key;
            return key == QStringLiteral(":");
        });
        QTest::keyClicks(keysTo(owned, viaCombo), QStringLiteral("B:"));
        EXPECT_EQ(seen, (QStringList{QStringLiteral("B"), QStringLiteral(":")}));
        EXPECT_EQ(owned.edit()->text(), QStringLiteral("Bills"));
    }
}

// The list of a narrow category field is as wide as its longest name, which
// shows whole, not cut in the middle.
TEST(CategoryComboBox, TheListShowsLongNamesWhole)
{
    CategoryComboBox combo;
    // Far wider than the 120 pixel combo, so a list only as wide as the field would cut it.
    const QString longName = QStringLiteral("Automobile:Insurance:Comprehensive Coverage Premium");
    combo.addItems({QStringLiteral("Food"), longName});
    combo.resize(120, 22);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView *view = combo.view();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
    const QRect row = view->visualRect(view->model()->index(1, 0));
    EXPECT_EQ(view->textElideMode(), Qt::ElideNone);
    EXPECT_GE(view->viewport()->width(), view->fontMetrics().horizontalAdvance(longName)) << row.width();
    combo.hidePopup();
}
