#pragma once

#include <QString>

// Four-character type and creator codes that mark a file as the program's own.
// They travel as extended attributes where the file system keeps them and are
// silently skipped where it does not: nothing depends on them being present.
namespace FileTypeCodes {

inline constexpr const char *kDataCreator = "VCQ1";
inline constexpr const char *kDataType = "VCQD";

// Returns false when the file system keeps no extended attributes (nothing is
// reported: the codes are optional).
bool Set(const QString &path, const char *creator, const char *type);
// The stored code, or empty text when none is kept.
QString Creator(const QString &path);
QString Type(const QString &path);

} // namespace FileTypeCodes
