/*
 * Keeps the number presets as one text of lines and turns it into lists and back. The rules work
 * on the text alone: a caller gets it from ReadStored, passes it through AddingRule or
 * RemovalRule, and hands the result to WriteStored. Splitting follows NormaliseLineEndings, so
 * there is a single line mark to look for.
 */
#include "store/NumberPresets.h"

#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "core/StringUtils.h"

#include <algorithm>

namespace NumberPresets {

QString EndOfLine()
{
    return QStringLiteral("\n");
}

QString NormaliseLineEndings(const QString &stored)
{
    return StringUtils::WithPlatformLineEnds(stored);
}

QStringList StoredOrder(const QString &stored)
{
    // "A\nB\n" splits into "A", "B" and an empty piece, which is dropped. An empty text splits
    // into one empty piece and so gives an empty list. Blank lines in the middle stay.
    QStringList pieces = NormaliseLineEndings(stored).split(EndOfLine());
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

void SortForDisplay(QStringList &items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

QStringList ReadingRule(const QString &stored)
{
    QStringList items = StoredOrder(stored);
    SortForDisplay(items);
    return items;
}

bool IsDuplicate(const QString &stored, const QString &item)
{
    const QString wanted = item.trimmed();
    if (wanted.isEmpty())
        return true;
    const QStringList pieces = NormaliseLineEndings(stored).split(EndOfLine());
    return std::any_of(pieces.begin(), pieces.end(), [&wanted](const QString &piece) {
        return piece.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

QString AddingRule(const QString &stored, const QString &item)
{
    QString text = stored;
    // A lone CR counts as an ending too, because the stored text is not normalised here.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')))
        text += EndOfLine();
    return text + item + EndOfLine();
}

QString RemovalRule(const QString &stored, const QString &item)
{
    const QString eol = EndOfLine();
    QStringList lines = NormaliseLineEndings(stored).split(eol);
    // The last piece is what follows the final end-of-line (empty in a well
    // formed value); it is a line only when it holds text.
    const bool lastEnded = lines.last().isEmpty();
    if (lastEnded)
        lines.removeLast();
    const qsizetype at = lines.indexOf(item);
    if (at >= 0)
        lines.removeAt(at);
    if (lines.isEmpty())
        return {};
    // Removing "B" from "A\nB" leaves one line with at 1, equal to the new size, so the result is
    // "A\n"; removing "A" gives "B", still unterminated.
    QString text = lines.join(eol);
    // A removed unterminated last line leaves the line before it terminated.
    if (lastEnded || at == lines.size())
        text += eol;
    return text;
}

QString ReadStored(AppDatabase &db)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT NumberItems FROM VantrelCoinquill WHERE ID = 1"));
    // A missing metadata row reads as empty too.
    const QString text = rs->eof() ? QString() : rs->field(QStringLiteral("NumberItems")).stringValue();
    rs->close();
    return text;
}

void WriteStored(AppDatabase &db, const QString &text, bool commit)
{
    RecordSetPtr rs =
        db.SqlSelectFailsafe(QStringLiteral("SELECT ID, NumberItems FROM VantrelCoinquill WHERE ID = 1"));
    if (rs->eof()) {
        // Ends the read before the insert writes to the same table.
        rs->close();
        // A file without its metadata row gets one, so the presets are not lost.
        db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO VantrelCoinquill (ID, NumberItems) VALUES (1, ?)"), {text},
                              commit);
        return;
    }
    DataHelpers::EditFailsafe(*rs, db);
    rs->setField(QStringLiteral("NumberItems"), text);
    DataHelpers::UpdateFailsafe(*rs, db, commit);
    rs->close();
}

} // namespace NumberPresets
