#include "store/lifecycle/WizardWindow.h"

#include "core/App.h"
#include "platform/sql/LeftoverRecord.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include "InTheWay.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QImage>
#include <QPushButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

// Stands in for the QIF import assistant, found by its class name.
class ImportQifWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportQifWindow)

public:
    using QWidget::QWidget;
};

namespace {

class WizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        dataFolder = newTestFolder(QStringLiteral("data"));
        Preferences::DataFolderPath = dataFolder;
        WizardWindow::SetPageTurnPauses(0, 0);
        // Stand-in editors: each records what was opened; the account editor
        // stores an account as Record would.
        for (const auto editor : {UIHelpers::ItemEditor::Account, UIHelpers::ItemEditor::Reminder,
                                  UIHelpers::ItemEditor::Budget}) {
            UIHelpers::RegisterItemEditor(editor, [this, editor](const UIHelpers::ItemEditorRequest &request) {
                opened << QStringLiteral("%1:%2").arg(int(editor)).arg(request.itemId);
                return new ButtonResultWindow();
            });
        }
        user->onModal = [this](QWidget *window) {
            auto *editor = qobject_cast<ButtonResultWindow *>(window);
            ASSERT_TRUE(editor);
            editor->ButtonResult = editorResults.isEmpty() ? int(ButtonResultOk) : editorResults.takeFirst();
            if (opened.last().startsWith(QStringLiteral("0:")) && editor->ButtonResult != ButtonResultCancel)
                App::MainDatabase->SqlExecuteFailsafe(
                    QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Checking', 0)"), true);
        };
        wizard = std::make_unique<WizardWindow>();
        wizard->EnsureOpen();
    }
    void TearDown() override
    {
        wizard.reset();
        if (App::MainDatabase)
            App::MainDatabase->close();
        App::ResetState();
        for (const auto editor : {UIHelpers::ItemEditor::Account, UIHelpers::ItemEditor::Reminder,
                                  UIHelpers::ItemEditor::Budget})
            UIHelpers::RegisterItemEditor(editor, {});
        Preferences::DataFolderPath.clear();
    }

    void next() { wizard->NextButton()->click(); }
    QString filePath(const QString &name) const { return QDir(dataFolder).filePath(name); }
    QVariant scalar(const QString &sql)
    {
        RecordSetPtr rows = App::MainDatabase->SqlSelectFailsafe(sql);
        return rows->eof() ? QVariant() : rows->fieldAt(0).value();
    }
    // Creates the file under the preset name and stands on the currency page.
    void givenFileCreated()
    {
        next();
        ASSERT_EQ(wizard->CurrentPage(), 1);
        ASSERT_TRUE(App::MainDatabase);
    }

    ScopedScriptedInteraction user;
    QString dataFolder;
    std::unique_ptr<WizardWindow> wizard;
    QStringList opened;
    QList<int> editorResults;
};

TEST_F(WizardTest, OpensOnTheNamePageWithThePresetNameSelected)
{
    EXPECT_EQ(wizard->CurrentPage(), 0);
    EXPECT_EQ(wizard->FilenameField()->text(), QStringLiteral("My Finances"));
    EXPECT_EQ(wizard->FilenameField()->selectedText(), QStringLiteral("My Finances"));
    EXPECT_FALSE(wizard->BackButton()->isVisibleTo(wizard.get()));
    EXPECT_EQ(wizard->NextButton()->text(), QStringLiteral("&Continue"));
    EXPECT_EQ(wizard->MainPanel()->tabText(3), QStringLiteral("4. Bills && Reminders"));

    wizard->FilenameField()->setCursorPosition(11);
    QTest::keyClicks(wizard->FilenameField(), QStringLiteral("a:b/"));
    EXPECT_EQ(wizard->FilenameField()->text(), QStringLiteral("My Financesab/"));
    EXPECT_EQ(user->beeps, 1);

    QTabBar *tabs = wizard->MainPanel()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    EXPECT_EQ(wizard->CurrentPage(), 0) << "tabs are not clickable";
}

TEST_F(WizardTest, AFullRunCreatesTheNamedFileWithItsBaseCurrencyCategoriesAndPassword)
{
    wizard->FilenameField()->setText(QStringLiteral(" Household "));
    next();
    const QString path = filePath(QStringLiteral(" Household .cqd"));
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_EQ(App::MainDatabase->databaseFile(), path);
    EXPECT_FALSE(wizard->FilenameField()->isEnabled());
    EXPECT_TRUE(wizard->PageChecked(0));
    EXPECT_EQ(wizard->BaseCurrencyPopup()->currentText(), QStringLiteral("United States Dollar (USD)"));

    wizard->BaseCurrencyPopup()->setCurrentIndex(wizard->BaseCurrencyPopup()->findText(QStringLiteral("Euro (EUR)")));
    ASSERT_GE(wizard->BaseCurrencyPopup()->currentIndex(), 0);
    next();
    EXPECT_EQ(wizard->CurrentPage(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Currencies WHERE BaseCurrency <> 0")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Code FROM Currencies WHERE BaseCurrency <> 0")).toString(),
              QStringLiteral("EUR"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Rate FROM Currencies WHERE Code = 'EUR'")).toDouble(), 1.0);
    EXPECT_EQ(App::BaseDecimalPlaces, scalar(QStringLiteral("SELECT Decimals FROM Currencies WHERE Code = 'EUR'")));

    next();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("You must setup at least one account before you can continue."));
    EXPECT_EQ(wizard->CurrentPage(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Accounts WHERE Type = 10")).toInt(), 0);

    wizard->AddAccountButton()->click();
    next();
    EXPECT_EQ(wizard->CurrentPage(), 3);
    EXPECT_GT(scalar(QStringLiteral("SELECT count(*) FROM Accounts WHERE Type = 10")).toInt(), 40);

    next();
    next();
    ASSERT_EQ(wizard->CurrentPage(), 5);
    wizard->PasswordField()->setText(QStringLiteral("Secret"));
    wizard->VerifyField()->setText(QStringLiteral("secret"));
    next();
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Both passwords do not match, please try again."));
    EXPECT_EQ(wizard->CurrentPage(), 5);
    EXPECT_TRUE(wizard->PasswordField()->text().isEmpty());
    EXPECT_TRUE(wizard->VerifyField()->text().isEmpty());
    EXPECT_TRUE(sqldb::hasPlainSqliteHeader(path));

    wizard->PasswordField()->setText(QStringLiteral("Secret"));
    wizard->VerifyField()->setText(QStringLiteral("Secret"));
    next();
    EXPECT_EQ(wizard->CurrentPage(), 6);
    EXPECT_FALSE(sqldb::hasPlainSqliteHeader(path));
    EXPECT_EQ(wizard->NextButton()->text(), QStringLiteral("&Finish"));

    next();
    EXPECT_TRUE(user->questions.isEmpty()) << "Finish closes without asking";
    ASSERT_TRUE(App::MainDatabase) << "Finish keeps the file";
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Accounts WHERE Type <> 10")).toInt(), 1);
}

TEST_F(WizardTest, GoingBackKeepsChecksAndTheCreatedFile)
{
    givenFileCreated();
    wizard->BackButton()->click();
    EXPECT_EQ(wizard->CurrentPage(), 0);
    EXPECT_FALSE(wizard->BackButton()->isVisibleTo(wizard.get()));
    EXPECT_TRUE(wizard->PageChecked(0));
    next();
    EXPECT_EQ(wizard->CurrentPage(), 1) << "the existing file is kept, nothing is created again";
    EXPECT_TRUE(user->questions.isEmpty());
    EXPECT_EQ(QDir(dataFolder).entryList(QDir::Files), QStringList{QStringLiteral("My Finances.cqd")});
}

// A double-click on Continue turns one page: the second click of the pair
// must not run the step of the page it lands on.
TEST_F(WizardTest, ADoubleClickOnContinueTurnsOnePage)
{
    wizard->show();
    ASSERT_EQ(wizard->CurrentPage(), 0);
    // As the platform delivers a double-click: press, release, then a second
    // press followed by the double-click event, and a release.
    ulong time = 100000;
    const auto send = [&](QWidget *button, QEvent::Type type, ulong at) {
        const QPointF centre = QRectF(button->rect()).center();
        QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(at);
        QApplication::sendEvent(button, &event);
    };
    const auto doubleClick = [&](QWidget *button) {
        send(button, QEvent::MouseButtonPress, time);
        send(button, QEvent::MouseButtonRelease, time + 60);
        send(button, QEvent::MouseButtonPress, time + 150);
        send(button, QEvent::MouseButtonDblClick, time + 150);
        send(button, QEvent::MouseButtonRelease, time + 210);
        time += 5000;
    };
    doubleClick(wizard->NextButton());
    EXPECT_EQ(wizard->CurrentPage(), 1);
    doubleClick(wizard->NextButton());
    EXPECT_EQ(wizard->CurrentPage(), 2);
    // Two clicks far apart are two clicks.
    send(wizard->BackButton(), QEvent::MouseButtonPress, time);
    send(wizard->BackButton(), QEvent::MouseButtonRelease, time + 60);
    send(wizard->BackButton(), QEvent::MouseButtonPress, time + 3000);
    send(wizard->BackButton(), QEvent::MouseButtonRelease, time + 3060);
    EXPECT_EQ(wizard->CurrentPage(), 0);
}

// Driven from the keyboard alone, every page hands the keyboard to its own
// first control (or to Continue where it has none it can take), whether it
// is reached by Return or by Go Back: a Space meant for that control never
// lands on Cancel.
TEST_F(WizardTest, EachPageGivesTheKeyboardToItsOwnControlAfterReturnAndGoBack)
{
    for (const bool withBudgetEditor : {true, false}) {
        SCOPED_TRACE(withBudgetEditor ? "every editor" : "no budget editor");
        if (!withBudgetEditor) {
            // A page whose only control is off: Continue takes the keyboard.
            wizard.reset();
            App::MainDatabase.reset();
            QDir(dataFolder).removeRecursively();
            QDir().mkpath(dataFolder);
            UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Budget, {});
            wizard = std::make_unique<WizardWindow>();
        }
        wizard->show();
        TestWindows::activate(wizard.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
        // The name cannot change once its file is made: then the first page
        // has only Continue.
        QWidget *const owners[WizardWindow::kPageCount] = {
            wizard->NextButton(),
            wizard->BaseCurrencyPopup(),
            wizard->AddAccountButton(),
            wizard->AddReminderButton(),
            withBudgetEditor ? static_cast<QWidget *>(wizard->AddBudgetButton()) : wizard->NextButton(),
            wizard->PasswordField(),
            wizard->NextButton(),
        };
        const auto focusName = [] {
            QWidget *focus = QApplication::focusWidget();
            return focus ? focus->objectName().toStdString() : std::string("nothing");
        };
        const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
        };
        // The control that has the keyboard wears the focus mark: the style
        // is told so, and the control looks other than without the keyboard.
        const auto marked = [&](QWidget *control) {
            if (QApplication::focusWidget() != control)
                return testing::AssertionFailure() << "the keyboard is on " << focusName();
            QStyleOption option;
            option.initFrom(control);
            if (!option.state.testFlag(QStyle::State_HasFocus)
                || !option.state.testFlag(QStyle::State_KeyboardFocusChange))
                return testing::AssertionFailure() << "the style is told to draw no focus mark";
            // Continue, the default button, wears its frame either way, and
            // Space and Return both press it.
            if (control == wizard->NextButton())
                return testing::AssertionSuccess();
            const QImage withKeyboard = control->grab().toImage();
            wizard->CancelButton()->setFocus(Qt::OtherFocusReason);
            const QImage without = control->grab().toImage();
            control->setFocus(Qt::OtherFocusReason);
            if (withKeyboard == without)
                return testing::AssertionFailure() << control->objectName().toStdString()
                                                   << " looks the same with the keyboard and without";
            return testing::AssertionSuccess();
        };
        EXPECT_EQ(QApplication::focusWidget(), wizard->FilenameField()) << focusName();
        for (int page = 1; page < WizardWindow::kPageCount; ++page) {
            if (page == 3) {
                // The accounts page wants an account: Space on its button adds one.
                press(Qt::Key_Space);
                ASSERT_TRUE(user->questions.isEmpty()) << user->questions.first().text.toStdString();
                ASSERT_FALSE(opened.isEmpty());
                EXPECT_TRUE(opened.last().startsWith(QStringLiteral("0:")));
            }
            press(Qt::Key_Return);
            ASSERT_EQ(wizard->CurrentPage(), page);
            EXPECT_EQ(QApplication::focusWidget(), owners[page]) << "Return to page " << page << ": " << focusName();
            EXPECT_TRUE(marked(owners[page])) << "page " << page;
            // Go Back's key: the button shows itself pressed a moment before it acts.
            press(Qt::Key_G, Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return wizard->CurrentPage() == page - 1; }, 2000));
            EXPECT_EQ(QApplication::focusWidget(), owners[page - 1])
                << "Go Back to page " << page - 1 << ": " << focusName();
            EXPECT_TRUE(marked(owners[page - 1])) << "back on page " << page - 1;
            press(Qt::Key_Return);
            ASSERT_EQ(wizard->CurrentPage(), page);
            EXPECT_EQ(QApplication::focusWidget(), owners[page]) << "Return again to page " << page << ": "
                                                                  << focusName();
        }
        EXPECT_TRUE(user->questions.isEmpty());
    }
}

TEST_F(WizardTest, NamesThatCannotBeAFileInTheDataFolderAreRefused)
{
    const struct
    {
        const char *name;
        const char *message;
    } cases[] = {
        {"   ", "Please enter a name for your new Coinquill file."},
        {"../Elsewhere", "The name of your new Coinquill file cannot contain \"/\"."},
        {"sub/name", "The name of your new Coinquill file cannot contain \"/\"."},
    };
    for (const auto &c : cases) {
        user->messages.clear();
        wizard->FilenameField()->setText(QString::fromUtf8(c.name));
        next();
        EXPECT_EQ(wizard->CurrentPage(), 0) << c.name;
        ASSERT_EQ(user->messages.size(), 1) << c.name;
        EXPECT_EQ(user->messages[0].text, QString::fromUtf8(c.message));
    }
    EXPECT_FALSE(App::MainDatabase);
    EXPECT_TRUE(QDir(dataFolder).isEmpty());
}

TEST_F(WizardTest, AnExistingFileIsReplacedOnlyAfterYes)
{
    QFile existing(filePath(QStringLiteral("My Finances.cqd")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    user->answers.enqueue(1);
    next();
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_EQ(user->questions[0].text,
              QStringLiteral("A file named 'My Finances.cqd' already exists, do you want to overwrite it?"));
    EXPECT_EQ(wizard->CurrentPage(), 0);
    EXPECT_EQ(existing.size(), 3);

    user->answers.enqueue(0);
    next();
    EXPECT_EQ(wizard->CurrentPage(), 1);
    EXPECT_TRUE(sqldb::hasPlainSqliteHeader(existing.fileName()));
}

// Something of the user's under the name the old file is kept aside under
// (a folder, or a file brought in by a sync tool) neither stops the
// overwrite nor is touched: the old file is kept under another name of the
// program's, and the user's thing stays as it was.
TEST_F(WizardTest, ALookAlikeOfTheKeptNameIsLeftAloneAndDoesNotStopTheOverwrite)
{
    const QString existing = filePath(QStringLiteral("My Finances.cqd"));
    ASSERT_TRUE(AppDatabase::CreateNewDatabase(existing));
    const QString lookAlike = filePath(QStringLiteral(".My Finances.cqd.cqkept"));
    {
        QFile file(lookAlike);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own notes");
    }
    user->answers.enqueue(0);
    wizard->FilenameField()->setText(QStringLiteral("My Finances"));
    next();
    EXPECT_EQ(wizard->CurrentPage(), 1);
    EXPECT_TRUE(user->errors.isEmpty());
    QFile file(lookAlike);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's own notes"));
}

TEST_F(WizardTest, AFailedBaseCurrencySwitchLeavesTheOldBaseAndThePage)
{
    givenFileCreated();
    App::MainDatabase->SqlExecuteFailsafe(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Currencies WHEN NEW.BaseCurrency = 1 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
        true);
    wizard->BaseCurrencyPopup()->setCurrentIndex(wizard->BaseCurrencyPopup()->findText(QStringLiteral("Euro (EUR)")));
    next();

    EXPECT_EQ(wizard->CurrentPage(), 1);
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Code) FROM Currencies WHERE BaseCurrency <> 0")).toString(),
              QStringLiteral("USD"));
}

TEST_F(WizardTest, AddMoreOpensAnotherBlankEditorUntilRecordOrCancel)
{
    givenFileCreated();
    editorResults = {ButtonResultAddMore, ButtonResultAddMore, ButtonResultCancel};
    wizard->AddReminderButton()->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("1:-1"), QStringLiteral("1:-1"), QStringLiteral("1:-1")}));
    opened.clear();
    wizard->AddBudgetButton()->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("2:-1")});
}

TEST_F(WizardTest, AddButtonsAreEnabledOnlyForRegisteredEditors)
{
    EXPECT_TRUE(wizard->AddReminderButton()->isEnabled());
    EXPECT_TRUE(wizard->AddBudgetButton()->isEnabled());
    // No budget editor in this build: its button is off instead of doing nothing.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Budget, {});
    wizard = std::make_unique<WizardWindow>();
    wizard->EnsureOpen();
    EXPECT_TRUE(wizard->AddReminderButton()->isEnabled());
    EXPECT_FALSE(wizard->AddBudgetButton()->isEnabled());
}

TEST_F(WizardTest, CancelAsksAndYesDeletesTheHalfMadeFile)
{
    givenFileCreated();
    const QString path = App::MainDatabase->databaseFile();

    user->answers.enqueue(1); // No
    wizard->CancelButton()->click();
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_EQ(wizard->CurrentPage(), 1);

    user->answers.enqueue(0); // Yes
    wizard->close(); // the close box behaves as Cancel
    EXPECT_FALSE(App::MainDatabase);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(user->questions.size(), 2);
    EXPECT_EQ(user->questions[0].text, QStringLiteral("Are you sure you want to cancel setting up your new file?"));
    EXPECT_EQ(user->questions[0].title, QStringLiteral("Cancel?"));
}

TEST_F(WizardTest, AnOpenQifImportKeepsTheAssistantOpenAndAfterFinishNothingIsAskedOrDeleted)
{
    givenFileCreated();
    const QString path = App::MainDatabase->databaseFile();
    App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Cash', 2)"), true);
    ImportQifWindow import;
    import.show();

    user->answers.enqueue(0);
    QTest::keyClick(wizard.get(), Qt::Key_Escape); // Escape is Cancel
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Please close the QIF Assistant before canceling setup."));
    ASSERT_TRUE(App::MainDatabase);

    while (wizard->CurrentPage() < WizardWindow::kPageCount - 1)
        next();
    const qsizetype asked = user->questions.size();
    next(); // Finish
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Please close the QIF Assistant before canceling setup."));
    import.close();
    wizard->CancelButton()->click();
    EXPECT_EQ(user->questions.size(), asked) << "after Finish no question is asked";
    ASSERT_TRUE(App::MainDatabase) << "and the file is kept";
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(WizardTest, CancelBeforeAnyFileExistsDeletesNothing)
{
    // Even a file left open by someone else is not the assistant's to delete.
    const QString other = filePath(QStringLiteral("Other.cqd"));
    App::MainDatabase = AppDatabase::CreateNewDatabase(other);
    ASSERT_TRUE(App::MainDatabase);
    user->answers.enqueue(0);
    wizard->CancelButton()->click();
    EXPECT_TRUE(QFileInfo::exists(other));
}

// An old data file of some size: transactions in an account, readable by
// the group as a user's own file may be.
void givenOldDataFile(const QString &path, int transactions)
{
    auto db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Old savings', 0)"), true);
    db->BeginTransactionFailsafe();
    for (int i = 0; i < transactions; ++i)
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, Number) VALUES (1, ?)"),
                               {QStringLiteral("N%1").arg(i)}, false);
    db->CommitTransactionFailsafe();
    db->close();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
}

int modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Every way out but Finish after the overwrite (Cancel, the close box,
// Escape, the window going away) puts the old file back under its name as it
// was, mode and content; until then it is kept aside, owner-only, and the new
// file under the name has the old file's mode, as every file written over.
TEST_F(WizardTest, AnOverwriteIsUndoneByEveryCloseButFinish)
{
    const QString existing = filePath(QStringLiteral("Home.cqd"));
    givenOldDataFile(existing, 300);
    const QByteArray hash = fileHash(existing);
    enum class Way { CancelButton, CloseBox, Escape, Destroyed };
    for (const Way way : {Way::CancelButton, Way::CloseBox, Way::Escape, Way::Destroyed}) {
        SCOPED_TRACE(int(way));
        wizard = std::make_unique<WizardWindow>();
        wizard->EnsureOpen();
        wizard->FilenameField()->setText(QStringLiteral("Home"));
        user->answers.enqueue(0); // Yes, overwrite
        next();
        ASSERT_EQ(wizard->CurrentPage(), 1);
        ASSERT_TRUE(App::MainDatabase);
        // Kept under a name of its own, with a random part.
        const QStringList keptNames =
            QDir(dataFolder).entryList({QStringLiteral(".Home.cqd.cqkept-*")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(keptNames.size(), 1);
        const QString kept = filePath(keptNames.first());
        EXPECT_EQ(modeOf(existing), 0644);
        EXPECT_EQ(fileHash(kept), hash);
        EXPECT_EQ(modeOf(kept), 0600);

        user->answers.enqueue(0); // Yes, cancel
        switch (way) {
        case Way::CancelButton:
            wizard->CancelButton()->click();
            break;
        case Way::CloseBox:
            wizard->close();
            break;
        case Way::Escape:
            QTest::keyClick(wizard.get(), Qt::Key_Escape);
            break;
        case Way::Destroyed:
            user->answers.clear();
            wizard.reset();
            break;
        }
        EXPECT_FALSE(App::MainDatabase);
        EXPECT_EQ(fileHash(existing), hash);
        EXPECT_EQ(modeOf(existing), 0644);
        EXPECT_FALSE(QFileInfo::exists(kept));
        EXPECT_EQ(QDir(dataFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("Home.cqd")});
    }
    auto old = AppDatabase::LoadDatabase(existing, nullptr, false);
    ASSERT_TRUE(old);
    RecordSetPtr rows = old->SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM Transactions"));
    EXPECT_EQ(rows->fieldAt(0).integerValue(), 300);
}

// A file another program renames over the name while the assistant runs is
// that program's: Cancel puts the old file back only over the assistant's
// own new file, so here both files stay, and the user is told where the old
// one is.
TEST_F(WizardTest, ACancelledOverwriteNeverPutsTheOldFileOverAFileAnotherProgramPutThere)
{
    const QString existing = filePath(QStringLiteral("Home.cqd"));
    givenOldDataFile(existing, 300);
    const QByteArray hash = fileHash(existing);
    wizard = std::make_unique<WizardWindow>();
    wizard->EnsureOpen();
    wizard->FilenameField()->setText(QStringLiteral("Home"));
    user->answers.enqueue(0); // Yes, overwrite
    next();
    ASSERT_EQ(wizard->CurrentPage(), 1);
    const QStringList keptNames =
        QDir(dataFolder).entryList({QStringLiteral(".Home.cqd.cqkept-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(keptNames.size(), 1);
    const QString kept = filePath(keptNames.first());
    const QString incoming = filePath(QStringLiteral("incoming.part"));
    {
        QFile theirs(incoming);
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.write("another program's file");
    }
    ASSERT_EQ(std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(existing).constData()), 0);
    user->messages.clear();
    user->answers.enqueue(0); // Yes, cancel
    wizard->CancelButton()->click();
    EXPECT_EQ(fileBytes(existing), QByteArray("another program's file"));
    EXPECT_EQ(fileHash(kept), hash) << "the old file was not kept";
    ASSERT_FALSE(user->messages.isEmpty()) << "the user was not told where the old file is";
    EXPECT_TRUE(user->messages.last().text.contains(kept)) << user->messages.last().text.toStdString();
    for (const sqldb::LeftoverRecord &record : sqldb::leftoverRecords()) {
        if (record.leftover == kept)
            sqldb::dropLeftoverRecord(record);
    }
}

TEST_F(WizardTest, AnOverwriteIsFinalOnlyAtFinish)
{
    const QString existing = filePath(QStringLiteral("Home.cqd"));
    givenOldDataFile(existing, 3);
    wizard->FilenameField()->setText(QStringLiteral("Home"));
    user->answers.enqueue(0);
    next();
    ASSERT_TRUE(App::MainDatabase);
    next();
    wizard->AddAccountButton()->click();
    next();
    next();
    next();
    ASSERT_EQ(wizard->CurrentPage(), 5);
    // The password rewrites the new file while the old one is kept aside.
    wizard->PasswordField()->setText(QStringLiteral("Secret"));
    wizard->VerifyField()->setText(QStringLiteral("Secret"));
    next();
    ASSERT_EQ(wizard->CurrentPage(), 6);
    EXPECT_EQ(QDir(dataFolder).entryList({QStringLiteral(".Home.cqd.cqkept-*")}, QDir::Files | QDir::Hidden).size(), 1);
    next(); // Finish
    EXPECT_TRUE(user->errors.isEmpty());
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_EQ(App::MainDatabase->databaseFile(), existing);
    EXPECT_FALSE(sqldb::hasPlainSqliteHeader(existing));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 0);
    // The old file's mode, as every file written over keeps it.
    EXPECT_EQ(modeOf(existing), 0644);
    EXPECT_EQ(QDir(dataFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("Home.cqd")});
}

// An old file with a journal of a stopped writer and a second name: the
// journal goes aside with it and comes back with it, and the other name
// keeps the old file throughout.
TEST_F(WizardTest, ACancelledOverwriteGivesTheOldFileBackWithItsJournalAndLinks)
{
    const QString existing = filePath(QStringLiteral("My Finances.cqd"));
    givenOldDataFile(existing, 5);
    ASSERT_TRUE(givenInTheWay(existing, true, false));
    const QString other = filePath(QStringLiteral("Linked My Finances.cqd"));
    const QByteArray hash = fileHash(existing);
    const QByteArray journal = fileHash(existing + QStringLiteral("-journal"));

    user->answers.enqueue(0);
    next();
    ASSERT_EQ(wizard->CurrentPage(), 1);
    EXPECT_EQ(fileHash(other), hash);
    EXPECT_FALSE(QFileInfo::exists(existing + QStringLiteral("-journal")));
    EXPECT_EQ(modeOf(other), 0644) << "the other name is left as its user made it";

    user->answers.enqueue(0);
    wizard->CancelButton()->click();
    EXPECT_EQ(fileHash(existing), hash);
    EXPECT_EQ(fileHash(existing + QStringLiteral("-journal")), journal);
    EXPECT_EQ(fileHash(other), hash);
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
}

// An old file this user may not even read cannot be kept aside to come back:
// it is not overwritten, and the user is told why.
TEST_F(WizardTest, AnOldFileThatCannotBeOpenedIsNotOverwritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser opens any file";
    const QString existing = filePath(QStringLiteral("My Finances.cqd"));
    givenOldDataFile(existing, 1);
    const QByteArray hash = fileHash(existing);
    ASSERT_TRUE(QFile::setPermissions(existing, {}));
    user->answers.enqueue(0);
    next();
    EXPECT_EQ(wizard->CurrentPage(), 0);
    EXPECT_FALSE(App::MainDatabase);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].message.startsWith(QStringLiteral("Error deleting old file\n")))
        << user->errors[0].message.toStdString();
    EXPECT_EQ(QDir(dataFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("My Finances.cqd")});
    ASSERT_TRUE(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(fileHash(existing), hash);
}

} // namespace

#include "WizardWindowTest.moc"
