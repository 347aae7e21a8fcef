#pragma once

#include <QString>
#include <QStringList>

class AppDatabase;

// The number presets offered in the Number fields beside the check numbers.
// They are kept as one text in the metadata row (VantrelCoinquill ID 1,
// column NumberItems): each preset followed by an end-of-line. Files written
// elsewhere may end their lines with CR, LF or CR LF, and a value written by
// hand may lack the final end-of-line; every rule here accepts all of that.
namespace NumberPresets {

// The end-of-line this program writes.
QString EndOfLine();

// The stored text with every CR LF, CR and LF made EndOfLine().
QString NormaliseLineEndings(const QString &stored);

// The presets in stored order. The empty remainder after the final
// end-of-line is not a preset; a last preset without an end-of-line is.
QStringList StoredOrder(const QString &stored);

// The presets as every list shows them: sorted without regard to case.
QStringList ReadingRule(const QString &stored);
// Sorts a list of presets as ReadingRule does (ties keep their order).
void SortForDisplay(QStringList &items);

// True when item (trimmed) equals a stored line regardless of case and
// surrounding white space. A blank item counts as a duplicate: no list may
// show an empty preset.
bool IsDuplicate(const QString &stored, const QString &item);

// The stored text with item appended at the end of the stored order. The
// existing text keeps its line endings; one is added first where the last
// preset lacks it, so two presets are never glued together.
QString AddingRule(const QString &stored, const QString &item);

// The stored text, line endings made uniform, without the first line that
// equals item exactly (with its end-of-line). Unchanged when none does.
QString RemovalRule(const QString &stored, const QString &item);

// The stored text of the open file; NULL reads as empty. A database error is
// shown and throws DatabaseException.
QString ReadStored(AppDatabase &db);
// Replaces the stored text; commits when commit is true. Throws
// DatabaseException after showing a database error.
void WriteStored(AppDatabase &db, const QString &text, bool commit);

} // namespace NumberPresets
