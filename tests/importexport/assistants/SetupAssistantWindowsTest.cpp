// The windows the set-up assistant opens, on the screen as the program shows
// them: the assistant itself runs application-modal, so every window it opens
// has to come up in front of it and take the keyboard, or the program is stuck.
#include "core/App.h"
#include "core/Interaction.h"
#include "importexport/assistants/ImportQifWindow.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/WizardWindow.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Real modal windows, run as the program's on-screen interaction runs them
// (over a parent: a window-modal dialog of it; else application-modal);
// questions are answered Yes and messages only noted, so that nothing but the
// windows under test waits for the user.
class OnScreenUser final : public Interaction
{
public:
    void showError(const ErrorInfo &info) override { messages << info.message; }
    void beep() override {}
    void setWaitCursor(bool) override {}
    void openUrl(const QUrl &) override {}
    void message(QWidget *, const QString &text, const QString &, const QString &) override { messages << text; }
    int ask(QWidget *, const QString &, const QString &, const QStringList &, int, int, const QString &) override
    {
        return 0;
    }
    QString chooseOpenFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseSaveFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseFolder(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    void runModal(QWidget *window, QWidget *parent) override
    {
        auto *dialog = qobject_cast<QDialog *>(window);
        ASSERT_NE(dialog, nullptr);
        if (parent && !window->parentWidget())
            window->setParent(parent, (window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->exec();
    }

    QStringList messages;
};

// A window the assistant opened, as the user met it.
struct Met
{
    QString window;
    bool inFront = false;        // the modal window on top, the one that takes input
    bool closedByEscape = false; // Escape pressed in it closed it
};

class SetupAssistantWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        App::ResetState();
        Preferences::DataFolderPath = newTestFolder(QStringLiteral("data"));
        WizardWindow::SetPageTurnPauses(0, 0);
        WizardWindow::SetQifImportOpener(&UIHelpers::OpenImportQifWindowForSetup);
        UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Account, [](const UIHelpers::ItemEditorRequest &) {
            auto *editor = new ButtonResultWindow();
            editor->setObjectName(QStringLiteral("AccountEditor"));
            return editor;
        });
        Interaction::install(&user);
    }
    void TearDown() override
    {
        Interaction::install(nullptr);
        UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Account, {});
        WizardWindow::SetQifImportOpener({});
        if (App::MainDatabase)
            App::MainDatabase->close();
        App::ResetState();
        Preferences::DataFolderPath.clear();
    }

    // Presses the button and meets the window it opens: is it the one in
    // front, and does Escape, typed as the user types it, close it? A window
    // still open afterwards is closed so that the run can go on.
    void meetWindowOf(QPushButton *button, const char *className)
    {
        const qsizetype before = met.size();
        QTimer::singleShot(0, [this, className] {
            QWidget *window = nullptr;
            for (QWidget *open : QApplication::topLevelWidgets()) {
                if (open->isVisible() && open->inherits(className))
                    window = open;
            }
            if (!window) {
                met << Met{QString::fromLatin1(className) + QStringLiteral(" (not shown)"), false, false};
                return;
            }
            Met seen{QString::fromLatin1(className), QApplication::activeModalWidget() == window, false};
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
            QApplication::processEvents();
            seen.closedByEscape = !window->isVisible();
            met << seen;
            if (window->isVisible())
                window->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return met.size() > before; }, 3000));
    }

    OnScreenUser user;
    QList<Met> met;
};

TEST_F(SetupAssistantWindowsTest, EveryWindowItOpensComesInFrontAndClosesWithEscape)
{
    WizardWindow wizard;
    int pageReached = -1;
    QTimer::singleShot(0, &wizard, [&] {
        // Continue twice: the file is made, the currency chosen.
        for (int i = 0; i < 2; ++i) {
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &wizard;
            QTest::keyClick(focus, Qt::Key_Return);
        }
        pageReached = wizard.CurrentPage();
        if (pageReached == 2) {
            meetWindowOf(wizard.ImportQifButton(), "ImportQifWindow");
            meetWindowOf(wizard.AddAccountButton(), "ButtonResultWindow");
        }
        // Cancel (answered Yes) ends the run and deletes the half-made file.
        QTest::keyClick(wizard.windowHandle(), Qt::Key_Escape);
        if (wizard.isVisible()) // the assistant still refused to go
            wizard.done(QDialog::Rejected);
    });
    UIHelpers::OpenWindow(&wizard, true, false, nullptr);

    ASSERT_EQ(pageReached, 2) << user.messages.join(u'\n').toStdString();
    ASSERT_EQ(met.size(), 2);
    for (const Met &window : met) {
        EXPECT_TRUE(window.inFront) << window.window.toStdString();
        EXPECT_TRUE(window.closedByEscape) << window.window.toStdString();
    }
    EXPECT_FALSE(user.messages.contains(QStringLiteral("Please close the QIF Assistant before canceling setup.")))
        << "the import assistant had closed when the set-up was cancelled";
    EXPECT_FALSE(App::MainDatabase) << "Cancel ended the set-up";
}

} // namespace
