// The Continue button of the set-up assistant: each page's checks and work on
// the new data file, then the page turn.
#include "store/lifecycle/WizardWindow.h"

#include "core/App.h"
#include "core/ErrorReport.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "platform/sql/FileErrors.h"
#include "platform/sql/FileIdentity.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FilePaths.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/lifecycle/DataFilePassword.h"
#include "store/lifecycle/WizardKeptFile.h"
#include "store/lifecycle/WizardPictures.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int g_firstPause = 200;
int g_secondPause = 400;

const QString kNextLocation = QStringLiteral("WizardWindow.NextButton.Action");

// Lets the window redraw, then waits; input stays queued so that a second
// click on Continue cannot run the step again meanwhile.
void redrawAndPause(int milliseconds)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace

bool WizardWindow::PlaceOverKeptFile(KeptFile &kept, const QString &made, QString *error)
{
    // Only the file the user agreed to overwrite (the one locked) is replaced.
    return sqldb::replaceKeepingOld(made, kept.realPath, kept.agreed, kept.aside, error);
}

void WizardWindow::SetPageTurnPauses(int first, int second)
{
    g_firstPause = first;
    g_secondPause = second;
}

void WizardWindow::NextButton_Action()
{
    if (m_busy)
        return;
    m_busy = true;
    struct Release
    {
        bool &flag;
        ~Release() { flag = false; }
    } release{m_busy};

    bool done = true;
    switch (CurrentPage()) {
    case 0:
        done = CreateDataFile();
        break;
    case 1:
        done = ChooseBaseCurrency();
        break;
    case 2:
        done = RequireAccounts();
        break;
    case 5:
        done = SetPassword();
        break;
    default:
        break;
    }
    NoteNewFileWritten();
    if (!done)
        return;

    if (CurrentPage() == kPageCount - 1) {
        m_NoCloseMsg = true;
        m_OK = true;
        close();
        return;
    }
    MarkPageDone(CurrentPage());
    TurnPage();
}

bool WizardWindow::CreateDataFile()
{
    if (!m_filenameField->isEnabled())
        return true;
    Interaction &ui = Interaction::current();
    const QString typed = m_filenameField->text();
    if (typed.trimmed().isEmpty()) {
        ui.message(this, QStringLiteral("Please enter a name for your new Coinquill file."));
        m_filenameField->setFocus();
        return false;
    }
    // The name becomes a file in the data folder and nowhere else.
    if (typed.contains(QLatin1Char('/')) || typed.contains(QChar(0))) {
        ui.message(this, QStringLiteral("The name of your new Coinquill file cannot contain \"/\"."),
                   QStringLiteral("Please enter another name."));
        m_filenameField->setFocus();
        return false;
    }
    const QString fileName = typed + QLatin1String(MainFileTypes::kDataExtension);
    const QString folder = App::GetDataFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        App::ShowError(QStringLiteral("Error getting folder item."), 0, QStringLiteral("NextButton.Action"));
        return false;
    }
    const QString path = QDir(folder).filePath(fileName);
    if (AppDatabase::RefuseNewDataFileName(path, this)) {
        m_filenameField->setFocus();
        return false;
    }
    // The name is this program's from before its question until the new
    // file has it; the file there is identified before the question, so Yes
    // agrees to that file and to nothing put there while the question is up.
    sqldb::NameHold holdingName;
    if (holdingName.take(path) != sqldb::NameHold::Result::Taken) {
        ui.message(this, holdingName.refusal(path));
        m_filenameField->setFocus();
        return false;
    }
    const sqldb::TargetAgreement agreement = sqldb::agreementFor(path);
    bool replacing = !agreement.nameWasFree();
    auto kept = std::make_unique<KeptFile>();
    if (replacing) {
        const int answer =
            ui.ask(this, QStringLiteral("A file named '%1' already exists, do you want to overwrite it?").arg(fileName),
                   QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1);
        if (answer != 0)
            return false;
        // A file this program or another one has open is not pulled away
        // from under it.
        if (sqldb::holdOf(path) == sqldb::TargetHold::HeldHere) {
            ui.message(this, QStringLiteral("\u201C%1\u201D is the file this window has open. Choose another name.")
                                 .arg(fileName));
            return false;
        }
        // The file the user agreed to overwrite is locked from the answer on:
        // nobody opens it until it is back under its name or Finish lets it go.
        switch (kept->lock.take(path)) {
        case sqldb::FileLock::Result::HeldElsewhere:
            AppDatabase::TellOpenElsewhere(path, this);
            return false;
        case sqldb::FileLock::Result::Failed: {
            const int cause = errno;
            // A file that cannot be opened cannot be kept aside to come back.
            if (QFileInfo::exists(path)) {
                App::ShowError(QStringLiteral("Error deleting old file") + ErrorReport::endOfLine()
                                   + sqldb::describeFileError(cause, path),
                               QFileDevice::RemoveError, kNextLocation);
                return false;
            }
            // Gone since it was looked at: the name is only ever taken free.
            replacing = false;
            break;
        }
        case sqldb::FileLock::Result::Taken: {
            // Only the file the question was about is kept aside as the old
            // file (and deleted at Finish): one another program put there
            // or changed meanwhile is that program's.
            const std::optional<sqldb::FileIdentity> now = sqldb::identityOf(path);
            if (!now || !(*now == agreement.file())) {
                ui.message(this, QStringLiteral("\u201C%1\u201D was changed by another program while you were asked "
                                                "about it, so it was not overwritten. Choose another name.")
                                     .arg(fileName));
                m_filenameField->setFocus();
                return false;
            }
            kept->realPath = sqldb::realFilePath(path);
            kept->agreed = *now;
            break;
        }
        }
    }
    // The new file is made complete under a name of its own beside the old
    // one (its record names this running process, so no recovery takes it),
    // locked from its creation so that it is never found unlocked once it
    // has the name, and takes the name with one rename: a kill leaves the old file or the
    // whole new one under it, never a file half made.
    QString error;
    sqldb::FileLock making;
    const QString aside = sqldb::createTemporaryBeside(path, &error, &making);
    if (aside.isEmpty()) {
        App::ShowError(QStringLiteral("Error creating database file:") + ErrorReport::endOfLine() + error,
                       QFileDevice::OpenError, kNextLocation);
        return false;
    }
    std::shared_ptr<AppDatabase> made = AppDatabase::CreateNewDatabase(aside);
    if (!made) {
        sqldb::discardTemporary(aside);
        return false;
    }
    made->close();
    const bool placed = replacing ? PlaceOverKeptFile(*kept, aside, &error)
                                  : sqldb::replaceWithTemporary(aside, path, sqldb::TargetAgreement::nameFree(), &error);
    const int cause = errno;
    if (!placed) {
        sqldb::discardTemporary(aside);
        if (cause == EBUSY) {
            AppDatabase::TellOpenElsewhere(path, this);
        } else if (cause == EEXIST) {
            // The name was taken by another program since it was looked at
            // (or a stopped replacement's leftover stands in the way): the
            // user is told so and chooses another name.
            ui.message(this, error);
            m_filenameField->setFocus();
        } else {
            App::ShowError((replacing ? QStringLiteral("Error deleting old file") : QStringLiteral("Error creating database file:"))
                               + ErrorReport::endOfLine() + error,
                           replacing ? QFileDevice::RemoveError : QFileDevice::OpenError, kNextLocation);
        }
        return false;
    }
    if (replacing)
        m_kept = std::move(kept);
    // The new file's lock goes on to its opening: it is never unlocked.
    const sqldb::FileLock::HandOn keptNew = making.handOn();
    App::MainDatabase = AppDatabase::LoadDatabase(path, this, false);
    if (!App::MainDatabase) {
        // The opening has said why; the old file comes back.
        PutBackKeptFile();
        return false;
    }
    m_createdFile = App::MainDatabase->databaseFile();
    NoteNewFileWritten();
    m_filenameField->setEnabled(false);
    if (m_baseCurrencyPopup->count() == 0)
        FillCurrencyPopup();
    return true;
}

void WizardWindow::FillCurrencyPopup()
{
    try {
        UIHelpers::PopulateCurrencyPopup(*m_baseCurrencyPopup);
    } catch (const DatabaseException &) {
        // Shown by the wrapper; the popup keeps what it got.
    }
    m_baseCurrencyPopup->setCurrentIndex(
        UIHelpers::GetPopupRowFromText(*m_baseCurrencyPopup, QStringLiteral("United States Dollar (USD)")));
}

bool WizardWindow::ChooseBaseCurrency()
{
    AppDatabase *db = App::MainDatabase.get();
    if (!db)
        return false;
    const QVariant chosen = m_baseCurrencyPopup->currentData();
    if (!chosen.isValid())
        return true; // nothing chosen: the file keeps its base currency
    // Clearing the old base and setting the new one commit together, so the
    // file never holds no base currency.
    try {
        db->BeginTransactionFailsafe();
        db->SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET BaseCurrency = 0 WHERE BaseCurrency <> 0"), false);
        db->SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET BaseCurrency = 1, Rate = 1.0 WHERE ID = ?"),
                               {chosen.toInt()}, false);
        db->CommitTransactionFailsafe();
        RecordSetPtr rows =
            db->SqlSelectFailsafe(QStringLiteral("SELECT Decimals FROM Currencies WHERE BaseCurrency <> 0"));
        if (!rows->eof())
            App::BaseDecimalPlaces = rows->field(QStringLiteral("Decimals")).integerValue();
    } catch (const DatabaseException &) {
        db->RollbackAfterFailure();
        return false;
    }
    return true;
}

bool WizardWindow::RequireAccounts()
{
    AppDatabase *db = App::MainDatabase.get();
    if (!db)
        return false;
    bool hasAccount = false;
    bool hasCategory = false;
    try {
        hasAccount = !db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type <> 10 LIMIT 1"))->eof();
        if (hasAccount)
            hasCategory = !db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type = 10 LIMIT 1"))->eof();
    } catch (const DatabaseException &) {
        return false;
    }
    if (!hasAccount) {
        Interaction::current().message(this,
                                       QStringLiteral("You must setup at least one account before you can continue."));
        return false;
    }
    // Categories brought in by a QIF import are kept as they are.
    if (!hasCategory) {
        try {
            db->BeginTransactionFailsafe();
            db->AddDefaultCategories();
            db->CommitTransactionFailsafe();
        } catch (const DatabaseException &) {
            db->RollbackAfterFailure();
        }
    }
    return true;
}

bool WizardWindow::SetPassword()
{
    const QString password = m_passwordField->text();
    if (password != m_verifyField->text()) {
        Interaction::current().message(this, QStringLiteral("Both passwords do not match, please try again."));
        m_passwordField->clear();
        m_verifyField->clear();
        m_passwordField->setFocus();
        return false;
    }
    if (!App::MainDatabase)
        return false;
    // On failure the error has been shown and the file keeps its old key.
    return DataHelpers::SetDataFilePassword(*App::MainDatabase, password, kNextLocation);
}

void WizardWindow::MarkPageDone(int page)
{
    QLabel *canvas = m_canvases[page];
    canvas->clear();
    redrawAndPause(g_firstPause);
    canvas->setPixmap(WizardPicture(QStringLiteral("check_48.png")));
    m_checked[page] = true;
    redrawAndPause(g_secondPause);
}

void WizardWindow::TurnPage()
{
    const int page = CurrentPage() + 1;
    m_panel->setCurrentIndex(page);
    if (page > 0)
        m_backButton->setVisible(true);
    if (page == kPageCount - 1)
        m_nextButton->setText(QStringLiteral("&Finish"));
    FocusPage();
}
