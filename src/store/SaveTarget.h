#pragma once

#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"

#include <QString>

#include <functional>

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
    // The user answered No to the question about a file there: the name
    // asked about, for the chooser to come back with. Empty otherwise.
    QString declined;

    bool agreed() const { return !path.isEmpty(); }
};

// The save dialogs leave their "already exists" question to the program:
// this asks it, in the dialog's own words ("<name> already exists.\nDo you
// want to replace it?", Yes and No, No the default), under the dialog's
// caption; a link there that leads to no file is asked about as that
// ("<name> is a link to nothing …"), and Yes replaces the link itself. The
// name is held and the file there identified before the
// question is shown. A name that another Coinquill window holds is refused
// at once with words saying so, before any question: nothing waits on that
// window's user. Nothing agreed (an empty path) when the user says No or the
// name is held elsewhere; the user has then been told what there was to
// tell. After No, declined names the file asked about. explain, when
// given, gives the question's explanation for the file there (called with
// the name held and the file identified).
AgreedTarget AgreeToSaveTarget(QWidget *parent, const QString &path, const QString &caption,
                               const std::function<QString(const QString &path)> &explain = {});

// A save dialog as a writer shows it: its caption, prompt, filter and the
// name it suggests first.
struct SaveDialog
{
    QString caption;
    QString suggested;
    QString filter;
    QString prompt;
};

// The save dialog and the writer's own checks and question, as the system's
// dialog would run them: No to "… already exists" brings the chooser back
// in the same folder with the name asked about, for another name; a cancel
// of the chooser (Escape) ends the command. agree checks the chosen name
// and asks about it (AgreeToSaveTarget or a writer's own); a refusal there
// (nothing agreed, nothing declined) ends the command too, the user told
// why. Nothing agreed when the command ends.
AgreedTarget ChooseSaveTarget(QWidget *parent, const SaveDialog &dialog,
                              const std::function<AgreedTarget(const QString &chosen)> &agree);

// Holds path's name and identifies what lies there, for a writer whose own
// question (or none, for a name the program chose) comes next. False, with
// the user told, when another Coinquill window holds the name.
bool HoldTarget(QWidget *parent, const QString &path, AgreedTarget *target);

} // namespace DataHelpers
