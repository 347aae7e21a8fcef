#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class PushBevelButton;
class QPushButton;
class QWidget;
class ThemedListBox;

// The main window's controls that the configuration page works on. The main
// window creates and lays them out; the page fills the lists and runs the
// Add, Edit, double-click and Train commands.
struct ConfigurationControls
{
    ThemedListBox *AccountList = nullptr;
    ThemedListBox *CategoryList = nullptr;
    ThemedListBox *ReminderList = nullptr;
    ThemedListBox *BudgetList = nullptr;
    ThemedListBox *PayeeList = nullptr;
    ThemedListBox *NumberItemList = nullptr;
    ThemedListBox *ImportFilterList = nullptr;
    PushBevelButton *CfgAddBtn = nullptr;
    PushBevelButton *CfgEditBtn = nullptr;
    PushBevelButton *CfgDeleteBtn = nullptr;
    QPushButton *TrainButton = nullptr;
};

// What the page needs of the main window besides its controls.
class ConfigurationHost
{
public:
    virtual ~ConfigurationHost();
    // contents: rebuild the sidebar; page: show the current page again, which
    // for the configuration page refills the seven lists with nothing selected.
    virtual void RefreshWindowContents(bool contents, bool page) = 0;
    // The window that sheets and messages of the page belong to.
    virtual QWidget *HostWindow() = 0;
};

// The configuration page: seven lists of the data file's master records and
// the commands that open their editors. The page keeps no current list: a
// list taking the focus clears the others' selections, and Edit acts on the
// first list in a fixed order that has a selected row.
class ConfigurationPage final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfigurationPage)

public:
    ConfigurationPage(const ConfigurationControls &controls, ConfigurationHost &host, QObject *parent = nullptr);
    ~ConfigurationPage() override;

    // Empties the seven lists and fills them from the open data file, one row
    // per record (two records of one name give two rows), nothing selected.
    // A database error (already shown) leaves the lists filled so far and
    // passes the DatabaseException on.
    void PopulateConfigurationLists();

    // The lists' colours and text size from the preferences (once, when the
    // main window creates them).
    void ApplyListAppearance();

    // Every list but the one with the focus loses its selection; Edit is
    // disabled while the number items list has the focus.
    void ClearListSelections();

    void CfgAddBtn_Action();
    void CfgEditBtn_Action();
    // Deletes the selected rows of the first list that has any, after one
    // question, in one database transaction: a refused account or category
    // or a database error leaves every selected record in place.
    void CfgDeleteBtn_Action();
    void TrainButton_Action();
    // Opens the editor of kind for id (-1: a new record), then refreshes the
    // page and selects the record in list; again with -1 after Add More.
    void OpenConfiguration(int kind, int id, ThemedListBox *list);

    // The Add menu's items in order, and how one is chosen: the chooser gets
    // the item texts and answers the chosen text, empty when dismissed. The
    // default shows a pop-up menu at the mouse position; tests install their own.
    static QStringList AddMenuItems();
    using MenuChooser = std::function<QString(QWidget *host, const QStringList &items)>;
    static void SetMenuChooser(MenuChooser chooser);

    // The import filter trainer, run modally as a sheet on the host window;
    // tests install their own.
    using TrainerRunner = std::function<void(QWidget *host)>;
    static void SetTrainerRunner(TrainerRunner runner);

    // Opens the editor of a kind for an id and answers its ButtonResult;
    // UIHelpers::OpenItemWindow unless tests install their own.
    using EditorOpener = std::function<int(int kind, int id)>;
    static void SetEditorOpener(EditorOpener opener);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<ThemedListBox *, 7> ListsInEditOrder() const;
    // Delete tests the import filters before the number items.
    std::array<ThemedListBox *, 7> ListsInDeleteOrder() const;
    // Deletes the selected rows of list inside the caller's transaction; false
    // after a refusal, which has been shown.
    bool DeleteSelectedRows(ThemedListBox *list);
    int KindOfList(const ThemedListBox *list) const;
    // The largest id the kind's table holds now; -1 for none or no table.
    int LargestId(int kind) const;

    ConfigurationControls m_controls;
    ConfigurationHost &m_host;
};
