/*
 * Drives GuiInteraction's modal dialogs, file choosers, message boxes and browser fallback with
 * real Qt widgets, and checks what the user would see. Its calls block until their window closes,
 * so a test first queues a zero-delay timer, then makes the call. The timer fires inside the
 * window's own event loop, records what it finds in the test's locals and closes the window. The
 * expectations run after the call returns. Some tests also change program-wide state, namely the
 * main window pointer, the installed Interaction, the web host and the browser starter, and put it
 * back at their end.
 */
#include "app/GuiInteraction.h"

#include "core/App.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>

#include <unistd.h>

namespace {

// What a window looked like to the window manager while it ran modally.
struct Seen
{
    // These defaults differ from what the test expects, so a run whose callback recorded nothing
    // fails instead of passing by chance.
    Qt::WindowType type = Qt::Widget;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *parent = nullptr;
};

// Runs the dialog and returns what it looked like while up. The reference to the local result
// stays good because runModal returns only after the callback has rejected the dialog. The caller
// still owns the dialog.
Seen runOver(QWidget *parent, QDialog *dialog)
{
    Seen seen;
    // Must be queued before runModal, which blocks. With the dialog as context object, Qt drops
    // the callback if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, &seen] {
        seen = {dialog->windowType(), dialog->windowModality(), dialog->parentWidget()};
        dialog->reject();
    });
    GuiInteraction().runModal(dialog, parent);
    return seen;
}

// The window type must survive extra flags such as a frameless or customized title bar.
// windowType() masks those hints off, so one comparison with Qt::Dialog serves the three sets of
// flags.
TEST(GuiInteractionModal, ADialogOverAParentStaysAWindowModalDialog)
{
    QWidget parent;
    for (Qt::WindowFlags flags : {Qt::WindowFlags(Qt::Dialog), Qt::Dialog | Qt::FramelessWindowHint,
                                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint}) {
        // Made without a parent, so the parent seen later can only have been set by runModal.
        auto *dialog = new QDialog(nullptr, flags);
        const Seen seen = runOver(&parent, dialog);
        EXPECT_EQ(seen.type, Qt::Dialog) << flags; // never Qt::Tool
        EXPECT_EQ(seen.modality, Qt::WindowModal);
        EXPECT_EQ(seen.parent, &parent);
        // Deleted while the parent still lives: a QWidget removes itself from its parent's
        // children, so the parent on the stack does not delete it a second time.
        delete dialog;
    }
}

// A file dialog with a prompt shows it above everything else; its title is
// the caption. Cancelling answers an empty path.
TEST(GuiInteractionFiles, TheDialogShowsItsPromptAboveTheFilesAndTheCaptionAsTitle)
{
    QTemporaryDir folder;
    struct Kind
    {
        // The name only labels a failure; the caption is both passed to the chooser and expected
        // back as the window title.
        const char *name;
        QString caption;
        std::function<QString()> run;
    };
    GuiInteraction ui;
    // The lambdas hold references to ui and folder, which must outlive this list.
    const QList<Kind> kinds = {
        {"open", QStringLiteral("Open File"), [&] { return ui.chooseOpenFile(nullptr, QStringLiteral("Open File"), folder.path(),
                                                QStringLiteral("Data (*.cqd)"), QStringLiteral("Select the Data File to Open")); }},
        {"save", QStringLiteral("Backup File"), [&] { return ui.chooseSaveFile(nullptr, QStringLiteral("Backup File"), folder.filePath(QStringLiteral("a.cqb")),
                                                QStringLiteral("Backup (*.cqb)"), QStringLiteral("Select the Backup Location")); }},
        {"folder", QStringLiteral("Folder"), [&] { return ui.chooseFolder(nullptr, QStringLiteral("Folder"), folder.path(),
                                                QStringLiteral("Select the Folder")); }},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        QString title;
        QString prompt;
        bool onTop = false;
        // If no file dialog is found, title and prompt stay empty and the checks after the call
        // fail.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            if (auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(GuiInteraction::kPromptLabelName))) {
                prompt = label->text();
                // Lets the layout place the children before their geometry is compared.
                dialog->adjustSize();
                onTop = true;
                // geometry() is relative to the parent, so only direct children are measured in
                // the dialog's own coordinates. Hidden children and those that are windows of
                // their own do not count. With a label at top 9 and height 20, bottom() is 28: a
                // neighbour starting at 28 passes, one starting at 27 clears onTop.
                const QList<QWidget *> others = dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
                for (const QWidget *other : others) {
                    if (other != label && other->isVisibleTo(dialog) && !other->isWindow()
                        && other->geometry().top() < label->geometry().bottom())
                        onTop = false;
                }
            }
            dialog->reject();
        });
        EXPECT_TRUE(kind.run().isEmpty());
        EXPECT_EQ(title, kind.caption);
        // The three prompts share this beginning, so one check serves them all; a missing label
        // leaves the prompt empty and fails here.
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("Select the "))) << prompt.toStdString();
        EXPECT_TRUE(onTop);
    }
}

// A looping link, or a name longer than the system takes, typed in the open
// or the save dialog gets the program's own words, not the toolkit's "File
// not found", and the dialog stays for another name.
TEST(GuiInteractionFiles, ALoopingLinkOrATooLongNameTypedInADialogGetsTheProgramsWords)
{
    QTemporaryDir folder;
    const QString loop = folder.filePath(QStringLiteral("Loop.cqd"));
    // The link points to itself, so resolving it can never reach a file. The assertion stops the
    // test where the link cannot be made.
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    // 300 letters and the four of the suffix make 304 characters, above the 255 bytes that common
    // Linux file systems allow for one name.
    const QString tooLong = folder.filePath(QString(300, QLatin1Char('n')) + QStringLiteral(".cqd"));
    GuiInteraction ui;
    const struct
    {
        const char *name;
        QString typed;
        bool save;
        const char *words;
    } cases[] = {
        {"a looping link in the open dialog", loop, false, "is a link that leads round in a circle"},
        {"a looping link in the save dialog", loop, true, "is a link that leads round in a circle"},
        {"a too long name in the open dialog", tooLong, false, "is too long"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString said;
        bool stayed = false;
        // Three timers are nested, each queued before the step that may block. This one runs in
        // the file dialog's loop and accepts the typed name; the second answers the message box
        // that accepting raises; the third looks at the file dialog again.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The program's box, once it is up, is read and closed.
            QTimer::singleShot(0, [&, dialog] {
                // With no box up, said stays empty and fails the check below, but the third timer
                // is still queued so that the dialog gets closed.
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    said = box->text();
                    box->accept();
                }
                // Queued rather than done here, so that this callback has returned and the box can
                // finish closing before the dialog is looked at and rejected.
                QTimer::singleShot(0, [&, dialog] {
                    stayed = dialog->isVisible();
                    dialog->reject();
                });
            });
            // The cast below is needed because QFileDialog::accept is protected while
            // QDialog::accept is public; the call is virtual, so the file dialog's own version
            // still runs.
            dialog->selectFile(c.typed);
            // As the dialog's Open or Save button does.
            static_cast<QDialog *>(dialog)->accept();
        });
        const QString chosen = c.save ? ui.chooseSaveFile(nullptr, QStringLiteral("Save"), folder.path(), QString(),
                                                          QStringLiteral("Select"))
                                      : ui.chooseOpenFile(nullptr, QStringLiteral("Open"), folder.path(), QString(),
                                                          QStringLiteral("Select"));
        // Empty because the third timer rejects the dialog: the refused name must not come back as
        // the choice.
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.words))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("not found"))) << said.toStdString();
        EXPECT_TRUE(stayed) << "the dialog did not stay for another name";
    }
}

// The title is read while the box is up, then the box is answered by its button text. The expected
// result 0 is the position of "&Yes" in the list passed to ask.
TEST(GuiInteractionMessages, AMessageBoxCarriesTheTitleGiven)
{
    GuiInteraction ui;
    QString seen;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen = box->windowTitle();
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QStringLiteral("&Yes"))
                    button->click();
            }
        }
    });
    EXPECT_EQ(ui.ask(nullptr, QStringLiteral("Delete?"), QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1,
                     QStringLiteral("Delete Item(s)?")),
              0);
    EXPECT_EQ(seen, QStringLiteral("Delete Item(s)?"));
}

// Names from the data file in a box's explanation and detail read as they
// are written, never as markup.
TEST(GuiInteractionMessages, TheExplanationAndTheDetailAreShownAsPlainText)
{
    GuiInteraction ui;
    const QString named = QStringLiteral("<b>Gold</b> (XAU)");
    QStringList explanations;
    QString detail;
    // A repeating timer, since three boxes come up one after the other; a tick that finds no
    // message box does nothing.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // This is the object name Qt itself gives the informative text label. A format other than
        // plain text is recorded as "markup", which makes the list comparison at the end fail.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            explanations << (label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("markup"));
        // Only a box with detailed text has a text edit, so the boxes without one leave the detail
        // untouched.
        if (auto *text = box->findChild<QTextEdit *>())
            detail = text->toPlainText();
        // The question has its own buttons and no standard Ok, so its first button is clicked
        // instead; either way the blocking call returns.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().constFirst()->click();
    });
    watch.start();
    ui.message(nullptr, QStringLiteral("No rate could be downloaded."), named, QString());
    ui.messageWithDetail(nullptr, QStringLiteral("No rate could be downloaded."), named, named, QString());
    ui.ask(nullptr, QStringLiteral("Delete?"), named, {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1, QString());
    watch.stop();
    // One entry for each of the three calls, in order, with the angle brackets intact.
    EXPECT_EQ(explanations, QStringList({named, named, named}));
    EXPECT_EQ(detail, named);
}

} // namespace

// Once a modal window closes, the keyboard goes back to the modal window still
// open below it, or else to the window that had it, even with no window
// manager to hand it on.
TEST(GuiInteractionModal, TheKeyboardGoesBackToTheWindowBelowOnceAModalWindowCloses)
{
    QWidget main;
    main.show();
    main.activateWindow();
    // The window has to be active first, or there would be no earlier holder for the keyboard to
    // go back to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    GuiInteraction ui;
    QDialog assistant;
    QWidget *activeAfterMessage = nullptr;
    QTimer::singleShot(0, &assistant, [&] {
        // Queued before ui.message blocks, so it runs in the message's loop, nested in the
        // assistant's.
        QTimer::singleShot(0, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->accept();
        });
        ui.message(&assistant, QStringLiteral("Finished"), QString(), QString());
        // Lets pending activation events be handled before the active window is read.
        QApplication::processEvents();
        activeAfterMessage = QApplication::activeWindow();
        assistant.accept();
    });
    ui.runModal(&assistant, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(activeAfterMessage, &assistant);
    EXPECT_EQ(QApplication::activeWindow(), &main);
}

// A modal window that opened while no window had the keyboard (the window
// system gave it to nobody, as a bare X server does after a window closes)
// hands it to the main window when it closes, so the menu keys work at once.
TEST(GuiInteractionModal, WithNoWindowActiveBeforeTheMainWindowGetsTheKeyboardAfter)
{
    QWidget main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    App::MainWindowPointer = &main;
    TestWindows::deactivateAll();
    // Without this precondition the test could pass merely by going back to the window that was
    // active before.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    GuiInteraction ui;
    QDialog assistant;
    QTimer::singleShot(0, &assistant, [&assistant] { assistant.accept(); });
    ui.runModal(&assistant, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &main);
    // The window is a local, so the global pointer must not outlive it.
    App::MainWindowPointer = nullptr;
}

// Help > Get Support and Report Bug/Suggestion hand their page to the
// browser; where none starts the user is told so, with the address as text
// that can be selected, and Return closes the message.
TEST(GuiInteractionBrowser, WithoutABrowserTheHelpPagesAreShownAsAnAddressToCopy)
{
    const QString host = App::WebHost();
    App::SetWebHost(QStringLiteral("https://www.example.com"));
    GuiInteraction ui;
    // The help commands take no arguments, so they reach this object through the installed
    // Interaction.
    Interaction::install(&ui);
    QList<QUrl> handed;
    for (const bool browserStarts : {true, false}) {
        // The starter refers to locals of this test; it is replaced on the next round and reset at
        // the end, before they go.
        GuiInteraction::SetBrowserStarter([&](const QUrl &url) {
            handed << url;
            return browserStarts;
        });
        const struct
        {
            bool (*command)();
            const char *address;
        } commands[] = {
            {&App::_HelpSupport_Action, "https://www.example.com/support/"},
            {&App::_HelpFeedback_Action, "https://www.example.com/feedback/"},
        };
        for (const auto &c : commands) {
            SCOPED_TRACE(std::string(c.address) + (browserStarts ? " browser" : " no browser"));
            handed.clear();
            QString shown;
            bool selectable = false;
            bool closedByReturn = false;
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                    shown = label->text();
                    selectable = label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)
                                 && label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard)
                                 && label->textFormat() == Qt::PlainText;
                }
                // The result is dropped on purpose: after two seconds the key is sent anyway, and
                // closedByReturn tells whether it worked.
                static_cast<void>(QTest::qWaitFor([box] { return box->isActiveWindow(); }, 2000));
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
                closedByReturn = !box->isVisible();
                // Closes a box that ignored Return, so that the command can return and the failure
                // be reported.
                if (!closedByReturn)
                    box->reject();
            });
            EXPECT_TRUE(c.command());
            // When the browser starts, no box runs an event loop, so the queued timer fires here.
            // It has to fire before this round's locals, which it refers to, go out of scope.
            QApplication::processEvents();
            // An assertion, because the first element is read next. The page is handed over
            // exactly once, whether or not the browser starts.
            ASSERT_EQ(handed.size(), 1);
            EXPECT_EQ(handed[0], QUrl(QString::fromLatin1(c.address)));
            if (browserStarts) {
                EXPECT_TRUE(shown.isEmpty());
                continue;
            }
            EXPECT_TRUE(shown.startsWith(QStringLiteral("No web browser could be started."))) << shown.toStdString();
            // The address stands last, after a blank line, with nothing following it.
            EXPECT_TRUE(shown.endsWith(QStringLiteral("\n\n") + QString::fromLatin1(c.address))) << shown.toStdString();
            EXPECT_TRUE(selectable);
            EXPECT_TRUE(closedByReturn);
        }
    }
    GuiInteraction::SetBrowserStarter({});
    Interaction::install(nullptr);
    App::SetWebHost(host);
}
