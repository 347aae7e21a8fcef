#pragma once

#include <QString>

namespace OfxImport {

// The clear text of an account's stored OfxPassword. When the keyring cannot
// be reached or the stored value cannot be read, tells the user why and
// returns false: no request may go out with a wrong password.
bool ReadStoredOfxPassword(const QString &stored, QString &clear);

} // namespace OfxImport
