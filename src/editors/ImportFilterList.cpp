/*
 * Lists the import rules in three columns and lets the user add, edit and delete them through a
 * relabelled record button bar. PopulateFilters reads the rules and keeps their ids in cell tags;
 * Edit and Delete take those ids from the selected row, and a completed command refills the list.
 * The widget's constructor reads no data, so its owner has to call Populate for the first rows to
 * appear.
 */
#include "editors/ImportFilterList.h"

#include "core/App.h"
#include "editors/EditorSupport.h"
#include "editors/ImportFilterWindow.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/RecordEditorWindow.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QResizeEvent>

namespace UIHelpers {

void SetUpFilterColumns(ThemedListBox *list)
{
    list->SetColumnCount(3);
    list->SetHasHeading(true);
    list->SetHeading(0, QObject::tr("Search Text"));
    list->SetHeading(1, QObject::tr("Category"));
    list->SetHeading(2, QObject::tr("Payee"));
    list->SetColumnWidths(QStringLiteral("34%,33%,33%"));
}

void PopulateFilters(ThemedListBox *list, FilterOrder order)
{
    // Emptied before the database check, so that with no data file open no old rows remain.
    list->DeleteAllRows();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    struct Rule
    {
        int id;
        QString searchText;
        int categoryId;
        int payeeId;
    };
    // The rules are copied out and their record set closed before the names are looked up, so no
    // other lookup runs while this query is open.
    QList<Rule> rules;
    // ID as the second sort key gives rules with the same search text a fixed order.
    RecordSetPtr rs = db->SqlSelectFailsafe(
        order == FilterOrder::Storage
            ? QStringLiteral("SELECT ID, SearchText, CategoryID, PayeeID FROM ImportFilters ORDER BY ID")
            : QStringLiteral("SELECT ID, SearchText, CategoryID, PayeeID FROM ImportFilters "
                             "ORDER BY UPPER(SearchText), ID"));
    for (; !rs->eof(); rs->moveNext())
        rules.append({rs->field(QStringLiteral("ID")).integerValue(),
                      rs->field(QStringLiteral("SearchText")).stringValue(),
                      rs->field(QStringLiteral("CategoryID")).integerValue(),
                      rs->field(QStringLiteral("PayeeID")).integerValue()});
    rs->close();
    // BeginUpdate must be matched by EndUpdate on both ways out, which is why the handler below
    // ends the update before passing the error on.
    list->BeginUpdate();
    try {
        for (const Rule &rule : rules) {
            const int row = list->AddRow(
                {rule.searchText, db->GenerateCategoryName(rule.categoryId), db->GetPayeeName(rule.payeeId)});
            list->SetRowTag(row, QVariant(rule.id));
            list->SetCellTag(row, 0, QVariant(rule.id));
            list->SetCellTag(row, 1, QVariant(rule.categoryId));
            list->SetCellTag(row, 2, QVariant(rule.payeeId));
        }
    } catch (const DatabaseException &) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

} // namespace UIHelpers

ImportFilterList::ImportFilterList(QWidget *parent)
    : QWidget(parent)
{
    FilterList = new ThemedListBox(this);
    FilterList->setSelectionMode(QAbstractItemView::SingleSelection);
    UIHelpers::SetUpFilterColumns(FilterList);
    RecordButtonsContainer1 = new RecordButtonsContainer(this);
    RecordButtonsContainer1->AddMoreButton()->setText(tr("&Edit"));
    RecordButtonsContainer1->CancelButton()->setText(tr("&Delete"));
    RecordButtonsContainer1->RecordButton()->setText(tr("&Add"));
    // The handlers follow the bar's own roles, not the captions: Record adds, Add More edits and
    // Cancel deletes. Cancel therefore closes nothing here.
    ConnectRecordButtons(
        RecordButtonsContainer1, this, [this] { RecordButtonsContainer1_RecordAction(); },
        [this] { RecordButtonsContainer1_AddMoreAction(); }, [this] { RecordButtonsContainer1_CancelAction(); });
    connect(FilterList, &ThemedListBox::DoubleClick, this, [this] { RecordButtonsContainer1_AddMoreAction(); });
    resize(520, 240);
}

ImportFilterList::~ImportFilterList() = default;

void ImportFilterList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize bar = RecordButtonsContainer1->sizeHint();
    RecordButtonsContainer1->setGeometry(width() - bar.width(), height() - bar.height(), bar.width(), bar.height());
    // The list takes what the bar leaves, less a gap of 8: at height 240 with a bar 30 high it
    // gets 202.
    FilterList->setGeometry(0, 0, width(), height() - bar.height() - 8);
}

void ImportFilterList::Populate()
{
    try {
        UIHelpers::PopulateFilters(FilterList);
    } catch (const DatabaseException &) {
        // Already shown; the list keeps the rules read so far.
    }
}

void ImportFilterList::RecordButtonsContainer1_RecordAction()
{
    // An id of -1, with empty text and no category or payee, opens the window for a new rule.
    UIHelpers::OpenFilterWindow(-1, QString(), -1, -1);
    Populate();
}

void ImportFilterList::RecordButtonsContainer1_AddMoreAction()
{
    const int row = FilterList->ListIndex();
    if (row < 0) {
        // The message belongs to window(), the top-level window this widget is embedded in.
        EditorSupport::Tell(window(), tr("Please select the item you want to edit from the list."));
        return;
    }
    // The editor receives the values held in the row, with ids from the tags because names alone
    // would not identify a category or payee. They are read before Populate replaces the rows.
    UIHelpers::OpenFilterWindow(FilterList->CellTag(row, 0).toInt(), FilterList->Cell(row, 0),
                                FilterList->CellTag(row, 1).toInt(), FilterList->CellTag(row, 2).toInt());
    Populate();
}

void ImportFilterList::RecordButtonsContainer1_CancelAction()
{
    const int row = FilterList->ListIndex();
    if (row < 0) {
        EditorSupport::Tell(window(), tr("You must select an item from the list to delete."));
        return;
    }
    // Answering No, or having no data file open, ends here with the list unchanged.
    if (!EditorSupport::AskDelete(window()) || !App::MainDatabase)
        return;
    try {
        // The rule is identified by its stored ID, not its row number, so the display order does
        // not matter.
        App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("DELETE FROM ImportFilters WHERE ID = ?"),
                                              {FilterList->CellTag(row, 0).toInt()}, true);
    } catch (const DatabaseException &) {
        return; // shown by the wrapper; the rule stays
    }
    Populate();
}
