#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>

class QWidget;

// Small pieces the record editors share: the category list, asking the user
// in the editors' own way, and reading amounts typed into their fields.
namespace EditorSupport {

struct CategoryEntry
{
    int id = 0;
    QString path; // "Top:Child:Grandchild"
};

// Every category of the open data file with its full path, sorted by path
// without regard to letter case (ties keep the order of their ids). One row
// per category, even where two categories give the same path. A parent chain
// that loops in a damaged file ends at the first category met twice.
QList<CategoryEntry> ReadCategories();

// A plain message box with an OK button.
void Tell(QWidget *parent, const QString &text);
// Yes and No, Yes the default; true for Yes.
bool AskYesNo(QWidget *parent, const QString &text, const QString &title = QString());
// The one question before deleting selected rows: "Are you sure you want to
// delete the selected item(s)?"; true for Yes.
bool AskDelete(QWidget *parent);

// An amount typed by the user: the locale's decimal point (a "." too),
// grouping separators ignored; empty or unreadable text reads as 0.
Money ParseAmountText(const QString &text);
// A rate shown as plain number text: the locale's decimal point, no grouping
// and no trailing zeros ("18.5", "0").
QString PlainNumberText(double value);

} // namespace EditorSupport
