#include "store/lifecycle/SaveAs.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FilePaths.h"
#include "platform/sql/FileReplace.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/Archive.h"
#include "store/lifecycle/FileCopy.h"
#include "store/lifecycle/RemoteFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace DataHelpers {

namespace {

// Each Save As: the copy and the file it was made from. Weak pointers keep
// their identity after the file object is gone, and never the file itself.
std::vector<std::pair<std::weak_ptr<AppDatabase>, std::weak_ptr<AppDatabase>>> &savedCopies()
{
    static std::vector<std::pair<std::weak_ptr<AppDatabase>, std::weak_ptr<AppDatabase>>> copies;
    return copies;
}

bool sameFile(const std::weak_ptr<AppDatabase> &a, const std::weak_ptr<AppDatabase> &b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

void tellOwnFile(const QString &file, QWidget *parent)
{
    Interaction::current().message(
        parent, QStringLiteral("\u201C%1\u201D is the file this window has open. Choose another name.")
                    .arg(QFileInfo(file).fileName()));
}

} // namespace

std::shared_ptr<AppDatabase> OpenFileContinuing(const std::weak_ptr<AppDatabase> &file)
{
    const std::shared_ptr<AppDatabase> open = App::MainDatabase;
    if (!open)
        return nullptr;
    std::weak_ptr<AppDatabase> step = open;
    const auto &copies = savedCopies();
    // Back from the open file to the files it was copied from; each step
    // goes to an earlier copy, so the walk ends.
    for (std::size_t guard = 0; guard <= copies.size(); ++guard) {
        if (sameFile(step, file))
            return open;
        const auto from = std::find_if(copies.begin(), copies.end(),
                                       [&step](const auto &copy) { return sameFile(copy.first, step); });
        if (from == copies.end())
            return nullptr;
        step = from->second;
    }
    return nullptr;
}

bool SaveDataFileAs(QWidget *parent)
{
    Interaction &ui = Interaction::current();
    // A working copy that cannot go back to its remote file (changed there,
    // a write that failed or cannot be done now): saving it under another
    // name is the way to keep its work.
    if (!App::RemoteFile.isEmpty() && !RemoteWriteBackBlocked()) {
        ui.message(parent, QStringLiteral("This option is disabled for remote files."));
        return false;
    }
    const std::shared_ptr<AppDatabase> open = App::MainDatabase;
    if (!open)
        return false;
    const FileType *kind = MainFileTypes::VantrelCoinquillData();
    const QString dataFile = open->databaseFile();
    // What the user agrees to, taken before the question: the copy takes a
    // free name only free and replaces only the file the question was
    // about; the name is this program's until the copy has it. No to the
    // question brings the chooser back for another name.
    const AgreedTarget agreed = ChooseSaveTarget(
        parent,
        {QStringLiteral("Save As"), QDir(App::GetDataFolder()).filePath(QStringLiteral("Untitled.cqd")),
         kind ? kind->filter() : QString(), QStringLiteral("Enter the Filename to Save As")},
        [&](const QString &chosen) -> AgreedTarget {
            const QString named = WithDataExtension(chosen);
            if (sqldb::realFilePath(dataFile) == sqldb::realFilePath(named)) {
                tellOwnFile(named, parent);
                return {};
            }
            if (!App::RemoteFile.isEmpty() && IsSameFile(App::RemoteFile, named)) {
                if (RemoteFileChangedElsewhere())
                    TellRemoteFileChanged(App::RemoteFile, parent);
                else
                    tellOwnFile(named, parent);
                return {};
            }
            // The open file under another name (a hard link) would be copied
            // over itself while open.
            if (IsSameFile(dataFile, named) || sqldb::holdOf(named) == sqldb::TargetHold::HeldHere) {
                tellOwnFile(named, parent);
                return {};
            }
            return ChosenDataFile(parent, chosen, QStringLiteral("Save As"));
        });
    if (!agreed.agreed())
        return false;
    const QString &target = agreed.path;
    const sqldb::TargetAgreement &agreement = agreed.agreement;
    // A file open in another window is not written over under it.
    switch (sqldb::holdOf(target)) {
    case sqldb::TargetHold::HeldElsewhere:
        AppDatabase::TellOpenElsewhere(target, parent);
        return false;
    case sqldb::TargetHold::HeldHere:
        tellOwnFile(target, parent);
        return false;
    case sqldb::TargetHold::Free:
        break;
    }
    QString reason;
    const int code = CopyFileWhole(dataFile, target, agreement, &reason);
    // Opened elsewhere since the look above: the copy has left it alone.
    if (code == kTargetHeldElsewhere) {
        AppDatabase::TellOpenElsewhere(target, parent);
        return false;
    }
    if (code != 0) {
        App::ShowError(CopyFailureMessage(QStringLiteral("Error copying database file"), reason), code,
                       QStringLiteral("FileSaveAs"));
        return false;
    }
    if (kind)
        kind->writeTypeAndCreator(target);
    // The copy's every page was read from the open file and written without
    // an error: it is checked to open whole, not read through once more.
    std::shared_ptr<AppDatabase> copy =
        AppDatabase::LoadDatabase(target, parent, false, QByteArray(), AppDatabase::Check::CopyJustMade);
    if (!copy)
        return false; // the user has been told; the file open before stays in use
    savedCopies().emplace_back(copy, open);
    App::MainDatabase = copy;
    // The saved copy is a file of its own: nothing goes back to the remote
    // file any more, which is left to whoever changed it.
    if (!App::RemoteFile.isEmpty()) {
        ReleaseRemoteFile();
        App::RemoteFile.clear();
    }
    return true;
}

} // namespace DataHelpers
