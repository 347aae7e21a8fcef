#include "store/SaveTarget.h"

#include "core/Interaction.h"
#include "platform/sql/FileLock.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace DataHelpers {

namespace {

// Anything at the name, a dangling link included: the name is not free.
bool somethingAtName(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

bool HoldTarget(QWidget *parent, const QString &path, AgreedTarget *target)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (target->hold.take(absolute) != sqldb::NameHold::Result::Taken) {
        Interaction::current().message(parent, target->hold.refusal(absolute));
        return false;
    }
    target->path = absolute;
    target->agreement = sqldb::agreementFor(absolute);
    return true;
}

AgreedTarget AgreeToSaveTarget(QWidget *parent, const QString &path, const QString &caption,
                               const std::function<QString(const QString &path)> &explain)
{
    AgreedTarget target;
    if (!HoldTarget(parent, path, &target))
        return {};
    // A file open in another window cannot be replaced: said at once,
    // instead of a question whose Yes could only be refused.
    if (sqldb::holdOf(target.path) == sqldb::TargetHold::HeldElsewhere) {
        Interaction::current().message(parent, sqldb::openElsewhereMessage(target.path));
        return {};
    }
    if (!target.agreement.nameWasFree() || somethingAtName(target.path)) {
        const QString name = QFileInfo(target.path).fileName();
        // A link that leads to no file is no file to replace: what Yes
        // replaces is the link, never anything where it points.
        const QString text =
            target.agreement.linkToNothing()
                ? QStringLiteral("%1 is a link to nothing: no file is where it points.\nDo you want to replace the "
                                 "link?")
                      .arg(name)
                : QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name);
        const int answer = Interaction::current().ask(parent, text, explain ? explain(target.path) : QString(),
                                                      {QStringLiteral("&Yes"), QStringLiteral("&No")}, 1, 1, caption);
        if (answer != 0) {
            AgreedTarget declined;
            declined.declined = target.path;
            return declined;
        }
    }
    return target;
}

AgreedTarget ChooseSaveTarget(QWidget *parent, const SaveDialog &dialog,
                              const std::function<AgreedTarget(const QString &chosen)> &agree)
{
    QString suggested = dialog.suggested;
    for (;;) {
        const QString chosen =
            Interaction::current().chooseSaveFile(parent, dialog.caption, suggested, dialog.filter, dialog.prompt);
        if (chosen.isEmpty())
            return {};
        AgreedTarget agreed = agree(chosen);
        if (agreed.declined.isEmpty())
            return agreed;
        suggested = agreed.declined;
    }
}

} // namespace DataHelpers
