#pragma once

#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"

#include <QString>

class QWidget;

namespace DataHelpers {

// What the user agreed to for a name chosen to be written whole: the name,
// held from before its question until the writer lets it go (the writer's
// last step, its rename, comes before that), and the agreement taken before
// the question was asked, so the answer agrees to the file the question was
// about and to nothing that lies there later.
struct AgreedTarget
{
    QString path;
    sqldb::TargetAgreement agreement;
    sqldb::NameHold hold;

    bool agreed() const { return !path.isEmpty(); }
};

// The save dialogs leave their "already exists" question to the program:
// this asks it, in the dialog's own words ("<name> already exists.\nDo you
// want to replace it?", Yes and No, No the default), under the dialog's
// caption. The name is held and the file there identified before the
// question is shown. A name that another Coinquill window holds is refused
// at once with words saying so, before any question: nothing waits on that
// window's user. Nothing agreed (an empty path) when the user says No or the
// name is held elsewhere; the user has then been told what there was to
// tell.
AgreedTarget AgreeToSaveTarget(QWidget *parent, const QString &path, const QString &caption);

// Holds path's name and identifies what lies there, for a writer whose own
// question (or none, for a name the program chose) comes next. False, with
// the user told, when another Coinquill window holds the name.
bool HoldTarget(QWidget *parent, const QString &path, AgreedTarget *target);

} // namespace DataHelpers
