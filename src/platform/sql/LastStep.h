#pragma once

#include "platform/sql/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The two ways the program ever gives a name a file: taking a name that is
// free, and exchanging a file for the one file the user (or a record)
// agreed may leave the name. Every writer, the set-aside and its undo, the
// assistant's kept file and the recovery's put-backs go through these two,
// and nothing else renames onto a name that may hold a file.
namespace sqldb {

// What lies at path itself, no link followed: a file's identity (read
// through a descriptor opened without following), or a link's own identity
// (its head the digest of where it points, as linkIdentityOf gives);
// nothing when nothing is there. Every check of a name, before and after
// the last step, judges by this.
std::optional<FileIdentity> identityAtName(const QString &path);

// Gives the file at from the name to while nothing holds it.
// Invariant: whatever holds to (a file, a link, a link to nothing) is never
// replaced and no link there is followed. True: the file has the name to
// and from no longer names it. False: errno set (EEXIST when something holds
// the name) and both names as they were. For file systems that know less,
// in this order, here only: renameat2 RENAME_NOREPLACE; a hard link (which
// refuses an existing name alike) and from removed; on a share with
// neither, a look at the name just before a plain rename.
bool takeFreeName(const QByteArray &from, const QByteArray &to);

enum class ExchangeResult {
    // The name holds from's file, and from holds the agreed file that came
    // out of the name (for the caller to remove or keep).
    Exchanged,
    // A file system without the exchange: the name was looked at just
    // before and held the agreed file, which the rename then replaced; from
    // is gone, and the agreed file with it unless another name keeps it.
    RenamedOver,
    // What came out of the name was not the agreed file: it went straight
    // back, and both names are as they were. errno EEXIST.
    NotAgreed,
    // What came out was not the agreed file and could not go back: the name
    // holds from's file, and from holds the file that was under the name.
    // errno is that of the failed exchange back. The caller keeps its record
    // and tells the user where each file is (notUndoneMessage).
    NotUndone,
    // The system refused the exchange (errno); both names as they were.
    Failed,
};

// Puts from's file under the name to in place of the agreed file.
// Invariant: on return the name holds either what it held (NotAgreed,
// Failed) or from's file in place of a file judged, by identityAtName
// after the exchange, to be the agreed one with the same content
// (FileIdentity::sameContentAs: the exchange itself moves only the change
// time). The one exception is NotUndone, which the caller must tell.
ExchangeResult exchangeWithAgreed(const QByteArray &from, const QByteArray &to, const FileIdentity &agreed);

// The words for NotUndone: that the replacement of target could not be
// undone, where the new content is (under target) and where the file that
// was under target lies now (otherAt).
QString notUndoneMessage(const QString &target, const QString &otherAt);

// For tests only: another program's act just before the exchange, and an
// exchange back that the system refuses (EIO). Null: none.
struct LastStepTrial
{
    std::function<void()> beforeExchange;
    bool exchangeBackFails = false;
};
void setLastStepTrial(const LastStepTrial *trial);

} // namespace sqldb
