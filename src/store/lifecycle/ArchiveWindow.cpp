/*
 * Runs one archive from a modal dialog. OpenFromMenu builds the window and hands it the refresh
 * callback; the constructor fills in a cut-off day; OK does the rest in a single handler. That
 * handler settles the target file first, then locks the controls through SetRunning, lets
 * ArchiveAccounts do the work under a ProgressWindow, unlocks, reports and refreshes. Only a
 * completed run, a cancelled chooser or Cancel closes the window, so after a failure the same
 * choices are still there for another try.
 */
#include "store/lifecycle/ArchiveWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "platform/sql/FileReplace.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/Archive.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

ArchiveWindow::ArchiveWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent)
    , m_ArchiveTransactionsDateLabel(new ColonLabel(QStringLiteral("Archive transactions up to"), this))
    , m_DateField(new CustomDateControl(this))
    , m_DeleteRadio(new QRadioButton(QStringLiteral("Delete archived transactions from current accounts"), this))
    , m_KeepRadio(new QRadioButton(QStringLiteral("Keep archived transactions in current accounts"), this))
    , m_PleaseWaitLabel(new QLabel(QStringLiteral("Please wait, this process may take several minutes..."), this))
    , m_OkCancelButtonsContainer1(new OkCancelButtonsContainer(this))
{
    setWindowTitle(QStringLiteral("Archive Accounts"));
    setFixedSize(444, 195);
    // CustomizeWindowHint makes Qt honour the single title bar hints, so the minimise and maximise
    // buttons can be taken away while close stays. Changing flags hides a visible widget, so this
    // belongs here, before the window is shown.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
                   & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    m_ArchiveTransactionsDateLabel->setObjectName(QStringLiteral("ArchiveTransactionsDateLabel"));
    m_ArchiveTransactionsDateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ArchiveTransactionsDateLabel->setGeometry(20, 17, 186, 20);
    m_DateField->setObjectName(QStringLiteral("DateField"));
    m_DateField->setGeometry(210, 14, 214, 23);
    m_DeleteRadio->setObjectName(QStringLiteral("DeleteRadio"));
    m_DeleteRadio->setGeometry(42, 56, 361, 20);
    // Deleting is the preset choice: pressing OK without touching the radio buttons removes the
    // archived transactions from the open data file.
    m_DeleteRadio->setChecked(true);
    m_KeepRadio->setObjectName(QStringLiteral("KeepRadio"));
    m_KeepRadio->setGeometry(42, 82, 361, 20);
    auto *group = new QButtonGroup(this);
    group->addButton(m_DeleteRadio);
    group->addButton(m_KeepRadio);

    m_PleaseWaitLabel->setObjectName(QStringLiteral("PleaseWaitLabel"));
    m_PleaseWaitLabel->setGeometry(20, 149, 404, 20);
    m_PleaseWaitLabel->setAlignment(Qt::AlignCenter);
    QFont bold = m_PleaseWaitLabel->font();
    bold.setBold(true);
    m_PleaseWaitLabel->setFont(bold);
    // The wait text lies in the same strip as the buttons (y 149 to 169 inside 143 to 175), so
    // only one of the two may be visible at a time. SetRunning swaps them.
    m_PleaseWaitLabel->hide();

    m_OkCancelButtonsContainer1->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    m_OkCancelButtonsContainer1->setGeometry(184, 143, 240, 32);
    m_OkCancelButtonsContainer1->OkButton()->setDefault(true);

    setTabOrder(m_DateField, m_DeleteRadio);
    setTabOrder(m_DeleteRadio, m_KeepRadio);
    setTabOrder(m_KeepRadio, m_OkCancelButtonsContainer1);
    connect(m_OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            &ArchiveWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this,
            &ArchiveWindow::OkCancelButtonsContainer1_CancelAction);
    DateField_Open();
    m_DateField->SetDateControlFocus();
}

ArchiveWindow::~ArchiveWindow() = default;

bool ArchiveWindow::OpenFromMenu(QWidget *parent, const std::function<void()> &refresh)
{
    // Without an open data file the command does nothing, yet still returns true.
    if (!App::MainDatabase)
        return true;
    // The window lives on the stack, so OpenWindow must not return before it is closed. The
    // callback is set first because the whole run happens inside that call.
    ArchiveWindow window;
    window.SetRefresh(refresh);
    UIHelpers::OpenWindow(&window, true, false, parent);
    return true;
}

void ArchiveWindow::DateField_Open()
{
    // The last day of the previous month.
    const QDate today = Clock::today();
    // Stepping back from the 1st needs no month lengths or year cases: 15 March 2024 gives 1
    // March, then 29 February; a day in January gives 31 December of the year before.
    m_DateField->SetDateValue(QDate(today.year(), today.month(), 1).addDays(-1));
}

// Must be called in pairs, true before the run and false after it. The locked radio buttons also
// keep the delete choice the same for the run and for the closing message, which reads it again.
void ArchiveWindow::SetRunning(bool running)
{
    UIHelpers::ShowWaitCursor(running);
    m_PleaseWaitLabel->setVisible(running);
    m_OkCancelButtonsContainer1->setVisible(!running);
    m_OkCancelButtonsContainer1->setEnabled(!running);
    m_DateField->setEnabled(!running);
    m_DeleteRadio->setEnabled(!running);
    m_KeepRadio->setEnabled(!running);
}

void ArchiveWindow::OkCancelButtonsContainer1_OkAction()
{
    // The local shared pointer keeps the database alive to the end of the handler, even if
    // App::MainDatabase changes while a dialog is open.
    std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db) {
        close();
        return;
    }
    Interaction &ui = Interaction::current();
    // Read once, so the suggested name, the run and the final message all speak of the same day.
    const QDate cutOff = m_DateField->DateValue();
    const FileType *kind = MainFileTypes::VantrelCoinquillData();
    const QString suggested =
        QDir(App::GetDataFolder()).filePath(DataHelpers::SuggestedArchiveName(db->databaseFile(), cutOff));
    // Held and identified before its question: the archive, built for
    // seconds, holds to the file the question was about. No to the question
    // brings the chooser back for another name; a cancelled chooser closes
    // the window, a refused name leaves it for another try.
    bool refused = false;
    const DataHelpers::AgreedTarget agreed = DataHelpers::ChooseSaveTarget(
        this,
        {QStringLiteral("Archive Accounts"), suggested, kind ? kind->filter() : QString(),
         QStringLiteral("Select file")},
        [&](const QString &chosen) -> DataHelpers::AgreedTarget {
            // Counts as refused until an answer is known, so the early return below leaves the
            // window open. If the chooser is cancelled before any name is picked, this callback
            // never runs and the flag stays false.
            refused = true;
            if (DataHelpers::ArchiveTargetRefused(*db,
                                                  QFileInfo(DataHelpers::WithDataExtension(chosen)).absoluteFilePath()))
                return {};
            DataHelpers::AgreedTarget answer =
                DataHelpers::ChosenDataFile(this, chosen, QStringLiteral("Archive Accounts"),
                                            [&db](const QString &path) { return DataHelpers::OldArchiveNote(*db, path); });
            // A declined question is no refusal: it leaves a text in declined and the flag goes
            // back to false, so cancelling the chooser afterwards closes the window.
            refused = !answer.agreed() && answer.declined.isEmpty();
            return answer;
        });
    if (!agreed.agreed()) {
        if (!refused)
            close();
        return;
    }
    // Both references point into agreed, which has to outlive the run.
    const QString &target = agreed.path;
    const sqldb::TargetAgreement &agreement = agreed.agreement;
    // The lock, the repaint and the event pass come before the long call so that the wait text is
    // really on screen. User input is left out of that pass, so a click cannot close the window or
    // start a second run here.
    SetRunning(true);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bool cancelled = false;
    {
        // The block ends the progress window before the controls are unlocked and a message
        // appears.
        ProgressWindow progress(m_PleaseWaitLabel->text(), this);
        m_succeeded =
            DataHelpers::ArchiveAccounts(*db, target, agreement, cutOff, m_DeleteRadio->isChecked(),
                                         progress.CancelCheck());
        // Has to be read while progress still exists. A run that completed counts as a success
        // even if Cancel was pressed late.
        cancelled = !m_succeeded && progress.WasCancelled();
    }
    SetRunning(false);
    if (cancelled)
        ui.message(this, QStringLiteral("The archive was cancelled. Nothing was archived and this data file is "
                                        "unchanged."));
    if (m_succeeded) {
        // Both values go in with one arg call, so a "%1" within the file name is not taken for a
        // placeholder.
        QString explanation = QStringLiteral("The transactions up to %1 have been saved in \u201C%2\u201D.")
                                  .arg(QLocale().toString(cutOff, QLocale::LongFormat), QDir::toNativeSeparators(target));
        if (m_DeleteRadio->isChecked())
            explanation += QStringLiteral(" Transactions that are not yet cleared stay in this data file until they "
                                          "are cleared.");
        ui.message(this, QStringLiteral("Archiving is complete."), explanation);
    }
    // Runs before close and after every outcome of the run. The test is needed because calling an
    // empty std::function throws.
    if (m_refresh)
        m_refresh();
    // A failure has been shown; the window stays for another try or Cancel.
    if (m_succeeded)
        close();
}

void ArchiveWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}
