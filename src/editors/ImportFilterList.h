#pragma once

#include <QWidget>

class RecordButtonsContainer;
class ThemedListBox;

namespace UIHelpers {

enum class FilterOrder
{
    Storage,      // the order the rules are matched in during an import
    BySearchText, // upper-cased search text, as the configuration page lists them
};

// Replaces the list's rows by one row per import rule: search text, category
// (or transfer account) name, payee name; cell tags 0, 1 and 2 hold the
// rule's ID, CategoryID and PayeeID (0 for NULL), and the row tag its ID. A
// rule whose category or payee is gone shows that cell empty. A database
// error is shown and its DatabaseException reaches the caller.
void PopulateFilters(ThemedListBox *list, FilterOrder order = FilterOrder::Storage);

// Sets a list up for PopulateFilters: three columns under the headings
// "Search Text", "Category" and "Payee".
void SetUpFilterColumns(ThemedListBox *list);

} // namespace UIHelpers

// The import rules with Add, Edit and Delete, as one piece that the import
// assistants place on their filter pages. The list is rebuilt from the data
// file after every command.
class ImportFilterList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportFilterList)

public:
    explicit ImportFilterList(QWidget *parent = nullptr);
    ~ImportFilterList() override;

    ThemedListBox *FilterList = nullptr;
    // Captions "&Edit" (its Add More position), "&Delete" (Cancel), "&Add" (Record, the default).
    RecordButtonsContainer *RecordButtonsContainer1 = nullptr;

    // Fills the list; a database error has been shown and leaves the rows read so far.
    void Populate();
    void RecordButtonsContainer1_RecordAction();  // Add
    void RecordButtonsContainer1_AddMoreAction(); // Edit
    void RecordButtonsContainer1_CancelAction();  // Delete

protected:
    void resizeEvent(QResizeEvent *event) override;
};
