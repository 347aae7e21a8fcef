#pragma once

#include <QString>

// The OFX/QFX side of the probe: imports one statement file into a fresh
// data file holding a checking, a credit-card and an investment account, and
// answers the account question with the account of the statement's kind.
bool IsOfxFile(const QString &file);
// lastError: what the program would have shown in its error window or message
// box, kept by the probe's interaction. A refused file that changed the data
// file sets storedPart.
// again: the file is imported a second time into the same data file, and the
// line gives what that found and the time of both imports.
QString ProbeOfxFile(const QString &file, const QString &lastError, bool &storedPart, bool again = false);
