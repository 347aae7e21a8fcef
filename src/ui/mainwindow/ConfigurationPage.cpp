/*
 * Fills seven lists from the open database and turns button presses and double-clicks into editor
 * windows. A command settles on a list, KindOfList turns that list into an item kind, and
 * OpenConfiguration runs the editor, has the host refresh the window and finds the record again by
 * the id in its row tag. ListsInEditOrder ties the parts together: its order decides which
 * selection Edit takes and which list an Add menu entry means. Three process-wide hooks can
 * replace the menu, the trainer and the editors, and the built-in windows serve while a hook is
 * empty.
 */
#include "ui/mainwindow/ConfigurationPage.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "editors/EditorSupport.h"
#include "editors/ImportFilterList.h"
#include "editors/ImportFilterTrainerWindow.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/NumberPresets.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QEvent>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int KindAccount = ItemKindAccount;
constexpr int KindReminder = ItemKindReminder;
constexpr int KindBudget = ItemKindBudget;
constexpr int KindCategory = ItemKindCategory;
constexpr int KindPayee = ItemKindPayee;
constexpr int KindNumberItem = ItemKindNumberItem;
constexpr int KindImportFilter = ItemKindImportFilter;

// The hooks are function-local statics, built empty on first use and shared by all pages. An empty
// std::function tests false, which sends the caller to its built-in window.
ConfigurationPage::MenuChooser &menuChooser()
{
    static ConfigurationPage::MenuChooser chooser;
    return chooser;
}

ConfigurationPage::TrainerRunner &trainerRunner()
{
    static ConfigurationPage::TrainerRunner runner;
    return runner;
}

ConfigurationPage::EditorOpener &editorOpener()
{
    static ConfigurationPage::EditorOpener opener;
    return opener;
}

QColor colour(int rgb)
{
    return QColor(Preferences::Red(rgb), Preferences::Green(rgb), Preferences::Blue(rgb));
}

struct Row
{
    QString text;
    QVariant tag;
};

// Adds the rows at once, off screen: nothing repaints while a list grows.
void fill(ThemedListBox *list, const QList<Row> &rows)
{
    // The rows arrive complete, so a query that throws does so before BeginUpdate and cannot leave
    // the list with its updates held back.
    list->BeginUpdate();
    for (const Row &row : rows) {
        const int index = list->AddRow({row.text});
        // Rows without an id, such as the number presets, come with an invalid QVariant and stay
        // untagged.
        if (row.tag.isValid())
            list->SetRowTag(index, row.tag);
    }
    list->EndUpdate();
}

// The result must have an ID column besides textColumn. The id becomes the row's tag, by which
// Edit and the reselection after a refresh know the record, since texts may repeat.
QList<Row> queryRows(AppDatabase &db, const QString &sql, const QString &textColumn)
{
    QList<Row> rows;
    RecordSetPtr rs = db.SqlSelectFailsafe(sql);
    for (; !rs->eof(); rs->moveNext())
        rows.append({rs->field(textColumn).stringValue(), QVariant(rs->field(QStringLiteral("ID")).integerValue())});
    rs->close();
    return rows;
}

// Type 10 rows of Accounts are categories and have their own list, so they are left out here.
QList<Row> accountRows(AppDatabase &db)
{
    QList<Row> rows;
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, Name, LastFourDigits FROM Accounts WHERE Type <> 10 ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext()) {
        QString name = rs->field(QStringLiteral("Name")).stringValue();
        const QString digits = rs->field(QStringLiteral("LastFourDigits")).stringValue();
        // Name "Savings" with digits "1234" shows as "Savings 1234"; without digits the name
        // stands alone, with no trailing space.
        if (!digits.isEmpty())
            name += QLatin1Char(' ') + digits;
        rows.append({name, QVariant(rs->field(QStringLiteral("ID")).integerValue())});
    }
    rs->close();
    // Sorted here and not in the query because the shown text includes the digits. The stable sort
    // keeps accounts with equal text in the ID order the query gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
    return rows;
}

QStringList numberItems(AppDatabase &db)
{
    QStringList items = db.GetNumberItems();
    NumberPresets::SortForDisplay(items);
    return items;
}

} // namespace

ConfigurationHost::~ConfigurationHost() = default;

// The control pointers are copied, so they must be set before the page is built; only CfgDeleteBtn
// may be null. The host is held by reference and must outlive the page's use of it.
ConfigurationPage::ConfigurationPage(const ConfigurationControls &controls, ConfigurationHost &host, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_host(host)
{
    for (ThemedListBox *list : ListsInEditOrder()) {
        connect(list, &ThemedListBox::GotFocus, this, [this] { ClearListSelections(); });
        // Number items get no double-click command, in line with the Edit button being disabled
        // while their list has the focus.
        if (list != m_controls.NumberItemList)
            connect(list, &ThemedListBox::DoubleClick, this, [this] { m_controls.CfgEditBtn->Push(); });
    }
    connect(m_controls.CfgAddBtn, &PushBevelButton::Action, this, [this] { CfgAddBtn_Action(); });
    connect(m_controls.CfgEditBtn, &PushBevelButton::Action, this, [this] { CfgEditBtn_Action(); });
    if (m_controls.CfgDeleteBtn)
        connect(m_controls.CfgDeleteBtn, &PushBevelButton::Action, this, [this] { CfgDeleteBtn_Action(); });
    connect(m_controls.TrainButton, &QPushButton::clicked, this, [this] { TrainButton_Action(); });
    // The Add menu opens as the mouse button goes down, not on release.
    m_controls.CfgAddBtn->installEventFilter(this);
}

ConfigurationPage::~ConfigurationPage() = default;

// AddMenuItems must name the kinds in this same order, because CfgAddBtn_Action uses the menu
// index as an index into this array. A kind added or moved here has to change there too.
std::array<ThemedListBox *, 7> ConfigurationPage::ListsInEditOrder() const
{
    return {m_controls.AccountList, m_controls.CategoryList, m_controls.ReminderList,   m_controls.BudgetList,
            m_controls.PayeeList,   m_controls.NumberItemList, m_controls.ImportFilterList};
}

int ConfigurationPage::KindOfList(const ThemedListBox *list) const
{
    if (list == m_controls.AccountList)
        return KindAccount;
    if (list == m_controls.CategoryList)
        return KindCategory;
    if (list == m_controls.ReminderList)
        return KindReminder;
    if (list == m_controls.BudgetList)
        return KindBudget;
    if (list == m_controls.PayeeList)
        return KindPayee;
    if (list == m_controls.NumberItemList)
        return KindNumberItem;
    // Whatever matches none of the six lists above counts as the import filter list, so pass only
    // this page's own lists.
    return KindImportFilter;
}

void ConfigurationPage::PopulateConfigurationLists()
{
    // Emptied before the database is looked at, so that with no file open the lists end up blank
    // and do not keep the rows of the previous one.
    for (ThemedListBox *list : {m_controls.AccountList, m_controls.CategoryList, m_controls.ReminderList,
                                m_controls.BudgetList, m_controls.PayeeList, m_controls.NumberItemList,
                                m_controls.ImportFilterList})
        list->DeleteAllRows();
    // The local shared_ptr keeps the database alive until the lists are filled, even if
    // App::MainDatabase is replaced meanwhile.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;

    fill(m_controls.AccountList, accountRows(*db));
    QList<Row> categories;
    for (const EditorSupport::CategoryEntry &entry : EditorSupport::ReadCategories())
        categories.append({entry.path, QVariant(entry.id)});
    fill(m_controls.CategoryList, categories);
    fill(m_controls.ReminderList,
         queryRows(*db, QStringLiteral("SELECT * FROM Reminders ORDER BY UPPER(Description)"),
                   QStringLiteral("Description")));
    fill(m_controls.BudgetList,
         queryRows(*db, QStringLiteral("SELECT * FROM Budgets ORDER BY UPPER(Name)"), QStringLiteral("Name")));
    fill(m_controls.PayeeList,
         queryRows(*db, QStringLiteral("SELECT * FROM Payees ORDER BY UPPER(name)"), QStringLiteral("Name")));
    // The rules show what they set, as in the import assistants.
    UIHelpers::PopulateFilters(m_controls.ImportFilterList, UIHelpers::FilterOrder::BySearchText);
    // Presets are plain texts without an id, hence the empty tag.
    QList<Row> presets;
    for (const QString &item : numberItems(*db))
        presets.append({item, QVariant()});
    fill(m_controls.NumberItemList, presets);
}

void ConfigurationPage::ApplyListAppearance()
{
    // The loop gives all seven lists a single column, so the import filter list's own column setup
    // has to follow it.
    for (ThemedListBox *list : ListsInEditOrder()) {
        list->HasCustomBgColor = true;
        list->HasCustomTextColor = true;
        list->HasCustomTextSize = true;
        list->HasCustomHorizontalGridLines = true;
        list->CustomGridLineColor = QColor(0xE0, 0xE0, 0xF4);
        list->SelectionBold = true;
        list->ShadeSelection = true;
        list->UseGreyShade = false;
        list->CustomBgColor = colour(Preferences::BackColor);
        list->CustomBgColor2 = colour(Preferences::BackColor2);
        list->CustomTextColor = colour(Preferences::AppTextColor);
        // The row height follows the text size: a GridFontSize of 12 gives rows of 24.
        list->SetDefaultRowHeight(Preferences::GridFontSize * 2);
        list->CustomTextSize = Preferences::GridFontSize;
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // One column as wide as the list.
        list->SetColumnCount(1);
        list->SetColumnWidths(QStringLiteral("*"));
    }
    // The rules show what they set, as in the import assistants.
    UIHelpers::SetUpFilterColumns(m_controls.ImportFilterList);
}

void ConfigurationPage::ClearListSelections()
{
    // Without a host window or a focused widget this is null; then all seven lists are cleared and
    // Edit is enabled.
    QWidget *focus = m_host.HostWindow() ? m_host.HostWindow()->focusWidget() : nullptr;
    for (ThemedListBox *list : ListsInEditOrder()) {
        if (list != focus)
            list->clearSelection();
    }
    m_controls.CfgEditBtn->setEnabled(focus != m_controls.NumberItemList);
}

QStringList ConfigurationPage::AddMenuItems()
{
    return {tr("&Account..."), tr("&Category..."),    tr("&Reminder..."),     tr("&Budget..."),
            tr("&Payee..."),   tr("&Number Item..."), tr("&Import Filter...")};
}

void ConfigurationPage::SetMenuChooser(MenuChooser chooser)
{
    menuChooser() = std::move(chooser);
}

void ConfigurationPage::SetTrainerRunner(TrainerRunner runner)
{
    trainerRunner() = std::move(runner);
}

void ConfigurationPage::SetEditorOpener(EditorOpener opener)
{
    editorOpener() = std::move(opener);
}

bool ConfigurationPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse presses are taken over; other events, key presses included, go on to the button
    // as usual.
    if (watched == m_controls.CfgAddBtn && event->type() == QEvent::MouseButtonPress) {
        m_controls.CfgAddBtn->Push();
        // Taken here, so the release that ends in the menu raises no click.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ConfigurationPage::CfgAddBtn_Action()
{
    const QStringList items = AddMenuItems();
    QString chosen;
    if (menuChooser()) {
        chosen = menuChooser()(m_host.HostWindow(), items);
    } else {
        QMenu menu(m_host.HostWindow());
        for (const QString &item : items)
            menu.addAction(item);
        const QWidget *button = m_controls.CfgAddBtn;
        // The menu opens at the button's lower left corner. exec returns null when it is
        // dismissed, which leaves chosen empty.
        if (QAction *action = menu.exec(button->mapToGlobal(QPoint(0, button->height()))))
            chosen = action->text();
    }
    // The texts are compared whole, ampersand included, so a chooser must answer an item exactly
    // as it was given. "&Budget..." gives 3, the budget list; an empty or unknown text gives -1
    // and nothing opens.
    const int index = static_cast<int>(items.indexOf(chosen));
    if (index < 0)
        return;
    // The menu lists the kinds in the lists' order.
    ThemedListBox *list = ListsInEditOrder()[static_cast<size_t>(index)];
    OpenConfiguration(KindOfList(list), -1, list);
}

void ConfigurationPage::CfgEditBtn_Action()
{
    for (ThemedListBox *list : ListsInEditOrder()) {
        // The lists allow several selected rows, but only the first one of the first list with a
        // selection is edited.
        const QList<int> selected = list->SelectedRows();
        if (selected.isEmpty())
            continue;
        // A number item row has no tag and reads as 0; its editor takes no id.
        const int id = list->RowTag(selected.first()).toInt();
        OpenConfiguration(KindOfList(list), id, list);
        return;
    }
    Interaction::current().message(m_host.HostWindow(), tr("Please select the item you want to edit from the list."));
}

// OpenConfiguration calls this before and after an editor runs and compares the two answers to
// find a new record. Accounts and categories share one table, so each is narrowed by Type;
// otherwise a new row of one could pass for the other.
int ConfigurationPage::LargestId(int kind) const
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    QString sql;
    switch (kind) {
    case KindAccount:
        sql = QStringLiteral("SELECT MAX(ID) FROM Accounts WHERE Type <> 10");
        break;
    case KindCategory:
        sql = QStringLiteral("SELECT MAX(ID) FROM Accounts WHERE Type = 10");
        break;
    case KindReminder:
        sql = QStringLiteral("SELECT MAX(ID) FROM Reminders");
        break;
    case KindBudget:
        sql = QStringLiteral("SELECT MAX(ID) FROM Budgets");
        break;
    case KindPayee:
        sql = QStringLiteral("SELECT MAX(ID) FROM Payees");
        break;
    case KindImportFilter:
        sql = QStringLiteral("SELECT MAX(ID) FROM ImportFilters");
        break;
    // Number items have no id to look up here, and OpenConfiguration never selects one afterwards.
    default:
        return -1;
    }
    if (!db)
        return -1;
    RecordSetPtr rs = db->SqlSelectFailsafe(sql);
    // MAX over an empty table still returns one row, holding NULL, so both eof and null must be
    // tested. Both end as -1, which lets a first record with id 1 count as larger.
    const sqldb::Field largest = rs->eof() ? sqldb::Field() : rs->fieldAt(0);
    rs->close();
    return largest.isNull() ? -1 : largest.integerValue();
}

void ConfigurationPage::OpenConfiguration(int kind, int id, ThemedListBox *list)
{
    // Each pass is one editor window. Another pass follows only after Add More, and always for a
    // new record, even if the first pass edited an existing one.
    for (;;) {
        // A new record is the row an editor adds to its kind's table: its id
        // is above every id there before. The reminder and budget editors add
        // rows of other tables after their own, so the file's last inserted
        // row id would not name it.
        const int largestBefore = id == -1 ? LargestId(kind) : -1;
        const int result = editorOpener() ? editorOpener()(kind, id)
                                         : UIHelpers::OpenItemWindow(QString::number(id), kind);
        // Budgets and import rules refresh even after Cancel: their editors
        // add categories at once, which stay when the record is cancelled.
        if (result == ButtonResultCancel && kind != KindBudget && kind != KindImportFilter)
            return;

        int select = -1;
        if (kind != KindNumberItem) {
            if (id != -1) {
                select = id;
            } else {
                const int largestAfter = LargestId(kind);
                // With 12 as the largest id before and 13 after, row 13 is selected. An unchanged
                // maximum means no record was added, as after a cancelled budget, and nothing is
                // selected.
                if (largestAfter > largestBefore)
                    select = largestAfter;
            }
        }
        // The refresh comes before the search below because it refills the lists, which would drop
        // a selection made earlier. The sidebar is rebuilt only for accounts.
        m_host.RefreshWindowContents(kind == KindAccount, true);
        if (select != -1) {
            for (int row = 0; row < list->RowCount(); ++row) {
                if (list->RowTag(row).toInt() == select) {
                    list->SetListIndex(row);
                    break;
                }
            }
        }
        if (result != ButtonResultAddMore)
            return;
        id = -1;
    }
}

void ConfigurationPage::TrainButton_Action()
{
    if (trainerRunner()) {
        trainerRunner()(m_host.HostWindow());
    } else {
        // The trainer lives on the stack, so OpenWindow has to run it to its end before this block
        // is left.
        ImportFilterTrainerWindow trainer;
        UIHelpers::OpenWindow(&trainer, true, false, m_host.HostWindow());
    }
    // Runs however the trainer ended; the page is shown again while the sidebar stays as it is.
    m_host.RefreshWindowContents(false, true);
}
