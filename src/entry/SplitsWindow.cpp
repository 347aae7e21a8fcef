/*
 * Edits the splits of one entry on a working copy: the caller's parallel lists are read into the
 * grid, the buttons change the grid, and SaveSplits writes the rows back when the user records. In
 * between the grid holds the lines: the category id in a cell tag, the split id in the row tag,
 * amounts and rates as cell text that is parsed again. The Total column is a running sum whose
 * last row feeds the Unassigned label, so changing or removing rows calls for RecomputeTotals and
 * then UpdateUnassignedLabel.
 */
#include "entry/SplitsWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "entry/FieldEvents.h"
#include "entry/SplitLine.h"
#include "entry/EditSplitWindow.h"
#include "entry/TransferRate.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

constexpr int kCategoryColumn = 0;
constexpr int kAmountColumn = 1;
constexpr int kMemoColumn = 2;
constexpr int kTotalColumn = 3;
// This column exists only once AddRateColumn has run, so the code compares ColumnCount() with it
// before touching a rate cell.
constexpr int kRateColumn = 4;

// Takes the colour as 0xRRGGBB; fromRgb ignores the top byte, so the result is opaque.
QColor colorOf(int rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// The text made here is also the stored value of a line: ReadListAmount parses it again for
// totals, editing and saving, so the two have to agree on the format.
QString listAmount(Money amount)
{
    return UIHelpers::FormatAmount(amount, false, -1);
}

template<typename Widget>
Widget *place(Widget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

// The lists stay the caller's and must outlive the window, since SaveSplits writes through these
// pointers. Only splitRates may be null, which turns rates off just as noRate does.
SplitsWindow::SplitsWindow(int accountId, Money total, QList<int> *splitIds, QList<int> *splitCatIds,
                           QList<Money> *splitAmounts, QList<double> *splitRates, QList<QString> *splitMemos,
                           bool noRate, QWidget *parent)
    : ButtonResultWindow(parent)
    , m_accountId(accountId)
    , m_unassigned(total)
    , m_splitId(splitIds)
    , m_splitCatId(splitCatIds)
    , m_splitAmount(splitAmounts)
    , m_splitRate(splitRates)
    , m_splitMemo(splitMemos)
    , m_noRate(noRate || splitRates == nullptr)
{
    setObjectName(QStringLiteral("SplitsWindow"));
    setWindowTitle(QStringLiteral("Splits"));
    // The controls below stand at fixed coordinates with no layout to move them, so the size is
    // fixed too.
    setFixedSize(635, 373);

    place(new ColonLabel(QStringLiteral("Category"), this), 20, 14, 227, 20);
    m_categoryCombo = place(new CategoryComboBox(this), 20, 35, 247, 20);
    m_categoryCombo->setInsertPolicy(QComboBox::NoInsert);
    place(new ColonLabel(QStringLiteral("Debit"), this), 277, 14, 90, 20);
    m_withdrawalField = place(new AmountField(this), 277, 35, 110, 22);
    place(new ColonLabel(QStringLiteral("Credit"), this), 408, 14, 108, 20);
    m_depositField = place(new AmountField(this), 408, 35, 128, 22);
    for (AmountField *field : {m_withdrawalField, m_depositField})
        field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_memoText = place(new ColonLabel(QStringLiteral("Memo"), this), 20, 59, 260, 20);
    m_memoField = place(new QLineEdit(this), 20, 78, 367, 22);
    m_rateText = place(new ColonLabel(QStringLiteral("Rate"), this), 408, 59, 125, 20);
    m_rateField = place(new QLineEdit(this), 408, 78, 128, 22);
    m_addButton = place(new QPushButton(QStringLiteral("&Add"), this), 545, 17, 70, 22);
    m_deleteButton = place(new QPushButton(QStringLiteral("&Delete"), this), 545, 46, 70, 22);
    m_editButton = place(new QPushButton(QStringLiteral("&Edit"), this), 545, 78, 70, 22);
    for (QPushButton *button : {m_addButton, m_deleteButton, m_editButton})
        button->setAutoDefault(false);
    place(new QLabel(QStringLiteral("Split Items"), this), 20, 105, 594, 20);
    m_unassignedLabel = place(new QLabel(this), 20, 332, 328, 20);
    QFont bold = m_unassignedLabel->font();
    bold.setBold(true);
    m_unassignedLabel->setFont(bold);
    m_buttons = place(new OkCancelButtonsContainer(this), 393, 323, 221, 32);
    m_list = place(new ThemedListBox(this), 20, 129, 594, 182);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->HasCustomHorizontalGridLines = true;
    m_list->HasCustomVerticalGridLines = true;
    m_list->CustomGridLineColor = QColor(224, 224, 244);

    // Each call links one pair, and each pair starts where the one before ended; a control added
    // in the middle needs both of its neighbours' links changed.
    setTabOrder(m_categoryCombo, m_withdrawalField);
    setTabOrder(m_withdrawalField, m_depositField);
    setTabOrder(m_depositField, m_memoField);
    setTabOrder(m_memoField, m_rateField);
    setTabOrder(m_rateField, m_addButton);
    setTabOrder(m_addButton, m_deleteButton);
    setTabOrder(m_deleteButton, m_editButton);
    setTabOrder(m_editButton, m_buttons->CancelButton());
    setTabOrder(m_buttons->CancelButton(), m_buttons->OkButton());
    setTabOrder(m_buttons->OkButton(), m_list);

    EntryAmounts::BindPair(m_withdrawalField, m_depositField, [] { return -1; });
    // Leaving the category is the moment when the rate field is shown or hidden for it.
    EntryFields::OnFocusOut(m_categoryCombo, [this] { SCategoryCombo_LostFocus(); });
    connect(m_addButton, &QPushButton::clicked, this, &SplitsWindow::SAddButton_Action);
    connect(m_editButton, &QPushButton::clicked, this, &SplitsWindow::SEditButton_Action);
    connect(m_deleteButton, &QPushButton::clicked, this, &SplitsWindow::SDeleteButton_Action);
    // Going through click() keeps a double click equal to the button: with the button disabled,
    // neither does anything.
    connect(m_list, &ThemedListBox::DoubleClick, this, [this] { m_editButton->click(); });
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, &SplitsWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &SplitsWindow::OkCancelButtonsContainer1_CancelAction);
}

SplitsWindow::~SplitsWindow()
{
    // The fields outlive this destructor's body; their last events must not
    // reach handlers of a window that is going away.
    EntryFields::DropFocusWatchers(this);
    // Without arguments, disconnect() cuts every connection made from the field's signals,
    // including any that BindPair made.
    m_withdrawalField->disconnect();
    m_depositField->disconnect();
}

// Fills the controls the constructor only placed. The last call hides the rate row and widens the
// memo from 367 to 518, as no category is chosen yet.
void SplitsWindow::Event_Open()
{
    SCategoryCombo_Open();
    SplitList_Open();
    m_buttons->OkButton()->setText(QStringLiteral("&Record"));
    ShowSplitRateField(false, QString(), QString());
}

void SplitsWindow::SCategoryCombo_Open()
{
    // Refilling the combo changes its current row several times; with its signals blocked no
    // listener takes that for a choice by the user.
    const QSignalBlocker quiet(m_categoryCombo);
    m_categoryCombo->clear();
    UIHelpers::PopulateCategoryPopup(m_categoryCombo, true, nullptr, true);
    // Filling a combo can select a row by itself, so both the selection and the text are emptied
    // for a fresh line.
    m_categoryCombo->setCurrentIndex(-1);
    m_categoryCombo->setEditText(QString());
    m_categoryCombo->setFocus();
}

void SplitsWindow::SplitList_Open()
{
    m_list->HasCustomBgColor = true;
    m_list->CustomBgColor = colorOf(Preferences::BackColor);
    m_list->CustomBgColor2 = colorOf(Preferences::BackColor2);
    m_list->HasCustomTextColor = true;
    m_list->CustomTextColor = colorOf(Preferences::AppTextColor);
    m_list->HasCustomTextSize = true;
    m_list->CustomTextSize = Preferences::GridFontSize;
    m_list->SetDefaultRowHeight(Preferences::GridFontSize * 2);
    // Starts without the rate column. The count has to be set before the rows are filled in,
    // because a line with a rate may raise it to five.
    m_list->SetColumnCount(4);
    m_list->SetHasHeading(true);
    m_list->SetHeading(kCategoryColumn, QStringLiteral("Category"));
    m_list->SetHeading(kAmountColumn, QStringLiteral("Amount"));
    m_list->SetHeading(kMemoColumn, QStringLiteral("Memo"));
    m_list->SetHeading(kTotalColumn, QStringLiteral("Total"));
    m_list->SetCellTextPaintHandler([this](CellPaint &cell) {
        if (cell.column != kAmountColumn && cell.column != kTotalColumn)
            return false;
        // The sign is read from the shown text, so the colour of an amount or total depends on
        // listAmount writing a minus for negative values.
        const bool withdrawal = m_list->Cell(cell.row, cell.column).contains(QLatin1Char('-'));
        cell.textColor = colorOf(withdrawal ? Preferences::WithdrawalColor : Preferences::DepositColor);
        cell.bold = withdrawal ? Preferences::WithdrawalBold : Preferences::DepositBold;
        cell.italic = withdrawal ? Preferences::WithdrawalItalic : Preferences::DepositItalic;
        return false;
    });
    // Rows come first: the label takes the assigned sum from the last row's total.
    PopulateSplitFields(true);
    UpdateUnassignedLabel();
}

void SplitsWindow::PopulateSplitFields(bool reload)
{
    if (!reload)
        return;
    m_list->DeleteAllRows();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    EventYield yield;
    // The id list sets the number of lines. value() gives a default where another list is shorter,
    // so a missing rate becomes 0.0, which stands for no rate.
    for (qsizetype i = 0; i < m_splitId->size(); ++i) {
        const double rate = m_noRate ? 0.0 : m_splitRate->value(i);
        const int categoryId = m_splitCatId->value(i);
        // Each line is named from its own id, so an account and a category of
        // the same name both keep theirs.
        const QString name = db ? db->GenerateAccountOrCategoryName(categoryId) : QString();
        AddRowToSplitGrid(name, categoryId, m_splitAmount->value(i), m_splitId->value(i),
                          m_splitMemo->value(i), rate);
        yield();
    }
}

// Appends one line and carries the running total on: after a row of -20.00 with total -20.00, an
// amount of 50.00 gets the total 30.00. Rows above are not touched, so no RecomputeTotals is
// needed afterwards.
void SplitsWindow::AddRowToSplitGrid(const QString &name, int categoryId, Money amount, int splitId,
                                     const QString &memo, double rate)
{
    const int row = m_list->AddRow({name});
    m_list->SetCellTag(row, kCategoryColumn, categoryId);
    m_list->SetCell(row, kAmountColumn, listAmount(amount));
    const Money previous =
        m_list->RowCount() > 1 ? EntryAmounts::ReadListAmount(m_list->Cell(row - 1, kTotalColumn)) : Money();
    // Adds the amount as read back from its cell, so the totals sum exactly what the list shows.
    m_list->SetCell(row, kTotalColumn,
                    listAmount(previous + EntryAmounts::ReadListAmount(m_list->Cell(row, kAmountColumn))));
    m_list->SetCell(row, kMemoColumn, memo);
    // The tag is the line's split id; lines added in this window carry -1.
    m_list->SetRowTag(row, splitId);
    // A foreign transfer without a rate still brings the column in, but its own cell stays empty.
    if (rate != 0.0 || IsForeignAccount(categoryId)) {
        AddRateColumn();
        // AddRateColumn adds nothing when the window works without rates, so the column is checked
        // before it is written.
        if (rate != 0.0 && m_list->ColumnCount() > kRateColumn)
            m_list->SetCell(row, kRateColumn, EntryAmounts::RateText(rate));
    }
}

// Works from the top down, since each total builds on the one just written above it. With amounts
// -20, 50 and -5 the totals are -20, 30 and 25; once the middle row is gone they become -20 and
// -25.
void SplitsWindow::RecomputeTotals()
{
    EventYield yield;
    for (int row = 0; row < m_list->RowCount(); ++row) {
        const Money previous = row == 0 ? Money() : EntryAmounts::ReadListAmount(m_list->Cell(row - 1, kTotalColumn));
        m_list->SetCell(row, kTotalColumn,
                        listAmount(previous + EntryAmounts::ReadListAmount(m_list->Cell(row, kAmountColumn))));
        yield();
    }
}

void SplitsWindow::UpdateUnassignedLabel()
{
    // With no total to reach there is nothing to compare the lines with, so the label stays empty.
    if (m_unassigned.isZero()) {
        m_unassignedLabel->clear();
    } else {
        const int rows = m_list->RowCount();
        // The last running total is the sum of all lines; for a total of -100.00 and lines summing
        // to -60.00 the label shows -40.00.
        const Money assigned = rows > 0 ? EntryAmounts::ReadListAmount(m_list->Cell(rows - 1, kTotalColumn)) : Money();
        m_unassignedLabel->setText(QStringLiteral("Unassigned: ") + listAmount(m_unassigned - assigned));
    }
    // Paints at once instead of waiting for the event loop.
    m_unassignedLabel->repaint();
}

int SplitsWindow::RowCategoryId(int row) const
{
    // The id travels with the row; the shown name is never looked up again.
    bool ok = false;
    const int id = m_list->CellTag(row, kCategoryColumn).toInt(&ok);
    return ok ? id : -1;
}

// Takes the typed line into the list. Nothing is added or cleared until all checks have passed, so
// a refused line stays in the fields to be corrected.
void SplitsWindow::SAddButton_Action()
{
    // No rate field is passed on: whether a rate is needed is settled only by the currency check
    // below, and the rate is validated after that.
    if (!EntrySplits::ValidateLine(this, *m_categoryCombo, *m_withdrawalField, *m_depositField, nullptr,
                                   m_accountId))
        return;
    // The category can be chosen and the line taken without the box losing
    // focus (a shortcut key): its currency is looked at again, so a foreign
    // transfer line never goes without a rate nor another line with one.
    if (!m_noRate
        && IsForeignAccount(m_categoryCombo->itemData(m_categoryCombo->currentIndex()).toInt()) != m_rateShown) {
        CheckShowSplitRate();
        // When the field has just appeared, this press ends here. At the next press m_rateShown
        // agrees with the category, so the line goes through with the rate then in the field. When
        // the field has just been hidden, the line is taken at once without a rate.
        if (m_rateShown) {
            // The suggested rate is shown before the line is taken.
            m_rateField->setFocus();
            m_rateField->selectAll();
            return;
        }
    }
    if (m_rateShown && !EntrySplits::ValidateRate(this, *m_rateField))
        return;
    // Debits are stored as negative amounts: 25.00 in the debit field gives -25.00. If both fields
    // hold text, the credit counts.
    const Money amount = !m_depositField->text().isEmpty() ? EntryAmounts::ReadAmount(m_depositField->text())
                                                           : -EntryAmounts::ReadAmount(m_withdrawalField->text());
    const QString name = m_categoryCombo->currentText();
    const int categoryId = m_categoryCombo->itemData(m_categoryCombo->currentIndex()).toInt();
    const QString memo = m_memoField->text();
    const QString rateText = m_rateField->text().trimmed();
    const double rate = rateText.isEmpty() ? 0.0 : EntryAmounts::ReadRate(rateText);
    // The values were copied out of the fields above, because the fields are cleared next.
    AddRowToSplitGrid(name, categoryId, amount, -1, memo, m_rateShown ? rate : 0.0);

    m_categoryCombo->setCurrentIndex(-1);
    m_categoryCombo->setEditText(QString());
    m_withdrawalField->clear();
    m_depositField->clear();
    m_memoField->clear();
    m_categoryCombo->setFocus();
    ShowSplitRateField(false, QString(), QString());
    UpdateUnassignedLabel();
    m_changed = true;
}

// Edits the first selected row in a separate window. The editor works on copies of the cells, so
// leaving it by anything but OK changes nothing here.
void SplitsWindow::SEditButton_Action()
{
    const QList<int> selected = m_list->SelectedRows();
    if (selected.isEmpty()) {
        Interaction::current().message(this, QStringLiteral("Please select the item you want to edit from the list."));
        return;
    }
    const int row = selected.first();
    EditSplitWindow editor;
    editor.CategoryID = RowCategoryId(row);
    editor.Memo = m_list->Cell(row, kMemoColumn);
    editor.Amount = EntryAmounts::ReadListAmount(m_list->Cell(row, kAmountColumn));
    const bool hasRateColumn = m_list->ColumnCount() > kRateColumn;
    const QString rateCell = hasRateColumn ? m_list->Cell(row, kRateColumn) : QString();
    // An empty cell and a missing column both mean no rate, passed on as 0.0.
    editor.Rate = rateCell.isEmpty() ? 0.0 : EntryAmounts::ReadRate(rateCell);
    editor.AccountID = m_accountId;
    editor.IgnoreRate = m_noRate;
    editor.Initialize();
    if (UIHelpers::OpenWindow(&editor, true, true, nullptr) != ButtonResultOk)
        return;

    // Also empties whatever category was being typed for a new line.
    SCategoryCombo_Open();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    m_list->SetCell(row, kCategoryColumn, db ? db->GenerateAccountOrCategoryName(editor.CategoryID) : QString());
    // Name and tag have to change together: the user sees the name, but SaveSplits stores the tag.
    m_list->SetCellTag(row, kCategoryColumn, editor.CategoryID);
    m_list->SetCell(row, kMemoColumn, editor.Memo);
    m_list->SetCell(row, kAmountColumn, listAmount(editor.Amount));
    if (editor.Rate != 0.0 || IsForeignAccount(editor.CategoryID))
        AddRateColumn();
    // Written even when the rate is 0.0, so that a line changed to one without a rate does not
    // keep its old rate.
    if (m_list->ColumnCount() > kRateColumn)
        m_list->SetCell(row, kRateColumn, editor.Rate != 0.0 ? EntryAmounts::RateText(editor.Rate) : QString());
    // A changed amount shifts the totals of this row and of all rows below it.
    RecomputeTotals();
    UpdateUnassignedLabel();
    m_changed = true;
}

void SplitsWindow::SDeleteButton_Action()
{
    const QList<int> selected = m_list->SelectedRows();
    if (selected.isEmpty()) {
        Interaction::current().message(this,
                                       QStringLiteral("Please select the items you want to delete from the list."));
        return;
    }
    const int answer = Interaction::current().ask(this, QStringLiteral("Are you sure you want to delete the selected item(s)?"),
                                                  QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1,
                                                  QStringLiteral("Delete Item(s)?"));
    // The answer is the index of the pressed button, 0 being Yes.
    if (answer == 0) {
        QList<int> rows;
        // Collects every selected row before removing one, because removal changes row numbers and
        // may change the selection.
        for (int row = 0; row < m_list->RowCount(); ++row) {
            if (!m_list->Selected(row))
                continue;
            rows.append(row);
            bool ok = false;
            const int splitId = m_list->RowTag(row).toInt(&ok);
            // The ids are noted here because the row tag goes with the row; a line without a
            // stored id adds -1.
            DeletedItemIDs.append(ok ? splitId : -1);
        }
        // Removes from the bottom up so the remaining numbers stay right: with rows 1 and 3
        // chosen, taking out 1 first would turn 3 into 2.
        for (qsizetype i = rows.size() - 1; i >= 0; --i)
            m_list->RemoveRow(rows.at(i));
        RecomputeTotals();
    }
    UpdateUnassignedLabel();
    m_changed = true;
}

// Reads the grid back into the caller's lists and answers whether the window may close. A single
// line is refused; an empty grid passes and leaves the lists empty.
bool SplitsWindow::SaveSplits()
{
    if (m_list->RowCount() == 1) {
        Interaction::current().message(
            this, QStringLiteral("You have defined only one (1) category. A split must contain at least two (2) "
                                 "categories.\n\nPlease add another category or Cancel the split."));
        m_categoryCombo->setFocus();
        return false;
    }
    // One entry per row goes into each list, so the same index means the same line in all of them.
    QList<int> ids;
    QList<int> catIds;
    QList<Money> amounts;
    QList<QString> memos;
    QList<double> rates;
    const bool hasRateColumn = m_list->ColumnCount() > kRateColumn;
    EventYield yield;
    for (int row = 0; row < m_list->RowCount(); ++row) {
        bool ok = false;
        const int splitId = m_list->RowTag(row).toInt(&ok);
        ids.append(ok ? splitId : -1);
        catIds.append(RowCategoryId(row));
        amounts.append(EntryAmounts::ReadListAmount(m_list->Cell(row, kAmountColumn)));
        memos.append(m_list->Cell(row, kMemoColumn));
        const QString rateCell = hasRateColumn ? m_list->Cell(row, kRateColumn) : QString();
        rates.append(rateCell.isEmpty() ? 0.0 : EntryAmounts::ReadRate(rateCell));
        yield();
    }
    // The caller's lists change only once every row has been read.
    *m_splitId = ids;
    *m_splitCatId = catIds;
    *m_splitAmount = amounts;
    *m_splitMemo = memos;
    // Without rates the caller's list keeps what it held, and the pointer may be null.
    if (!m_noRate && m_splitRate)
        *m_splitRate = rates;
    return true;
}

void SplitsWindow::OkCancelButtonsContainer1_OkAction()
{
    if (!SaveSplits())
        return;
    // Has to be set before close(), because closeEvent reads it to tell recording from cancelling.
    ButtonResult = ButtonResultOk;
    close();
}

void SplitsWindow::OkCancelButtonsContainer1_CancelAction()
{
    // The question about lost changes is asked in closeEvent, so the Cancel button and the
    // window's own close button behave alike.
    close();
}

void SplitsWindow::closeEvent(QCloseEvent *event)
{
    // Asks only when there is something to lose: after recording, or with m_changed still false,
    // the window closes straight away. Any answer but Yes (0) keeps it open.
    if (ButtonResult != ButtonResultOk && m_changed) {
        const int answer =
            Interaction::current().ask(this, QStringLiteral("Are you sure you want to cancel?"), QString(),
                                       {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1);
        if (answer != 0) {
            event->ignore();
            return;
        }
    }
    ButtonResultWindow::closeEvent(event);
}

void SplitsWindow::SCategoryCombo_LostFocus()
{
    // The rate check reads the selected row, so the typed text must be turned into a selection
    // first.
    UIHelpers::EnsureComboSelection(*m_categoryCombo);
    CheckShowSplitRate();
}

// Brings the rate row in line with the chosen category. When RateFieldFor gives no value, the row
// and any rate typed in it stay as they are.
void SplitsWindow::CheckShowSplitRate()
{
    if (m_noRate)
        return;
    if (const std::optional<EntrySplits::RateField> field = EntrySplits::RateFieldFor(*m_categoryCombo, m_accountId))
        ShowSplitRateField(field->shown, field->first, field->second);
}

// Showing the field replaces its text with the suggested rate, even if it was showing already.
// That is why SAddButton_Action comes here only when the field and the category disagree;
// otherwise a rate typed by the user would be lost on Add.
void SplitsWindow::ShowSplitRateField(bool show, const QString &first, const QString &second)
{
    m_rateShown = show;
    EntrySplits::PlaceRateRow(show, first, second, *m_rateText, *m_rateField, *m_memoField, *m_memoText);
    if (show)
        m_rateField->setText(EntryAmounts::RateText(EntrySplits::SuggestedRate(first, second)));
    else
        m_rateField->clear();
}

// Tells whether a line to this id is a transfer between currencies; false as well when no data
// file is open.
bool SplitsWindow::IsForeignAccount(int id)
{
    // Lines without rates never get a rate column, so the answer would change
    // nothing; spares a lookup per line when a reminder's splits are listed.
    if (m_noRate)
        return false;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return false;
    return EntryAmounts::CurrenciesOfTransfer(*db, m_accountId, id).foreign;
}

void SplitsWindow::AddRateColumn()
{
    // Can be called for each line: once the fifth column is there, further calls do nothing. The
    // column stays even if the last line with a rate is removed.
    if (m_noRate || m_list->ColumnCount() == 5)
        return;
    m_list->SetColumnCount(5);
    m_list->SetHeading(kRateColumn, QStringLiteral("Rate"));
}
