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
    if (target->hold.take(absolute) == sqldb::NameHold::Result::HeldElsewhere) {
        Interaction::current().message(parent, sqldb::NameHold::heldElsewhereMessage(absolute));
        return false;
    }
    target->path = absolute;
    target->agreement = sqldb::agreementFor(absolute);
    return true;
}

AgreedTarget AgreeToSaveTarget(QWidget *parent, const QString &path, const QString &caption)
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
        const int answer = Interaction::current().ask(
            parent,
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(target.path).fileName()),
            QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 1, 1, caption);
        if (answer != 0)
            return {};
    }
    return target;
}

} // namespace DataHelpers
