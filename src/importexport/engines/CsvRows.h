#pragma once

#include "core/Money.h"
#include "importexport/engines/CsvImport.h"
#include "importexport/engines/ImportValues.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The reading half of the CSV import: the file's bytes to rows with every
// amount checked, and the rows' dates in the order the user confirmed.
// Headless, so it can be checked (and fuzzed) without a data file.
namespace CsvImport {

// One line of the file as the engine reads it, before anything is stored.
struct Row
{
    int line = 0;
    QString dateText;
    std::optional<ImportValues::DateNumbers> numbers;
    QDate date;
    QString number;
    QString payee;
    QString memo;
    QString category;
    Money amount;
};

struct ReadResult
{
    QList<Row> rows;
    QString refusal; // the text the user is shown; empty when the rows were read
    bool cancelled = false; // goOn answered false: no rows, no refusal
};

// Reads the file's bytes by the settings' delimiter, column roles, starting
// row and amount columns. goOn (when given) runs after each row and between
// the steps of the reading; its false (the user's Cancel) stops the reading.
ReadResult ReadRows(const QByteArray &bytes, const Settings &settings, const std::function<bool()> &goOn = {});

// Gives every row its date by the order tag of the date question (any other
// tag than the three orders: the import day). Returns the refusal for a row
// whose date does not exist in that order, or an empty text.
QString SettleDates(QList<Row> &rows, const QString &order, const QDate &importDay);

} // namespace CsvImport
