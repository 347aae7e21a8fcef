#pragma once

#include "prefs/PreferenceTable.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

// Every user setting of the program, as plain module properties that the
// windows read when they open or paint and assign when the user changes
// something. Nothing reaches the preferences file before the next
// SaveOptions, except keys written one by one through SavePref.
//
// Colours are 24-bit RGB integers: red in bits 16-23, green 8-15, blue 0-7.
// The value NotStored (-999999999) in a geometry or splitter setting means the
// window keeps its designed size, position or splitter place.
namespace Preferences {

constexpr int NotStored = -999999999;

constexpr int Rgb(int red, int green, int blue)
{
    return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}
constexpr int Red(int colour) { return (colour >> 16) & 0xFF; }
constexpr int Green(int colour) { return (colour >> 8) & 0xFF; }
constexpr int Blue(int colour) { return colour & 0xFF; }

// The kinds of value a stored setting holds (see PreferenceTable.h).
namespace SettingKind {
using Colour = int;
using Int = int;
using Bool = bool;
using Text = QString;
using Date = QDate;
} // namespace SettingKind

// The stored settings: one property for each row of the table.
#define CQ_PROPERTY(Kind, Property, Key, Initial) inline SettingKind::Kind Property = Initial;
#define CQ_OWNED_ELSEWHERE(Kind, Variable, Key)
CQ_PREFERENCES(CQ_PROPERTY, CQ_PROPERTY, CQ_OWNED_ELSEWHERE)
#undef CQ_OWNED_ELSEWHERE
#undef CQ_PROPERTY

// Warning colour of the overview page; set at start, never stored.
constexpr int DefaultNoticeColor = Rgb(241, 141, 5);
inline int NoticeColor = DefaultNoticeColor;

// The printer set-up of this run, in the printing platform's own text; never stored.
inline QString PrinterSettings;

// The nine register fields, in their standard order.
#define CQ_REGISTER_FIELDS(FIELD)                                                                                      \
    FIELD(Date) FIELD(Number) FIELD(Payee) FIELD(Amount) FIELD(Category) FIELD(Memo) FIELD(Balance) FIELD(Cleared)     \
    FIELD(ClearedBalance)

// The 1-based register list column of each field: DateColumnIndex(),
// NumberColumnIndex() and so on. Amount takes two adjacent list columns,
// debits then credits, so every field stored after Amount sits one list
// column further right. The setters, SetDateColumnIndex(int) and so on, store
// the position (mDateColumnIndex ...) unchanged.
#define CQ_COLUMN_INDEX_ACCESSORS(Field)                                                                               \
    int Field##ColumnIndex();                                                                                          \
    void Set##Field##ColumnIndex(int position);
CQ_REGISTER_FIELDS(CQ_COLUMN_INDEX_ACCESSORS)
#undef CQ_COLUMN_INDEX_ACCESSORS
// Puts the nine stored positions back to Date, Number, Payee, Amount,
// Category, Memo, Balance, Cleared, ClearedBalance.
void SetDefaultColumnOrder();
// Whether the nine stored positions are each of 1 to 9 exactly once.
bool ColumnOrderIsPermutation();

// Assigns the default of every SETTING row of the table in one block (plus
// NoticeColor); the INITIAL rows keep their values. The notes, report and
// reconcile windows are centred on the main screen's available size given here.
void AssignDefaults(int availableWidth, int availableHeight);

// Reads every key of the preferences file into its property; a key the file
// lacks, or whose text does not convert, keeps the property's value. Stored
// column positions that are not a permutation of 1 to 9 fall back to the
// default order.
void LoadOptions();
// Writes every key in its fixed order, in one atomic replacement of the file
// that keeps unknown lines where they stand. Date keys whose property holds no
// date are not written. Never throws; a failed write leaves the old file and
// answers false.
bool SaveOptions();

// ---- The preferences file ----

// ".../Vantrel Coinquill Prefs" in the user's configuration location, or
// empty when the platform gives no such location.
QString PreferencesFilePath();

// The value of the key as the file holds it (possibly empty text), or nothing
// when the file is missing, unreadable or has no line for the key.
std::optional<QString> GetPreff(const QString &key);
// Writes one key: the first line of the key changes, or a new line is added at
// the end; every other line stays as it is. The value is a QString, an int,
// a bool, a QDate or a QColor (written in the colour text form). Answers false
// (the file untouched) when the file cannot be read or replaced, or the value
// holds a line end.
bool PutPreff(const QString &key, const QVariant &value);
std::optional<QString> LoadPref(const QString &key);
void SavePref(const QString &key, const QVariant &value);

// Text forms of the stored values, and their readers (nothing when the text is
// not in the form written).
QString ColourText(int colour); // "#RRGGBB"
std::optional<int> ParseColour(const QString &text);
QString BoolText(bool value); // "true" / "false"
std::optional<bool> ParseBool(const QString &text);
std::optional<int> ParseInt(const QString &text);
std::optional<QDate> ParseSqlDate(const QString &text);

} // namespace Preferences
