/*
 * Two windows work on one stored text that holds the whole list of number presets. Every change
 * reads that text, lets NumberPresets derive the new text and writes it back whole, so neither
 * window keeps a list of its own that could overwrite newer data. The manager opens the add dialog
 * modally and refills its rows when the dialog reports ButtonResultOk. It also refills after its
 * own deletion.
 */
#include "editors/NumberItemWindows.h"

#include "core/App.h"
#include "editors/EditorSupport.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/NumberPresets.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QLineEdit>

NumberItemWindow::NumberItemWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(tr("Add Number Item"));
    constexpr int width = 375;
    constexpr int height = 112;
    ItemField = new QLineEdit(this);
    ItemField->setGeometry(80, 20, width - 100, 22);
    auto *label = new ColonLabel(tr("Item"), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(10, 21, 64, 20);
    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    const QSize bar = OkCancelButtonsContainer1->sizeHint();
    OkCancelButtonsContainer1->setGeometry(width - bar.width() - 12, height - bar.height() - 10, bar.width(),
                                           bar.height());
    setFixedSize(width, height);
    ItemField->setFocus();

    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
}

NumberItemWindow::~NumberItemWindow() = default;

void NumberItemWindow::OkCancelButtonsContainer1_OkAction()
{
    // Stored before any check, so Item() also returns an entry that was refused. Callers should
    // rely on it only after ButtonResultOk.
    m_Item = ItemField->text().trimmed();
    // The copied shared_ptr keeps the database object alive until the handler ends, even while a
    // message is on screen.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    try {
        // Read afresh: the configuration page may have changed the list meanwhile.
        const QString stored = NumberPresets::ReadStored(*db);
        // Checks the same text that AddingRule extends below, so the duplicate test and the write
        // agree on what the list holds.
        if (NumberPresets::IsDuplicate(stored, m_Item)) {
            EditorSupport::Tell(this, tr("That item already exists, please enter a different one."));
            ItemField->setFocus();
            return;
        }
        NumberPresets::WriteStored(*db, NumberPresets::AddingRule(stored, m_Item), true);
    } catch (const DatabaseException &) {
        return; // shown by the wrapper; the dialog stays open
    }
    // Reached only once the write has succeeded; the manager takes this value as the signal to
    // refill.
    ButtonResult = ButtonResultOk;
    close();
}

void NumberItemWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}

NumberItemsManagerWindow::NumberItemsManagerWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                             | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Number Items"));
    constexpr int width = 432;
    constexpr int height = 209;
    ItemList = new ThemedListBox(this);
    ItemList->SetColumnCount(1);
    ItemList->SetColumnWidths(QStringLiteral("*"));
    ItemList->SetHasHeading(false);
    ItemList->setSelectionMode(QAbstractItemView::SingleSelection);
    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    const QSize bar = OkCancelButtonsContainer1->sizeHint();
    OkCancelButtonsContainer1->setGeometry(width - bar.width() - 12, height - bar.height() - 8, bar.width(),
                                           bar.height());
    // The 28 is made of 12 above the list, 8 between list and bar, and 8 below the bar. With a bar
    // 24 high the list is 209 - 24 - 28 = 157 high and ends at 169, and the bar starts at 177.
    ItemList->setGeometry(12, 12, width - 24, height - bar.height() - 28);
    setFixedSize(width, height);

    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
}

NumberItemsManagerWindow::~NumberItemsManagerWindow() = default;

void NumberItemsManagerWindow::Event_Open()
{
    // The bar is reused with a different meaning: its OK signal adds and its Cancel signal
    // deletes. Neither handler closes the window.
    OkCancelButtonsContainer1->OkButton()->setText(tr("&Add"));
    OkCancelButtonsContainer1->CancelButton()->setText(tr("&Delete"));
    PopulateItems();
}

void NumberItemsManagerWindow::PopulateItems()
{
    // Cleared before anything can fail, so a closed database or a read error leaves an empty list
    // and no outdated rows.
    ItemList->DeleteAllRows();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    QStringList items;
    try {
        // Read into a local list before BeginUpdate, so a database error cannot leave the list box
        // stuck between BeginUpdate and EndUpdate.
        items = NumberPresets::ReadingRule(NumberPresets::ReadStored(*db));
    } catch (const DatabaseException &) {
        return; // already shown; the list stays empty
    }
    ItemList->BeginUpdate();
    for (const QString &item : items)
        ItemList->AddRow({item});
    ItemList->EndUpdate();
}

void NumberItemsManagerWindow::OkCancelButtonsContainer1_OkAction()
{
    NumberItemWindow dialog;
    // A cancelled dialog has stored nothing, so the rows and the selection stay as they are.
    if (UIHelpers::OpenWindow(&dialog, true, false, this) == ButtonResultOk)
        PopulateItems();
}

void NumberItemsManagerWindow::OkCancelButtonsContainer1_CancelAction()
{
    // A negative index means that no row is selected.
    const int row = ItemList->ListIndex();
    if (row < 0) {
        EditorSupport::Tell(this, tr("You must select an item from the list to delete."));
        return;
    }
    if (!EditorSupport::AskDelete(this))
        return;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    try {
        // Read after the confirmation, so changes made elsewhere while the question was open are
        // kept.
        const QString stored = NumberPresets::ReadStored(*db);
        // Deletes by the text of the row and not by its index, because the rows are shown sorted
        // and their positions need not match the stored order. If the write fails, the list keeps
        // its rows.
        NumberPresets::WriteStored(*db, NumberPresets::RemovalRule(stored, ItemList->Cell(row, 0)), true);
    } catch (const DatabaseException &) {
        return;
    }
    PopulateItems();
}
