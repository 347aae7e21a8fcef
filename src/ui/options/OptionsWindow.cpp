/*
 * Builds the preferences dialog, fills it from the Preferences module and the account database,
 * and writes both back on OK. The constructor creates the controls tab by tab and then fills the
 * column, period and account lists; Event_Open later puts the stored values into them, so it
 * relies on those rows being there. Until OK, edits live in the controls and a few members for the
 * cash flow dates and the sort column's credit half. OK gathers them into one
 * OptionsSettings::Values, then saves the preferences file inside an open database transaction, so
 * that a failure in either store can be undone in both.
 */
#include "ui/options/OptionsWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "prefs/Preferences.h"
#include "reconcile/ReconcileWindow2.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/mainwindow/DateRanges.h"
#include "ui/options/ColourSwatch.h"
#include "ui/options/OptionsSettings.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/DateRangeWindow.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// The tab pages' top left corner in window coordinates; the layout below is
// given in window coordinates and placed on the pages from there.
constexpr int kPageLeft = 22;
constexpr int kPageTop = 40;

// The sizes offered in the drop-down run from the smallest to the largest size ReadFontSize lets
// through. Steps missing here, such as 15, can still be typed.
const QStringList &fontSizes()
{
    static const QStringList sizes = {
        QStringLiteral("6"),  QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9"),
        QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
        QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"),
        QStringLiteral("24"), QStringLiteral("30"), QStringLiteral("36"), QStringLiteral("72")};
    return sizes;
}

// Turns window coordinates into page coordinates and hands the widget back, so creation and
// placement fit in one expression. A label given at (40, 47) lands at (18, 7) on its page. Use it
// only for direct children of a tab page; widgets inside a group box count from the group's own
// corner.
template <typename W>
W *onPage(W *widget, int x, int y, int w, int h)
{
    widget->setGeometry(x - kPageLeft, y - kPageTop, w, h);
    return widget;
}

// A caption's "&" marks the access letter; "&&" shows one "&".
QCheckBox *checkBox(const QString &caption, QWidget *parent)
{
    return new QCheckBox(caption, parent);
}

QComboBox *sizeCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    // Without this Qt would complete typed text from the list, so typing "1" could turn into "10"
    // under the user's hands.
    combo->setCompleter(nullptr);
    // Enter in the field must not add the typed text as a new row; the text is read only when OK
    // is pressed.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(fontSizes());
    return combo;
}

// Shared by the column list and the cash flow account list, which both show one full-width column
// without a heading.
void setUpSingleColumnList(ThemedListBox *list)
{
    list->SetColumnCount(1);
    list->SetHasHeading(false);
    list->SetColumnWidths(QStringLiteral("*"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->ShadeSelection = true;
    list->SelectionBold = true;
}

// Reads the failure before the rollback can clear it, then shows it.
void rollBackAndShowUpdateError(AppDatabase &db)
{
    // Code and text are both copied out first, because the rollback is itself a database call that
    // may replace the stored error.
    const int code = db.errorCode();
    const QString message = QStringLiteral("Error updating account database record:\n") + db.errorMessage();
    db.rollback();
    App::ShowError(message, code, QStringLiteral("OpitionsWindow.OKButton"));
}

} // namespace

// The build methods must run before the three list-filling calls at the end, since those use the
// controls through m_c. Cancel only closes the window: no setting has been written by then, so
// there is nothing to undo.
OptionsWindow::OptionsWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Coinquill Preferences"));
    setFixedSize(487, 382);

    m_c.TabPanel1 = new QTabWidget(this);
    m_c.TabPanel1->setGeometry(20, 14, 447, 307);
    auto *appearance = new QWidget;
    auto *registerTab = new QWidget;
    auto *data = new QWidget;
    m_c.TabPanel1->addTab(appearance, QStringLiteral("Appearance"));
    m_c.TabPanel1->addTab(registerTab, QStringLiteral("Transaction Register"));
    m_c.TabPanel1->addTab(data, QStringLiteral("Data"));
    BuildAppearanceTab(appearance);
    BuildRegisterTab(registerTab);
    BuildDataTab(data);
    BuildCashFlowBox();

    m_c.Help = new HelpButton(this);
    m_c.Help->setGeometry(20, 340, 22, 22);
    m_c.Help->setToolTip(QStringLiteral("Help"));
    m_c.Help->setHelpTopic(QStringLiteral("Preferences.html"));
    m_c.OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    m_c.OkCancelButtonsContainer1->setGeometry(246, 334, 221, 32);
    connect(m_c.OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(m_c.OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this, [this] { close(); });

    // The lists fill themselves before the window's own opening step reads
    // the stored values; the popup's three periods must be there by then.
    ColumnList_Open();
    CashFlowTxRangePopup_Open();
    BudgetAcctList_Open();
}

OptionsWindow::~OptionsWindow() = default;

void OptionsWindow::BuildAppearanceTab(QWidget *tab)
{
    // One row per colour: the caption, its place, the member that receives the new swatch, the
    // swatch's place and the title of its colour chooser. Positions are window coordinates, as
    // onPage expects.
    struct SwatchPlace
    {
        const char *label;
        int labelX, labelY, labelW;
        ColourSwatch **swatch;
        int x, y;
        const char *prompt;
    };
    const SwatchPlace swatches[] = {
        {"Text Color", 40, 47, 95, &m_c.TextColorRect, 40, 70, "Select Text Color"},
        {"Background Color", 167, 47, 116, &m_c.BGColorRect, 167, 70, "Select Background Color"},
        {"Background Color 2", 299, 46, 128, &m_c.BGColor2Rect, 299, 70, "Select Background Color"},
        {"Credits Color", 40, 108, 115, &m_c.DepositColorRect, 40, 130, "Select Background Color"},
        {"Debits Color", 167, 108, 128, &m_c.WithdrawalColorRect, 167, 130, "Select Background Color"},
        {"Check # Color", 299, 108, 128, &m_c.CheckNumberColorRect, 299, 130, "Select Background Color"},
    };
    for (const SwatchPlace &place : swatches) {
        onPage(new ColonLabel(QString::fromLatin1(place.label), tab), place.labelX, place.labelY, place.labelW, 20);
        ColourSwatch *swatch = onPage(new ColourSwatch(tab), place.x, place.y, 108, 22);
        *place.swatch = swatch;
        const QString prompt = QString::fromLatin1(place.prompt);
        // The lambda keeps its own copies of the swatch pointer and the prompt, because the table
        // it is built from is gone once this method returns.
        connect(swatch, &ColourSwatch::Action, this, [this, swatch, prompt] { ChooseColour(swatch, prompt); });
    }
    m_c.CreditsBoldCheck = onPage(checkBox(QStringLiteral("Bold"), tab), 40, 158, 52, 20);
    m_c.CreditsItalicCheck = onPage(checkBox(QStringLiteral("Italic"), tab), 98, 158, 60, 20);
    m_c.DebitsBoldCheck = onPage(checkBox(QStringLiteral("Bold"), tab), 167, 158, 52, 20);
    m_c.DebitsItalicCheck = onPage(checkBox(QStringLiteral("Italic"), tab), 225, 158, 60, 20);
    m_c.CheckNumberBold = onPage(checkBox(QStringLiteral("Bold"), tab), 299, 158, 52, 20);
    m_c.CheckNumberItalic = onPage(checkBox(QStringLiteral("Italic"), tab), 357, 158, 60, 20);

    onPage(new ColonLabel(QStringLiteral("Grid Font Size"), tab), 40, 194, 120, 20);
    m_c.GridFontSizeCombo = onPage(sizeCombo(tab), 40, 216, 60, 22);
    onPage(new ColonLabel(QStringLiteral("Check Font Size"), tab), 167, 194, 137, 20);
    m_c.CheckFontSizeCombo = onPage(sizeCombo(tab), 167, 216, 60, 22);
    // Carried through the dialog unchanged; no control shows it.
    m_c.ShowBalancesCheck = onPage(checkBox(QStringLiteral("Show balances && reminder count on left side"), tab), 40,
                                   261, 326, 20);
    m_c.ShowBalancesCheck->hide();

    // The keyboard visits the swatches row by row, each with its style boxes.
    QWidget *order[] = {m_c.TextColorRect,        m_c.BGColorRect,         m_c.BGColor2Rect,
                        m_c.DepositColorRect,     m_c.CreditsBoldCheck,    m_c.CreditsItalicCheck,
                        m_c.WithdrawalColorRect,  m_c.DebitsBoldCheck,     m_c.DebitsItalicCheck,
                        m_c.CheckNumberColorRect, m_c.CheckNumberBold,     m_c.CheckNumberItalic,
                        m_c.GridFontSizeCombo,    m_c.CheckFontSizeCombo};
    // Qt's tab order is a chain of pairs, so the calls must go from front to back. Each one puts a
    // widget directly behind the one placed just before it.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Lays out the column order group and the two check boxes under it. The keyboard goes from Up to
// Down, then to the list and the check boxes.
void OptionsWindow::BuildRegisterTab(QWidget *tab)
{
    m_c.GroupBox1 = onPage(new QGroupBox(QStringLiteral("Column Order"), tab), 35, 50, 400, 180);
    // Inside the group, positions are relative to the group's corner (35, 50).
    m_c.ColumnList = new ThemedListBox(m_c.GroupBox1);
    m_c.ColumnList->setGeometry(12, 30, 290, 136);
    setUpSingleColumnList(m_c.ColumnList);
    m_c.ColumnList->IgnoreLostFocus = true;
    m_c.UpButton = new QPushButton(QStringLiteral("Up"), m_c.GroupBox1);
    m_c.UpButton->setGeometry(312, 67, 80, 24);
    m_c.DownButton = new QPushButton(QStringLiteral("Down"), m_c.GroupBox1);
    m_c.DownButton->setGeometry(312, 101, 80, 24);
    // In a Qt dialog a focused auto-default button answers the Enter key. With that off, Enter
    // does not move a column by accident.
    m_c.UpButton->setAutoDefault(false);
    m_c.DownButton->setAutoDefault(false);
    // Both buttons share one method; the step is the change in row number, so -1 moves the
    // selected column up, which is further left in the register.
    connect(m_c.UpButton, &QPushButton::clicked, this, [this] { MoveColumnRow(-1); });
    connect(m_c.DownButton, &QPushButton::clicked, this, [this] { MoveColumnRow(1); });
    setTabOrder(m_c.UpButton, m_c.DownButton);
    setTabOrder(m_c.DownButton, m_c.ColumnList);

    m_c.RememberLastTransactionDateCheck =
        onPage(checkBox(QStringLiteral("Remember last transaction date"), tab), 35, 249, 252, 20);
    m_c.TransactionFormCheck = onPage(checkBox(QStringLiteral("Use form to add transactions"), tab), 35, 288, 258, 20);
    setTabOrder(m_c.ColumnList, m_c.RememberLastTransactionDateCheck);
    setTabOrder(m_c.RememberLastTransactionDateCheck, m_c.TransactionFormCheck);
}

void OptionsWindow::BuildDataTab(QWidget *tab)
{
    // One row per folder setting. The field sits 28 pixels below its caption, so the caption at 47
    // gives a field at 75 and the one at 118 gives a field at 146.
    struct FolderRow
    {
        const char *label;
        int y;
        QLineEdit **field;
        QPushButton **button;
    };
    const FolderRow rows[] = {
        {"Data Folder", 47, &m_c.DataFolderField, &m_c.DataBrowseButton},
        {"Automated Backup Folder", 118, &m_c.BackupFolderField, &m_c.BackupBrowseButton},
    };
    for (const FolderRow &row : rows) {
        onPage(new ColonLabel(QString::fromLatin1(row.label), tab), 40, row.y, 395, 20);
        auto *field = onPage(new QLineEdit(tab), 40, row.y + 28, 315, 24);
        // A path can only come from the folder chooser, so the user cannot type a folder that does
        // not exist.
        field->setReadOnly(true);
        auto *button = onPage(new QPushButton(QStringLiteral("Select..."), tab), 367, row.y + 28, 68, 24);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, field] { ChooseFolder(field); });
        *row.field = field;
        *row.button = button;
    }
}

void OptionsWindow::BuildCashFlowBox()
{
    // Carried through the dialog unchanged: the group is made, filled and
    // stored, but no tab shows it, and hidden it takes no keyboard focus.
    m_c.CashFlowBox = new QGroupBox(QStringLiteral("Cash Flow"), this);
    m_c.CashFlowBox->setGeometry(709, -26, 417, 190);
    m_c.CashFlowCheck = new QCheckBox(QStringLiteral("Show cash flow"), m_c.CashFlowBox);
    m_c.CashFlowCheck->setGeometry(16, 23, 115, 20);
    auto *rangeLabel = new ColonLabel(QStringLiteral("Date Range"), m_c.CashFlowBox);
    rangeLabel->setGeometry(179, 23, 84, 20);
    rangeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_c.CashFlowTxRangePopup = new SafePopupMenu(m_c.CashFlowBox);
    m_c.CashFlowTxRangePopup->setGeometry(272, 23, 138, 20);
    auto *accountsLabel = new ColonLabel(QStringLiteral("Include these accounts in the cash flow"), m_c.CashFlowBox);
    accountsLabel->setGeometry(16, 52, 271, 20);
    m_c.BudgetAcctList = new ThemedListBox(m_c.CashFlowBox);
    m_c.BudgetAcctList->setGeometry(12, 81, 393, 93);
    setUpSingleColumnList(m_c.BudgetAcctList);
    m_c.CashFlowBox->hide();
    m_c.ShowNetworthCheck = new QCheckBox(QStringLiteral("Show net worth"), this);
    m_c.ShowNetworthCheck->setGeometry(584, 205, 125, 20);
    m_c.ShowNetworthCheck->hide();
    // Connected before the popup has any rows, so code that fills it must block its signals or the
    // change handler runs for rows nobody picked.
    connect(m_c.CashFlowTxRangePopup, &QComboBox::currentIndexChanged, this, [this] { CashFlowTxRangePopup_Change(); });
}

// Copies the stored preferences into the controls. The column order and the account list are not
// touched here, as their own open methods have filled them already.
void OptionsWindow::Event_Open()
{
    auto setColour = [](ColourSwatch *swatch, int rgb) { swatch->SetFillColor(rgb); };
    setColour(m_c.TextColorRect, Preferences::AppTextColor);
    setColour(m_c.BGColorRect, Preferences::BackColor);
    setColour(m_c.BGColor2Rect, Preferences::BackColor2);
    // The text, not a row: a size that the list lacks shows as stored.
    m_c.GridFontSizeCombo->setCurrentText(QString::number(Preferences::GridFontSize));
    m_c.CheckFontSizeCombo->setCurrentText(QString::number(Preferences::CheckFontSize));
    m_c.ShowNetworthCheck->setChecked(Preferences::ShowNetWorth);
    m_c.RememberLastTransactionDateCheck->setChecked(Preferences::RememberLastTransactionDate);
    setColour(m_c.DepositColorRect, Preferences::DepositColor);
    setColour(m_c.WithdrawalColorRect, Preferences::WithdrawalColor);
    setColour(m_c.CheckNumberColorRect, Preferences::CheckNumberColor);
    m_c.CashFlowCheck->setChecked(Preferences::ShowCashFlow);
    // Long paths show from their start, where the user recognises them.
    m_c.DataFolderField->setText(Preferences::DataFolderPath);
    m_c.DataFolderField->setCursorPosition(0);
    m_c.BackupFolderField->setText(Preferences::BackupFolderPath);
    m_c.BackupFolderField->setCursorPosition(0);

    const QDate today = Clock::today();
    // A missing or unreadable stored date becomes today, so the dates row and the date range
    // window start from valid dates.
    mCashFlowTxRangeStartDate =
        Preferences::CashFlowTxRangeStartDate.isValid() ? Preferences::CashFlowTxRangeStartDate : today;
    mCashFlowTxRangeEndDate = Preferences::CashFlowTxRangeEndDate.isValid() ? Preferences::CashFlowTxRangeEndDate : today;
    mCashFlowTxRange = Preferences::CashFlowTxRange;
    if (mCashFlowTxRange == TxRangeCustom) {
        UIHelpers::ProcessTxRangeSettings(mCashFlowTxRangeStartDate, mCashFlowTxRangeEndDate, TxRangeCustom,
                                          TxRangeContextCashFlow);
        // Selects a row showing the dates instead of the "Custom Date Range" row, because
        // selecting that one makes the change handler ask the user for dates.
        AppendDatesRow();
    } else {
        const int row = UIHelpers::GetPopupRowFromTag(*m_c.CashFlowTxRangePopup, mCashFlowTxRange);
        // A stored period that matches no row leaves the popup without a selection, and OK then
        // keeps the stored period as it is.
        if (row >= 0)
            m_c.CashFlowTxRangePopup->setCurrentIndex(row);
    }
    // The row to return to when the user cancels the date range window. It is -1 if no row
    // matched, which puts the popup back to no selection.
    mOldCashFlowTxRangeListIndex = m_c.CashFlowTxRangePopup->currentIndex();

    m_c.CreditsBoldCheck->setChecked(Preferences::DepositBold);
    m_c.CreditsItalicCheck->setChecked(Preferences::DepositItalic);
    m_c.DebitsBoldCheck->setChecked(Preferences::WithdrawalBold);
    m_c.DebitsItalicCheck->setChecked(Preferences::WithdrawalItalic);
    m_c.CheckNumberBold->setChecked(Preferences::CheckNumberBold);
    m_c.CheckNumberItalic->setChecked(Preferences::CheckNumberItalic);
    m_c.TransactionFormCheck->setChecked(Preferences::TransactionForm);
    m_c.ShowBalancesCheck->setChecked(Preferences::ShowBalances);
    m_c.TabPanel1->setCurrentIndex(0);
    // Must follow the switch to the first tab, since a widget on a hidden page cannot take the
    // focus.
    m_c.TextColorRect->setFocus();
}

// ---- colours and folders ----

void OptionsWindow::ChooseColour(ColourSwatch *swatch, const QString &prompt)
{
    // The chooser starts from the swatch's present colour and changes this local copy; the swatch
    // takes it over only if the user confirms. The preference itself waits for OK.
    int colour = swatch->FillColor();
    if (Interaction::current().chooseColour(this, prompt, colour))
        swatch->SetFillColor(colour);
}

void OptionsWindow::ChooseFolder(QLineEdit *field)
{
    // A text that names no folder opens the chooser where the system likes.
    const QString current = field->text();
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    const QString chosen = Interaction::current().chooseFolder(this, QStringLiteral("Select Folder"), start,
                                                                     QStringLiteral("Select Folder"));
    // Cancelling the chooser gives an empty path, which must not wipe out the folder already
    // shown.
    if (chosen.isEmpty())
        return;
    field->setText(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
    field->setCursorPosition(0);
}

// ---- column order ----

void OptionsWindow::ColumnList_Open()
{
    const OptionsSettings::ColumnRows rows = OptionsSettings::ColumnRowsFromPreferences();
    ThemedListBox *list = m_c.ColumnList;
    for (const QString &name : rows.names)
        list->AddRow({name});
    // Selecting the first row gives the Up and Down buttons a column to work on from the start.
    if (list->RowCount() > 0)
        list->SetListIndex(0);
    // The sort column is marked by a tag on its row rather than by its row number, so the mark
    // stays right when rows are moved. With no sort row (-1) no row is tagged.
    if (rows.sortRow >= 0)
        list->SetRowTag(rows.sortRow, QString::fromLatin1(kSortColumnTag));
    // Kept in a member because the credit half has no row to carry it; OK passes it back unchanged
    // with the rows.
    mSortOnCredit = rows.sortOnCredit;
    list->SetIsActive(true);
}

// Swaps the selected row with its neighbour and keeps the moved column selected, so repeated
// clicks carry it further. With row 3 selected, a step of -1 swaps rows 3 and 2 and selects row 2.
// Nothing happens without a selection or past either end: row 0 with -1 would give target -1.
void OptionsWindow::MoveColumnRow(int step)
{
    ThemedListBox *list = m_c.ColumnList;
    const int row = list->ListIndex();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= list->RowCount())
        return;
    // Text and tag travel together, so the sort mark follows its column.
    const QString text = list->Cell(row, 0);
    const QVariant tag = list->RowTag(row);
    list->SetCell(row, 0, list->Cell(target, 0));
    list->SetRowTag(row, list->RowTag(target));
    list->SetCell(target, 0, text);
    list->SetRowTag(target, tag);
    list->SetListIndex(target);
}

// ---- cash flow ----

void OptionsWindow::CashFlowTxRangePopup_Open()
{
    const std::pair<const char *, int> rows[] = {
        {"This Week's Transactions", TxRangeThisWeek},
        {"This Month's Transactions", TxRangeThisMonth},
        {"Custom Date Range", TxRangeCustom},
    };
    // Qt makes the first row added to an empty combo box the current one and signals it.
    // Unblocked, that would run the change handler and record a period the user never chose.
    const QSignalBlocker quiet(m_c.CashFlowTxRangePopup);
    for (const auto &[text, tag] : rows) {
        m_c.CashFlowTxRangePopup->AddRow(QString::fromLatin1(text));
        m_c.CashFlowTxRangePopup->setItemData(m_c.CashFlowTxRangePopup->count() - 1, tag);
    }
    // Clears the automatic selection of the first row, leaving the choice to Event_Open.
    m_c.CashFlowTxRangePopup->setCurrentIndex(-1);
}

// Replaces the row that shows the chosen dates, such as "start - end", and selects it. The search
// runs from the bottom up, so removing a row does not shift the ones still to be checked.
void OptionsWindow::AppendDatesRow()
{
    SafePopupMenu *popup = m_c.CashFlowTxRangePopup;
    // One dates row at a time: it always stands for the dates held now.
    for (int row = popup->count() - 1; row >= 0; --row) {
        if (popup->itemData(row).toInt() == kDatesRowTag) {
            // Removing a row can change the current index, and the change handler must not take
            // that for a choice by the user.
            const QSignalBlocker quiet(popup);
            popup->removeItem(row);
        }
    }
    popup->AddRow(UIHelpers::SafeShortDate(mCashFlowTxRangeStartDate) + QStringLiteral(" - ")
                  + UIHelpers::SafeShortDate(mCashFlowTxRangeEndDate));
    popup->setItemData(popup->count() - 1, kDatesRowTag);
    // Signals are live again here on purpose: the change handler runs for the new row and records
    // it as the one to return to after a cancel.
    popup->setCurrentIndex(popup->count() - 1);
}

// Reacts to a new row, whether picked by the user or set by code. The rows are 0 week, 1 month, 2
// custom and, once dates are chosen, 3 for the dates. Going from 1 to 2 and cancelling returns to
// 1; confirming the dates adds row 3 and selects it, which runs this method once more.
void OptionsWindow::CashFlowTxRangePopup_Change()
{
    SafePopupMenu *popup = m_c.CashFlowTxRangePopup;
    const int index = popup->currentIndex();
    if (index < 0)
        return;
    const int code = popup->itemData(index).toInt();
    if (code == TxRangeCustom) {
        // The date window works on copies, so a cancel leaves the held dates as they were.
        QDate start = mCashFlowTxRangeStartDate;
        QDate end = mCashFlowTxRangeEndDate;
        if (!UIHelpers::OpenDateRangeWindow(start, end)) {
            // This calls the handler again for the earlier row. That row is never the custom one,
            // so the date window does not open a second time.
            popup->setCurrentIndex(mOldCashFlowTxRangeListIndex);
            return;
        }
        mCashFlowTxRangeStartDate = start;
        mCashFlowTxRangeEndDate = end;
        mCashFlowTxRange = TxRangeCustom;
        AppendDatesRow();
        return;
    }
    mCashFlowTxRange = code;
    mOldCashFlowTxRangeListIndex = index;
}

// Lists the accounts by name, ignoring case, each with a check box for its cash flow flag. Without
// an open database the list stays empty and disabled.
void OptionsWindow::BudgetAcctList_Open()
{
    ThemedListBox *list = m_c.BudgetAcctList;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db) {
        list->setEnabled(false);
        return;
    }
    try {
        UIHelpers::NameToIdMap accounts;
        UIHelpers::PopulateAccountPopup(nullptr, &accounts);
        QStringList names = accounts.keys();
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // One read of every flag instead of one per account.
        QHash<int, bool> included;
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, IncludeInCashFlow FROM Accounts"));
        for (; !rs->eof(); rs->moveNext())
            included.insert(rs->fieldAt(0).integerValue(), rs->fieldAt(1).booleanValue());
        list->BeginUpdate();
        for (const QString &name : names) {
            const int row = list->AddRow({name});
            const int id = accounts.value(name);
            // WriteCashFlowAccounts finds the account by this tag, so the row must carry the
            // account's ID and not its position.
            list->SetRowTag(row, id);
            // An ID without a flag in the query result counts as not included, since the hash
            // gives false for a missing key.
            list->SetCellCheck(row, 0, included.value(id) ? Qt::Checked : Qt::Unchecked);
        }
        list->EndUpdate();
    } catch (const DatabaseException &) {
        // Already shown; the dialog opens with what could be listed.
    }
}

// ---- OK ----

bool OptionsWindow::WriteCashFlowAccounts()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return true;
    ThemedListBox *list = m_c.BudgetAcctList;
    bool ok = db->execute(QStringLiteral("BEGIN TRANSACTION"));
    for (int row = 0; ok && row < list->RowCount(); ++row) {
        const bool included = list->CellCheck(row, 0) == Qt::Checked;
        ok = db->execute(QStringLiteral("UPDATE Accounts SET IncludeInCashFlow = ? WHERE ID = ?"),
                         {included, list->RowTag(row).toInt()});
    }
    if (ok)
        return true;
    rollBackAndShowUpdateError(*db);
    return false;
}

// Gathers the values, writes the account flags, saves the preferences file and then commits, in
// that order. A failure on the way undoes what was done so far and leaves the dialog open with the
// user's entries still in it.
void OptionsWindow::OkCancelButtonsContainer1_OkAction()
{
    using OptionsSettings::ReadFontSize;
    // Kept to put the module back if saving or committing fails. The new values start as a copy,
    // so whatever no control overwrites below keeps its stored value.
    const OptionsSettings::Values before = OptionsSettings::Values::FromPreferences();
    OptionsSettings::Values v = before;
    v.appTextColor = m_c.TextColorRect->FillColor();
    v.backColor = m_c.BGColorRect->FillColor();
    v.backColor2 = m_c.BGColor2Rect->FillColor();
    // The typed text is brought into range only here: "80" is stored as 72, and an empty field as
    // 6.
    v.gridFontSize = ReadFontSize(m_c.GridFontSizeCombo->currentText());
    v.checkFontSize = ReadFontSize(m_c.CheckFontSizeCombo->currentText());
    v.showNetWorth = m_c.ShowNetworthCheck->isChecked();
    v.rememberLastTransactionDate = m_c.RememberLastTransactionDateCheck->isChecked();
    v.depositColor = m_c.DepositColorRect->FillColor();
    v.withdrawalColor = m_c.WithdrawalColorRect->FillColor();
    v.checkNumberColor = m_c.CheckNumberColorRect->FillColor();
    v.showCashFlow = m_c.CashFlowCheck->isChecked();
    v.dataFolderPath = m_c.DataFolderField->text();
    v.backupFolderPath = m_c.BackupFolderField->text();
    const int index = m_c.CashFlowTxRangePopup->currentIndex();
    if (index >= 0) {
        const int tag = m_c.CashFlowTxRangePopup->itemData(index).toInt();
        // The dates row is only a display of the custom range, so its tag is turned back into the
        // code that the preferences store.
        v.cashFlowTxRange = tag == kDatesRowTag ? int(TxRangeCustom) : tag;
        // The dates are taken over only with the custom range; choosing this week or this month
        // leaves the stored ones alone.
        if (tag == kDatesRowTag) {
            v.cashFlowStart = mCashFlowTxRangeStartDate;
            v.cashFlowEnd = mCashFlowTxRangeEndDate;
        }
    }
    v.withdrawalBold = m_c.DebitsBoldCheck->isChecked();
    v.withdrawalItalic = m_c.DebitsItalicCheck->isChecked();
    v.depositBold = m_c.CreditsBoldCheck->isChecked();
    v.depositItalic = m_c.CreditsItalicCheck->isChecked();
    v.checkNumberBold = m_c.CheckNumberBold->isChecked();
    v.checkNumberItalic = m_c.CheckNumberItalic->isChecked();
    OptionsSettings::ColumnRows rows;
    for (int row = 0; row < m_c.ColumnList->RowCount(); ++row) {
        rows.names << m_c.ColumnList->Cell(row, 0);
        // Only the first tagged row counts as the sort column; without one, sortRow stays -1.
        if (rows.sortRow < 0 && m_c.ColumnList->RowTag(row).toString() == QLatin1String(kSortColumnTag))
            rows.sortRow = row;
    }
    rows.sortOnCredit = mSortOnCredit;
    // On false the old column order stays in v and all other values are still stored. The result
    // is kept so that the user hears of it only after both stores have been written.
    const bool columnOrderStored = v.SetColumnOrder(rows);
    v.transactionForm = m_c.TransactionFormCheck->isChecked();
    v.showBalances = m_c.ShowBalancesCheck->isChecked();

    // Both stores change or neither: the accounts' flags wait uncommitted
    // until the preferences file has been written.
    if (!WriteCashFlowAccounts())
        return;
    // The module takes the new values before the file is written, so every failure below has to
    // assign the old ones again.
    v.Assign();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!Preferences::SaveOptions()) {
        before.Assign();
        if (db)
            db->rollback();
        App::ShowError(QStringLiteral("Error saving the preferences file:\n") + Preferences::PreferencesFilePath(), 0,
                       QStringLiteral("OpitionsWindow.OKButton"));
        return;
    }
    // The file already holds the new values at this point. If the commit fails, the old values go
    // back into the module and are saved over them, to match the accounts that are rolled back.
    if (db && !db->commit()) {
        before.Assign();
        Preferences::SaveOptions();
        rollBackAndShowUpdateError(*db);
        return;
    }
    // Only a list that holds every column once gives an order; anything else
    // (two columns stored at one place) must not pass silently.
    if (!columnOrderStored)
        Interaction::current().message(this, ColumnOrderNotStoredMessage(), ColumnOrderNotStoredExplanation());
    // Both stores are already written here, so a failure keeps the dialog open but takes nothing
    // back.
    if (!RebuildReconcileWindows())
        return;
    // Set only after every step has succeeded, and before close(), so that a caller sees OK only
    // for a completed save.
    ButtonResult = ButtonResultOk;
    close();
}

QString OptionsWindow::ColumnOrderNotStoredMessage()
{
    return QStringLiteral("The column order could not be stored.");
}

QString OptionsWindow::ColumnOrderNotStoredExplanation()
{
    return QStringLiteral("The list does not hold each of the register's nine columns once, so the register keeps "
                          "its present column order.");
}

bool OptionsWindow::RebuildReconcileWindows()
{
    // Open reconciliation windows show the new column order at once; the main
    // window's register takes it at its next refill. The list of windows is
    // read afresh for each, since a rebuild may open or close one.
    try {
        for (qsizetype i = 0; i < QApplication::topLevelWidgets().size(); ++i) {
            // The cast gives null for windows of other kinds, which are passed over.
            if (auto *reconcile = qobject_cast<ReconcileWindow2 *>(QApplication::topLevelWidgets().at(i)))
                reconcile->Init();
        }
    } catch (const DatabaseException &) {
        // Already shown; the dialog stays open, as after any failed OK.
        return false;
    }
    return true;
}
