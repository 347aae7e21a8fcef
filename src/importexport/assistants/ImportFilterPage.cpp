/*
 * Keeps one replaceable maker for the list of import rules and hands out its widget on request.
 * RegisterFilterListFactory stores the maker and CreateFilterList calls it, falling back to a
 * plain list read from the ImportFilters table. Registration has to come before the list is
 * created, since a list already made is not replaced.
 */
#include "importexport/assistants/ImportFilterPage.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ThemedListBox.h"

namespace ImportFilterPage {

namespace {

FilterListFactory &registered()
{
    // A function-local static is built on first use, so code that registers during start-up never
    // meets an unconstructed factory.
    static FilterListFactory factory;
    return factory;
}

// The rules as a plain list: search text, category and payee, in the order
// the importers apply them.
QWidget *readOnlyList(QWidget *parent)
{
    auto *list = new ThemedListBox(parent);
    list->setObjectName(QStringLiteral("FilterList"));
    list->SetColumnCount(3);
    list->SetHeading(0, QStringLiteral("Search Text"));
    list->SetHeading(1, QStringLiteral("Category"));
    list->SetHeading(2, QStringLiteral("Payee"));
    list->SetHasHeading(true);
    list->SetColumnWidths(QStringLiteral("40%,30%,*"));
    // With no data file open the list keeps its headings and has no rows.
    if (!App::MainDatabase)
        return list;
    AppDatabase &db = *App::MainDatabase;
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, SearchText, CategoryID, PayeeID FROM ImportFilters ORDER BY ID"));
    list->BeginUpdate();
    for (; !rs->eof(); rs->moveNext()) {
        const int categoryId = rs->fieldAt(2).integerValue();
        const int payeeId = rs->fieldAt(3).integerValue();
        const int row = list->AddRow({rs->fieldAt(1).stringValue(), db.GenerateAccountOrCategoryName(categoryId),
                                      db.GetPayeeName(payeeId)});
        // The tags keep the ids behind the displayed names: rule, category, payee.
        list->SetCellTag(row, 0, rs->fieldAt(0).integerValue());
        list->SetCellTag(row, 1, categoryId);
        list->SetCellTag(row, 2, payeeId);
    }
    list->EndUpdate();
    return list;
}

} // namespace

void RegisterFilterListFactory(FilterListFactory factory)
{
    registered() = std::move(factory);
}

QWidget *CreateFilterList(QWidget *parent)
{
    if (registered())
        return registered()(parent);
    return readOnlyList(parent);
}

} // namespace ImportFilterPage
