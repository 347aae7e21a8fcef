#pragma once

#include <QString>

// The OFX/QFX side of the probe: imports one statement file into a fresh
// data file holding a checking, a credit-card and an investment account, and
// answers the account question with the account of the statement's kind.
bool IsOfxFile(const QString &file);
// lastError: what the program would have shown in its error window or message
// box, kept by the probe's interaction.
QString ProbeOfxFile(const QString &file, const QString &lastError);
