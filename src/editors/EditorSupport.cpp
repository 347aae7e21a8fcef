/*
 * Implements the helpers the record editors share: reading categories as sorted paths, asking
 * through the current Interaction, and converting numbers between typed text and values. Number
 * text follows the decimal point and grouping separator App supplies, while the conversions
 * themselves work on text with a plain ".".
 */
#include "editors/EditorSupport.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/CategoryPaths.h"

#include <QLocale>
#include <QObject>

#include <algorithm>

namespace EditorSupport {

QList<CategoryEntry> ReadCategories()
{
    QList<CategoryEntry> result;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return result;
    CategoryPaths paths;
    QList<qint64> ids;
    RecordSetPtr rs =
        db->SqlSelectFailsafe(QStringLiteral("SELECT ID, Name, ParentCategoryID FROM Accounts WHERE Type = 10 ORDER BY ID"));
    // Every row is collected before any path is built, because a child may have a lower ID than
    // its parent.
    for (; !rs->eof(); rs->moveNext()) {
        const qint64 id = rs->field(QStringLiteral("ID")).int64Value();
        paths.AddRow(id, rs->field(QStringLiteral("Name")).stringValue(), rs->field(QStringLiteral("ParentCategoryID")));
        ids.append(id);
    }
    rs->close();
    result.reserve(ids.size());
    for (const qint64 id : std::as_const(ids))
        result.append({static_cast<int>(id), paths.Path(id)});
    std::stable_sort(result.begin(), result.end(), [](const CategoryEntry &a, const CategoryEntry &b) {
        return a.path.compare(b.path, Qt::CaseInsensitive) < 0;
    });
    return result;
}

void Tell(QWidget *parent, const QString &text)
{
    Interaction::current().message(parent, text);
}

bool AskYesNo(QWidget *parent, const QString &text, const QString &title)
{
    return Interaction::current().ask(parent, text, QString(),
                                      {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1, title)
        == 0;
}

bool AskDelete(QWidget *parent)
{
    return AskYesNo(parent, QObject::tr("Are you sure you want to delete the selected item(s)?"),
                    QObject::tr("Delete Item(s)?"));
}

Money ParseAmountText(const QString &text)
{
    QString plain = text.trimmed();
    if (plain.isEmpty())
        return {};
    const QString point = App::GetDecimalPoint();
    const QString group = App::GetThousandsSeparator();
    // Grouping goes first: "1.234,56" becomes "1234,56" and then "1234.56". The other order would
    // strip the new decimal point as well. When both separators are equal, nothing is removed, so
    // the decimal point survives.
    if (!group.isEmpty() && group != point)
        plain.remove(group);
    if (!point.isEmpty() && point != QStringLiteral("."))
        plain.replace(point, QStringLiteral("."));
    bool ok = false;
    const Money amount = Money::fromString(plain, &ok);
    if (ok)
        return amount;
    // Second attempt for text Money does not read; the C locale fits because the decimal point is
    // "." by now.
    const double value = QLocale::c().toDouble(plain, &ok);
    return ok ? Money::fromDouble(value) : Money();
}

QString PlainNumberText(double value)
{
    QString text = Money::fromDouble(value).toString(4);
    // "18.5000" becomes "18.5" and "100.0000" becomes "100". Without the test for a point, a bare
    // "100" would shrink to "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text.replace(QLatin1Char('.'), App::GetDecimalPoint());
}

} // namespace EditorSupport
