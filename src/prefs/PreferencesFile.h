#pragma once

#include <QByteArray>

// The preferences file's text without the file: what LoadOptions reads from
// it and what SaveOptions writes over it.
namespace Preferences {

// LoadOptions over the file's bytes as read.
void LoadOptionsFromBytes(const QByteArray &bytes);
// What SaveOptions writes over a file that holds current.
QByteArray SavedOptionsBytes(const QByteArray &current);

} // namespace Preferences
