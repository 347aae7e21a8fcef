#pragma once

#include "importexport/engines/CsvImport.h"

#include <QString>
#include <QStringList>

// The probe's command line: the answers it gives to the assistant's questions.
struct ProbeOptions
{
    QString dateTag;             // the date-format answer
    QString delimiter = QStringLiteral(",");
    int startingRow = 1;
    CsvImport::ColumnMap map;
    int accountType = 0;         // Accounts.Type
    bool again = false;          // OFX: import each file a second time into the same data file, timing both
    QStringList files;
    bool help = false;           // --help or -h: print the usage and nothing more
};

// Reads the arguments (without the program name). False, with error set, for
// an option it does not know or a value it cannot use.
bool ParseProbeOptions(const QStringList &arguments, ProbeOptions &options, QString &error);

extern const char *const kProbeUsage;
