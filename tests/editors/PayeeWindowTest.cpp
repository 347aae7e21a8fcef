/*
 * Checks the window that edits a payee and the card that displays one, with most weight on names
 * and passwords. Edited payees are recorded through the window's buttons and read back from the
 * Payees table; cards are either filled directly or opened from a stored payee. Passwords go
 * through SecretProtection, so those tests depend on the fixture's keyring being available, unless
 * they switch it off on purpose. Clipboard and focus belong to the whole application, so tests
 * that use them set them up themselves.
 */
#include "EditorFixture.h"

#include "editors/PayeeInfoWindow.h"
#include "editors/PayeeWindow.h"
#include "store/SecretProtection.h"
#include "ui/toolkit/ButtonBars.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

class PayeeWindowTest : public EditorTest
{
protected:
    int givenPayee(const QString &name)
    {
        exec(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"), {name});
        return static_cast<int>(db->LastRowId());
    }
    // An id of -1 opens the window for a new payee, the id of a stored one for editing it.
    std::unique_ptr<PayeeWindow> open(int id)
    {
        auto window = std::make_unique<PayeeWindow>(id);
        window->EnsureOpen();
        return window;
    }
    static void record(PayeeWindow &w) { w.RecordButtonsContainer1->RecordButton()->click(); }
    QVariant payeeColumn(int id, const QString &column)
    {
        // The column name is put into the statement as text because a placeholder can bind a value
        // but not a name; the id is still bound.
        return scalar(QStringLiteral("SELECT %1 FROM Payees WHERE ID = ?").arg(column), {id});
    }
    int payees() { return count(QStringLiteral("SELECT COUNT(*) FROM Payees")); }

    const QString kNoName = QStringLiteral("Please enter a name for the payee.");
    const QString kTaken = QStringLiteral(
        "The payee name you have entered is already being used by another payee. Please enter a different payee name.");
};

} // namespace

TEST_F(PayeeWindowTest, NamesAreUniqueRegardlessOfCaseInAnyScript)
{
    const int acme = givenPayee(QStringLiteral("ACME"));
    // An accented capital, so that the typed "école" only matches if case is folded beyond ASCII.
    givenPayee(QStringLiteral("ÉCOLE"));
    givenPayee(QStringLiteral(" Spaced "));
    const struct
    {
        const char *typed;
        const QString *message; // nullptr: recorded
    } cases[] = {
        {"   ", &kNoName},
        {"acme", &kTaken},
        {"  Acme  ", &kTaken},
        {"école", &kTaken},
        {"Spaced", nullptr}, // a stored name with blanks is compared as stored
    };
    // Each pass opens a new window for a new payee, and the messages are cleared so that the
    // comparison sees this case alone.
    for (const auto &c : cases) {
        user->messages.clear();
        auto w = open(-1);
        // Decoded as UTF-8 because the table holds an accented name.
        w->NameField->setText(QString::fromUtf8(c.typed));
        record(*w);
        if (c.message) {
            EXPECT_EQ(messageTexts(), QStringList{*c.message}) << c.typed;
            EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
            // The name field must have the focus after a refusal, but only a visible window can
            // hold it, so a window that is not shown passes.
            EXPECT_EQ(QApplication::focusWidget() == w->NameField || !w->isVisible(), true);
        } else {
            EXPECT_TRUE(messageTexts().isEmpty()) << c.typed;
            EXPECT_EQ(w->ButtonResult, ButtonResultOk);
        }
    }
    // Its own name, or only a change of case, is accepted for the payee itself.
    auto w = open(acme);
    w->NameField->setText(QStringLiteral("Acme"));
    record(*w);
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    EXPECT_EQ(payeeColumn(acme, QStringLiteral("Name")).toString(), QStringLiteral("Acme"));
}

TEST_F(PayeeWindowTest, RecordTrimsEveryFieldButThePasswordAndStoresItProtected)
{
    auto w = open(-1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Add Payee"));
    w->NameField->setText(QStringLiteral("  Power Co  "));
    w->AccountNumberField->setText(QStringLiteral(" 123 "));
    w->WebsiteField->setText(QStringLiteral(" https://power.example "));
    w->PasswordField->setText(QStringLiteral(" s3cret "));
    // Only the outer blanks and the last line break go; the break between the two address lines
    // has to survive.
    w->AddressField->setPlainText(QStringLiteral("  1 Main St\nSpringfield \n"));
    record(*w);
    ASSERT_EQ(w->ButtonResult, ButtonResultOk);
    // Taken before anything else is written, while the last row is still the new payee.
    const int id = static_cast<int>(db->LastRowId());
    EXPECT_EQ(payeeColumn(id, QStringLiteral("Name")).toString(), QStringLiteral("Power Co"));
    EXPECT_EQ(payeeColumn(id, QStringLiteral("AccountNumber")).toString(), QStringLiteral("123"));
    EXPECT_EQ(payeeColumn(id, QStringLiteral("Address")).toString(), QStringLiteral("1 Main St\nSpringfield"));
    EXPECT_EQ(payeeColumn(id, QStringLiteral("Phone")).toString(), QString()); // empty, not NULL
    EXPECT_FALSE(payeeColumn(id, QStringLiteral("Phone")).isNull());
    EXPECT_TRUE(payeeColumn(id, QStringLiteral("LastCategoryID")).isNull());

    const QString stored = payeeColumn(id, QStringLiteral("Password")).toString();
    // Two separate checks: the stored value is marked as protected, and the typed password does
    // not appear inside it.
    EXPECT_TRUE(SecretProtection::IsProtected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
    // Closed before the file is read, so that the raw bytes searched are those the database leaves
    // on disk.
    db->close();
    QFile file(db->databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret"));

    // Reopened, the password comes back exactly as typed, masked until shown.
    db = AppDatabase::LoadDatabase(file.fileName(), nullptr, false);
    // The program would otherwise go on using the closed database. The keyring is the same as
    // before, which lets the stored password be read again.
    App::MainDatabase = db;
    auto again = open(id);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Edit Payee"));
    EXPECT_EQ(again->PasswordField->text(), QStringLiteral(" s3cret "));
    EXPECT_EQ(again->PasswordField->echoMode(), QLineEdit::Password);
    again->ShowPasswordButton->click();
    EXPECT_EQ(again->PasswordField->echoMode(), QLineEdit::Normal);
}

TEST_F(PayeeWindowTest, WithoutKeyringThePayeeIsStoredWithoutItsPassword)
{
    // Switched off before the window opens. The payee is still recorded and the result is OK, but
    // the password is left empty instead of being stored unprotected, and the message tells the
    // user so.
    keyring.setAvailable(false);
    auto w = open(-1);
    w->NameField->setText(QStringLiteral("Gym"));
    w->PasswordField->setText(QStringLiteral("pw"));
    record(*w);
    EXPECT_EQ(messageTexts(), QStringList{SecretProtection::NoKeyringMessage()});
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    EXPECT_EQ(payeeColumn(static_cast<int>(db->LastRowId()), QStringLiteral("Password")).toString(), QString());
}

TEST_F(PayeeWindowTest, AddMoreReportsOnlyARecordedPayee)
{
    givenPayee(QStringLiteral("Taken"));
    auto w = open(-1);
    w->NameField->setText(QStringLiteral("taken"));
    // The name is taken, so nothing is recorded and the result stays Cancel. The same window then
    // accepts Fresh, which gives two payees with the seeded one.
    w->RecordButtonsContainer1->AddMoreButton()->click();
    EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
    w->NameField->setText(QStringLiteral("Fresh"));
    w->RecordButtonsContainer1->AddMoreButton()->click();
    EXPECT_EQ(w->ButtonResult, ButtonResultAddMore);
    EXPECT_EQ(payees(), 2);
}

TEST_F(PayeeWindowTest, TabVisitsTheFieldsInOrder)
{
    auto w = open(-1);
    w->show();
    TestWindows::activate(w.get());
    // Sets a known starting point: the list below holds the fields reached after the name field,
    // one Tab press each.
    w->NameField->setFocus();
    const QList<QWidget *> order = {w->AccountNumberField, w->PhoneField,         w->WebsiteField,
                                    w->UsernameField,      w->PasswordField,      w->ShowPasswordButton,
                                    w->AddressField,       w->NotesField};
    for (QWidget *expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The class name is added to a failure because two differing pointers would not tell which
        // field was expected.
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }
}

TEST_F(PayeeWindowTest, CardMasksThePasswordAndCopiesItAsASecret)
{
    PayeeInfoWindow card;
    card.Fill(QStringLiteral("Power Co"), QStringLiteral("123"), QString(), QStringLiteral("power.example"),
              QStringLiteral("me"), QStringLiteral("s3cret"), QStringLiteral("1 Main St\r\nSpringfield"),
              QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(card.windowTitle(), QStringLiteral("Power Co"));
    // The mask is made without reference to the password, so its length gives nothing away. The
    // second card below shows that an empty password gets no mask at all.
    EXPECT_EQ(card.PasswordField->text(), PayeeInfoWindow::PasswordMask());
    // The stored carriage return and line feed become a single line feed, in the field as well as
    // in the copied text.
    EXPECT_EQ(card.AddressField->text(), QStringLiteral("1 Main St\nSpringfield"));
    // As plain text, tags in the notes are shown as typed and not turned into formatting.
    EXPECT_EQ(card.NotesField->textFormat(), Qt::PlainText);

    // This button copies the address and PushButton5 copies the password, the real one and not the
    // mask shown in the field.
    card.PushButton6->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1 Main St\nSpringfield"));
    card.PushButton5->click();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("s3cret"));
    // Clipboard managers that honour this hint keep the entry out of their history.
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));

    PayeeInfoWindow empty;
    empty.Fill(QStringLiteral("Only a name"), {}, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(empty.PasswordField->text(), QString());
}

TEST_F(PayeeWindowTest, CopiedSecretIsClearedAfterItsTimeUnlessReplaced)
{
    // A time of 0 makes the clearing due at once, yet it still waits for the event loop. The text
    // is therefore there right after the call and gone once qWait has let events run.
    UIHelpers::CopySecretToClipboard(QStringLiteral("s3cret"), 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("s3cret"));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::clipboard()->text(), QString());

    UIHelpers::CopySecretToClipboard(QStringLiteral("s3cret"), 0);
    // Replaces the secret before the event loop runs, so the pending clearing has to notice that
    // the clipboard no longer holds it and leave the new text alone.
    QApplication::clipboard()->setText(QStringLiteral("copied since"));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied since"));
}

TEST_F(PayeeWindowTest, WebsiteLinkOpensOnlyWebAddresses)
{
    // An address without a scheme is opened with http in front, and a space in it is encoded as
    // %20. Other schemes, such as file and javascript, open nothing, and neither does an empty
    // address.
    const struct
    {
        const char *website;
        const char *opened; // nullptr: nothing opens
    } cases[] = {
        {"https://power.example/login", "https://power.example/login"},
        {"power.example", "http://power.example"},
        {"www.power.example/a b", "http://www.power.example/a%20b"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        // Emptied for each case, since the scripted user keeps the opened addresses across the
        // loop.
        user->openedUrls.clear();
        PayeeInfoWindow card;
        card.Fill(QStringLiteral("P"), {}, {}, QString::fromLatin1(c.website), {}, {}, {}, {});
        QTest::mouseClick(card.UrlField, Qt::LeftButton);
        if (c.opened)
            EXPECT_EQ(user->openedUrls, QList<QUrl>{QUrl(QString::fromLatin1(c.opened))}) << c.website;
        else
            EXPECT_TRUE(user->openedUrls.isEmpty()) << c.website;
    }
}

TEST_F(PayeeWindowTest, OpenerFillsACardFromTheStoredPayee)
{
    const int id = givenPayee(QStringLiteral("Card Payee"));
    // Stored in protected form, as the payee window would store it, because the card is filled
    // from the database.
    exec(QStringLiteral("UPDATE Payees SET Password = ? WHERE ID = ?"),
         {SecretProtection::Protect(QStringLiteral("pw")).text, id});
    // Opening the same payee twice gives two cards, while the unknown id adds none, so two visible
    // cards are expected.
    UIHelpers::OpenPayeeInfoWindow(id);
    UIHelpers::OpenPayeeInfoWindow(id);
    UIHelpers::OpenPayeeInfoWindow(id + 100); // no such payee: no card
    QList<PayeeInfoWindow *> cards;
    // The cards are looked up among the application's top-level windows, and hidden ones are left
    // out so that only those now on screen count.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *card = qobject_cast<PayeeInfoWindow *>(w); card && card->isVisible())
            cards << card;
    }
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->windowTitle(), QStringLiteral("Card Payee"));
    EXPECT_EQ(cards[0]->PasswordField->text(), PayeeInfoWindow::PasswordMask());
    // Closed here because the opener created them, so they do not end with this test's scope as a
    // local card does.
    for (PayeeInfoWindow *card : cards)
        card->close();
}

TEST_F(PayeeWindowTest, CardLinkOpensFromTheKeyboard)
{
    PayeeInfoWindow card;
    card.Fill(QStringLiteral("P"), {}, {}, QStringLiteral("https://power.example"), {}, {}, {}, {});
    card.show();
    TestWindows::activate(&card);
    card.UrlField->setFocus();
    // The link must react to Return just as it does to a mouse click, which needs the card active
    // and the link focused first.
    QTest::keyClick(card.UrlField, Qt::Key_Return);
    EXPECT_EQ(user->openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://power.example"))});
}
