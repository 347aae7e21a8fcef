/*
 * Checks the behaviour that dialogs get from their base classes and button bars: the result code
 * for each way of leaving, the open event, window buttons, keys, and where the keyboard goes when
 * a window closes. Two small windows defined here, a record editor and an OK dialog, are opened
 * through `UIHelpers::OpenWindow` or simply shown, and then driven by clicks, keys or a scripted
 * user. Results can be read right after a click because the handlers run inside it. The include at
 * the end brings in the moc code that the `Q_OBJECT` classes of a .cpp file need.
 */
#include "support/ScriptedInteraction.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A record editor as every editor of the program is built: Record validates
// and stores, Add More runs Record and reports 2 only when it succeeded,
// Cancel only closes.
class SampleEditor final : public ButtonResultWindow
{
    Q_OBJECT

public:
    explicit SampleEditor(QWidget *parent = nullptr)
        : ButtonResultWindow(parent)
        , name(new QLineEdit(this))
        , bar(new RecordButtonsContainer(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(name);
        layout->addWidget(bar);
        connect(bar, &RecordButtonsContainer::RecordAction, this, [this] {
            // Counted before the name is checked, so refused attempts count too.
            ++recordRuns;
            if (name->text().isEmpty()) {
                Interaction::current().message(this, QStringLiteral("Please enter a name."));
                // Returning here leaves `ButtonResult` as it was and the window open, which is how
                // a refusal looks to Add More and to the caller.
                return;
            }
            stored << name->text();
            // Set before closing, so that the result is in place when the dialog ends and
            // `OpenWindow` returns it.
            ButtonResult = ButtonResultOk;
            close();
        });
        connect(bar, &RecordButtonsContainer::AddMoreAction, this, [this] {
            order << QStringLiteral("addmore-start");
            // `click()` runs the Record handler before it returns, so the next line already knows
            // whether the record was stored. After a refusal the result is still Cancel and is not
            // turned into Add More.
            bar->RecordButton()->click();
            if (ButtonResult == ButtonResultOk)
                ButtonResult = ButtonResultAddMore;
        });
        connect(bar, &RecordButtonsContainer::CancelAction, this, [this] { close(); });
        // A second handler on the same signal. Qt calls handlers in the order they were connected,
        // so this one logs after the storing one, and also when the record was refused.
        connect(bar, &RecordButtonsContainer::RecordAction, this, [this] { order << QStringLiteral("record"); });
    }

    QLineEdit *name;
    RecordButtonsContainer *bar;
    QStringList stored;
    QStringList order;
    int recordRuns = 0;
};

// Connects nothing to the bar's signals, so a test can count OK and Cancel on their own. `opens`
// counts the runs of the open event.
class OkDialog final : public ButtonResultWindow
{
    Q_OBJECT

public:
    explicit OkDialog(QWidget *parent = nullptr)
        : ButtonResultWindow(parent)
        , bar(new OkCancelButtonsContainer(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLineEdit(this));
        layout->addWidget(bar);
    }
    OkCancelButtonsContainer *bar;
    int opens = 0;

protected:
    void Event_Open() override { ++opens; }
};

} // namespace

TEST(DialogOutcome, EachWayOfLeavingReportsItsButtonResult)
{
    struct Case
    {
        const char *name;
        QString typed;
        std::function<void(SampleEditor *)> play;
        int expected;
        int stored;
    } cases[] = {
        {"close box", QStringLiteral("Rent"), [](SampleEditor *w) { w->close(); }, ButtonResultCancel, 0},
        {"cancel", QStringLiteral("Rent"), [](SampleEditor *w) { w->bar->CancelButton()->click(); }, ButtonResultCancel, 0},
        {"record", QStringLiteral("Rent"), [](SampleEditor *w) { w->bar->RecordButton()->click(); }, ButtonResultOk, 1},
        {"add more", QStringLiteral("Rent"), [](SampleEditor *w) { w->bar->AddMoreButton()->click(); }, ButtonResultAddMore, 1},
    };
    // Every row types a name, so "close box" and "cancel" show that a complete entry is still
    // dropped when the user leaves without recording.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedInteraction user;
        SampleEditor editor;
        user->onModal = [&](QWidget *window) {
            auto *shown = qobject_cast<SampleEditor *>(window);
            shown->show();
            shown->name->setText(c.typed);
            c.play(shown);
        };
        // The second argument makes the call modal: the script runs inside it, and the final
        // `ButtonResult` comes back as its value.
        EXPECT_EQ(UIHelpers::OpenWindow(&editor, true, false, nullptr), c.expected);
        EXPECT_FALSE(editor.isVisible());
        EXPECT_EQ(editor.stored.size(), c.stored);
    }
}

TEST(DialogOutcome, RefusedRecordLeavesTheDialogOpenAndUnchanged)
{
    for (bool viaAddMore : {false, true}) {
        SCOPED_TRACE(viaAddMore ? "add more" : "record");
        ScopedScriptedInteraction user;
        // The name stays empty, which is what makes Record refuse.
        SampleEditor editor;
        // Starts as false, so the check below fails if the script never runs.
        bool openAfterRefusal = false;
        int resultAfterRefusal = -1;
        user->onModal = [&](QWidget *) {
            editor.show();
            (viaAddMore ? editor.bar->AddMoreButton() : editor.bar->RecordButton())->click();
            openAfterRefusal = editor.isVisible();
            resultAfterRefusal = editor.ButtonResult;
            // The refusal left the dialog open, so the script still has to close it, and the whole
            // call then reports Cancel.
            editor.bar->CancelButton()->click();
        };
        EXPECT_EQ(UIHelpers::OpenWindow(&editor, true, false, nullptr), ButtonResultCancel);
        EXPECT_TRUE(openAfterRefusal);
        EXPECT_EQ(resultAfterRefusal, ButtonResultCancel);
        ASSERT_EQ(user->messages.size(), 1);
        EXPECT_EQ(user->messages[0].text, QStringLiteral("Please enter a name."));
        EXPECT_TRUE(editor.stored.isEmpty());
    }
}

TEST(DialogOutcome, AddMoreRunsRecordFirst)
{
    ScopedScriptedInteraction user;
    SampleEditor editor;
    editor.name->setText(QStringLiteral("Gas"));
    editor.bar->AddMoreButton()->click();
    // The log shows that Record ran inside the Add More handler: a single click on Add More raised
    // both signals, its own first.
    EXPECT_EQ(editor.order, (QStringList{QStringLiteral("addmore-start"), QStringLiteral("record")}));
    EXPECT_EQ(editor.ButtonResult, ButtonResultAddMore);
}

TEST(DialogOutcome, ModelessDialogAnswersCancelAtOnce)
{
    // Created with `new` because the window gets `WA_DeleteOnClose` and deletes itself when
    // closed; an object on the stack would be destroyed twice.
    auto *dialog = new OkDialog;
    // A modeless call returns before the user has done anything, so Cancel is the only answer it
    // can give.
    EXPECT_EQ(UIHelpers::OpenWindow(dialog, false, false, nullptr), ButtonResultCancel);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    dialog->close();
}

TEST(WindowOpening, OpenRunsOnceBeforeTheWindowIsShown)
{
    ScopedScriptedInteraction user;
    OkDialog dialog;
    QSignalSpy opened(&dialog, &HighContrastFriendlyWindow::Open);
    int opensSeenByUser = -1;
    // Takes the counter at the moment the user could first act; 1 means that the open event had
    // already run.
    user->onModal = [&](QWidget *) { opensSeenByUser = dialog.opens; };
    UIHelpers::OpenWindow(&dialog, true, false, nullptr);
    // Showing the window again must not repeat the open event, so both counts stay at 1.
    dialog.show();
    dialog.hide();
    dialog.show();
    EXPECT_EQ(opensSeenByUser, 1);
    EXPECT_EQ(dialog.opens, 1);
    EXPECT_EQ(opened.count(), 1);
}

// A window of fixed size offers no minimise or maximise button: its hints
// are made binding (X11 shows every button unless they are) and leave those
// two out. One that can be resized keeps the desktop's buttons.
TEST(WindowOpening, FixedSizeWindowsHaveNoMinimiseOrMaximiseButtons)
{
    for (const bool fixed : {true, false}) {
        // Both rounds start from the same flags, which name neither the customize hint nor the
        // minimise and maximise buttons. The size set next is the only difference.
        HighContrastFriendlyWindow window(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        if (fixed)
            window.setFixedSize(360, 208);
        else
            window.resize(360, 208);
        window.show();
        // The `QWindow` exists only once the widget has been shown, and the flags below are read
        // from it too.
        ASSERT_NE(window.windowHandle(), nullptr);
        // The widget's flags and those of its native window are both checked, since the desktop
        // goes by the latter.
        for (const Qt::WindowFlags flags : {window.windowFlags(), window.windowHandle()->flags()}) {
            EXPECT_EQ(flags.testFlag(Qt::CustomizeWindowHint), fixed) << fixed;
            // Only the fixed window is held to this; nothing is demanded of the resizable one.
            EXPECT_FALSE(fixed && flags.testAnyFlags(Qt::WindowMinMaxButtonsHint)) << fixed;
            EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << fixed;
        }
        window.close();
    }
}

TEST(ButtonBars, DefaultKeyPressesTheDefaultButtonAndEscapeTheCancelButton)
{
    OkDialog ok;
    SampleEditor record;
    ok.show();
    record.show();
    QSignalSpy okAction(ok.bar, &OkCancelButtonsContainer::OkAction);
    QSignalSpy okCancel(ok.bar, &OkCancelButtonsContainer::CancelAction);
    QSignalSpy recordAction(record.bar, &RecordButtonsContainer::RecordAction);
    QSignalSpy recordCancel(record.bar, &RecordButtonsContainer::CancelAction);

    // The keys go to the windows themselves and not to a focused child, so the test does not
    // depend on which window is active.
    QTest::keyClick(&ok, Qt::Key_Return);
    QTest::keyClick(&record, Qt::Key_Return);
    EXPECT_EQ(okAction.count(), 1);
    EXPECT_EQ(recordAction.count(), 1);

    // Escape is the window's Cancel, however the bar captions it; while
    // Cancel is disabled, Escape leaves the window alone.
    ok.bar->CancelButton()->setEnabled(false);
    QTest::keyClick(&ok, Qt::Key_Escape);
    EXPECT_EQ(okCancel.count(), 0);
    EXPECT_TRUE(ok.isVisible());
    ok.bar->CancelButton()->setEnabled(true);
    QTest::keyClick(&ok, Qt::Key_Escape);
    QTest::keyClick(&record, Qt::Key_Escape);
    EXPECT_EQ(okCancel.count(), 1);
    EXPECT_EQ(recordCancel.count(), 1);
    // Ctrl+W is the same.
    QTest::keyClick(&ok, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(okCancel.count(), 2);

    // Return works through the default mark: once OK has lost it, the key presses nothing and the
    // count stays at 1.
    ok.bar->OkButton()->setDefault(false);
    QTest::keyClick(&ok, Qt::Key_Return);
    EXPECT_EQ(okAction.count(), 1);
}

TEST(ButtonBars, ButtonsAndOrderAsEveryDialogShowsThem)
{
    OkCancelButtonsContainer ok;
    EXPECT_EQ(ok.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok.CancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(ok.OkButton()->isDefault());
    // `nextInFocusChain` names the direct neighbour, even one that takes no focus, so another
    // widget created between the two would fail this.
    EXPECT_EQ(ok.OkButton()->nextInFocusChain(), ok.CancelButton());

    RecordButtonsContainer record;
    EXPECT_EQ(record.RecordButton()->text(), QStringLiteral("&Record"));
    EXPECT_EQ(record.AddMoreButton()->text(), QStringLiteral("Add &More"));
    EXPECT_TRUE(record.RecordButton()->isDefault());
    EXPECT_FALSE(record.AddMoreButton()->isDefault());
    EXPECT_EQ(record.RecordButton()->nextInFocusChain(), record.AddMoreButton());
    EXPECT_EQ(record.AddMoreButton()->nextInFocusChain(), record.CancelButton());
    // Renamed buttons still report their position's event.
    QSignalSpy cancel(&record, &RecordButtonsContainer::CancelAction);
    record.CancelButton()->setText(QStringLiteral("Remind Later"));
    record.CancelButton()->click();
    EXPECT_EQ(cancel.count(), 1);
}

TEST(ButtonBars, PushRaisesActionEvenOnADisabledHiddenButton)
{
    PushBevelButton button(QStringLiteral("Add"));
    QSignalSpy action(&button, &PushBevelButton::Action);
    button.setEnabled(false);
    button.hide();
    // `QAbstractButton::click()` does nothing on a disabled button; `Push` raises `Action` all the
    // same, so code that calls it must decide for itself whether the action is allowed.
    button.Push();
    EXPECT_EQ(action.count(), 1);
}

// Without a window manager there is no close box: a window without a Cancel
// button closes with Escape or Ctrl+W, through its own close handling.
TEST(WindowKeys, EscapeAndCtrlWCloseAWindowWithoutCancel)
{
    for (const bool ctrlW : {false, true}) {
        // Each key closes the window, so each round needs a new one.
        HighContrastFriendlyWindow window;
        auto *field = new QLineEdit(&window);
        window.show();
        // The key is sent to the line edit, so the window has to react to keys typed while one of
        // its fields has the focus.
        field->setFocus();
        if (ctrlW)
            QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
        else
            QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible()) << (ctrlW ? "Ctrl+W" : "Escape");
    }
}

// Every window that closes hands the keyboard to the window below, as a
// window manager would; without one (offscreen, a bare X server) no window
// would have it afterwards. Below is the modal window still open, else the
// window that had the keyboard when the closing one opened.
TEST(WindowOpening, AWindowClosedFromTheKeyboardHandsTheKeyboardToTheWindowBelow)
{
    QWidget main;
    QLineEdit mainField(&main);
    main.show();
    main.activateWindow();
    // Activation arrives asynchronously from the platform. The closing window can only hand the
    // keyboard back to `main` if `main` really had it first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // A modeless window over the main window.
    {
        HighContrastFriendlyWindow window(nullptr, Qt::Window);
        QLineEdit field(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        // The result of the wait is dropped on purpose: it only gives the activation up to two
        // seconds, and the checks below report a failure.
        static_cast<void>(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 2000));
        EXPECT_EQ(QApplication::activeWindow(), &main);
        EXPECT_EQ(QApplication::focusWidget(), &mainField);
    }

    // A window opened from a modal dialog, modal itself, gives the keyboard
    // back to the dialog, whose Escape then works.
    QDialog dialog;
    QLineEdit dialogField(&dialog);
    QWidget *activeAfter = nullptr;
    bool dialogLeftByEscape = false;
    // Fires once `dialog.exec()` runs its event loop, so all of this happens while the dialog is
    // modal. Locals are captured by reference, which holds because `exec()` returns before they go
    // out of scope.
    QTimer::singleShot(0, &dialog, [&] {
        HighContrastFriendlyWindow window(&dialog);
        QLineEdit field(&window);
        // Has to come before `show()`, as Qt does not apply a new modality to a visible window.
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        // Leaving early keeps `activeAfter` null and the flag false, so the checks after `exec()`
        // fail.
        if (!QTest::qWaitForWindowActive(&window))
            return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        static_cast<void>(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 2000));
        activeAfter = QApplication::activeWindow();
        if (QWidget *focus = QApplication::focusWidget()) {
            // Sent to whatever has the focus. If that is the dialog's field, the key reaches
            // `QDialog`, which rejects and hides itself.
            QTest::keyClick(focus, Qt::Key_Escape);
            dialogLeftByEscape = !dialog.isVisible();
        }
    });
    // Keeps the test from hanging in `exec()` if Escape never reaches the dialog. It does not hide
    // the failure, because `dialogLeftByEscape` is set only in the script above. If the dialog is
    // gone sooner, the timer goes with it.
    QTimer::singleShot(5000, &dialog, &QDialog::reject);
    dialog.exec();
    EXPECT_EQ(activeAfter, &dialog);
    EXPECT_TRUE(dialogLeftByEscape);
}

#include "DialogBasesTest.moc"

