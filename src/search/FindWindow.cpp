/*
 * Searches the open file's transactions by the ticked criteria, lists the matches with a total,
 * and opens or prints them. The Find button reads the controls into criteria, checks them, keeps a
 * copy and fills the list; a refresh after an edit reuses that copy, not the controls. A refresh
 * either runs the whole search again or replaces only the changed transactions' rows. Both ways
 * add rows through one method, which sets the tags that sorting, reselecting and double-clicking
 * rely on and keeps each transaction's share of the total. The list orders itself by those tags,
 * by numbers or by collated text, depending on the column.
 */
#include "search/FindWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "prefs/Preferences.h"
#include "reports/printing/ListPrinting.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/RegisterRowOrder.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QValidator>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Holds the windows in the order they were constructed: the constructor appends, the destructor
// removes. The list is made at the first call.
QList<FindWindow *> &standingWindows()
{
    static QList<FindWindow *> windows;
    return windows;
}

// Turns a colour kept as one integer in the preferences into a QColor, channel by channel.
QColor colourOf(int rgb)
{
    return QColor(Preferences::Red(rgb), Preferences::Green(rgb), Preferences::Blue(rgb));
}

bool numeric(const QString &text, double *value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && !text.trimmed().isEmpty();
}

// Ten digits, the locale's decimal point and four decimals. Typed or pasted
// text with the locale's thousands separators is taken without them (and
// without the control character 0x16 some paste paths add).
class AmountValidator final : public QValidator
{
public:
    explicit AmountValidator(QObject *parent) : QValidator(parent) {}

    // Answers Acceptable or Invalid, never Intermediate, so a keystroke that breaks the pattern is
    // refused at once. That works because an amount typed from left to right matches at every
    // step, the empty field included. With a comma as separator, a pasted "12,345.67" becomes
    // "12345.67" and the cursor goes to its end, position 8.
    State validate(QString &input, int &position) const override
    {
        const QString thousands = App::GetThousandsSeparator();
        if (!thousands.isEmpty() && input.contains(thousands)) {
            QString stripped = input;
            stripped.remove(thousands).remove(QChar(0x16));
            if (matches(stripped)) {
                input = stripped;
                position = int(input.size());
                return Acceptable;
            }
        }
        return matches(input) ? Acceptable : Invalid;
    }

private:
    static bool matches(const QString &text)
    {
        // Escaped because a plain "." in a pattern would match any character.
        const QString point = QRegularExpression::escape(QLocale().decimalPoint());
        // Anchored, so the whole text must fit: "1234567890.1234" passes, an eleventh digit or a
        // fifth decimal does not. A minus sign never passes; the Debit or Credit choice gives the
        // direction instead.
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QStringLiteral("\\d{0,10}(%1\\d{0,4})?").arg(point)));
        return pattern.match(text).hasMatch();
    }
};

} // namespace

FindResultsList::FindResultsList(QWidget *parent) : ThemedListBox(parent) {}

void FindResultsList::SortFinished()
{
    // The row the user chose stays in view wherever the sort puts it, as in
    // the register.
    const QModelIndex current = currentIndex();
    // The current row counts only while it is also selected; otherwise the first selected row is
    // brought into view, and with no selection the list stays where it is.
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        scrollTo(current);
        return;
    }
    const QList<int> selected = SelectedRows();
    if (!selected.isEmpty())
        scrollTo(model()->index(selected.first(), 0));
}

// Only the amount and number columns are styled here; other cells keep the style they came with.
// The preferences are read at each paint, so a changed colour shows at the next one.
bool FindResultsList::CellTextPaint(CellPaint &cell)
{
    if (cell.column == 4) {
        // The direction is taken from the text shown: a minus sign anywhere in it makes the row a
        // debit.
        const bool debit = Cell(cell.row, 4).contains(QLatin1Char('-'));
        cell.textColor = colourOf(debit ? Preferences::WithdrawalColor : Preferences::DepositColor);
        cell.bold = debit ? Preferences::WithdrawalBold : Preferences::DepositBold;
        cell.italic = debit ? Preferences::WithdrawalItalic : Preferences::DepositItalic;
    } else if (cell.column == 1) {
        double ignored = 0;
        // Only numbers get the check number style; an entry such as "ATM" keeps the list's own.
        if (numeric(Cell(cell.row, 1), &ignored)) {
            cell.textColor = colourOf(Preferences::CheckNumberColor);
            cell.bold = Preferences::CheckNumberBold;
            cell.italic = Preferences::CheckNumberItalic;
        }
    }
    return false;
}

// Returns true when it has set the result, and false with the result untouched for columns it does
// not decide.
bool FindResultsList::CompareRows(int row1, int row2, int column, int &result)
{
    switch (column) {
    case 0: {
        // Compares the sqlDate text that addRows put in the tag, not the short date on show. Rows
        // of the same day are ordered by transaction id.
        const QString a = CellTag(row1, 0).toString();
        const QString b = CellTag(row2, 0).toString();
        if (a != b)
            result = a > b ? 1 : -1;
        else
            result = RowTag(row1).toInt() > RowTag(row2).toInt() ? 1 : -1;
        return true;
    }
    case 4:
        // Compares the tagged values, so 9.00 comes before 10.00, which a comparison of the texts
        // would turn round.
        result = CellTag(row1, 4).toDouble() > CellTag(row2, 4).toDouble() ? 1 : -1;
        return true;
    case 1: {
        double a = 0;
        double b = 0;
        // Both cells must be numbers to be compared as such, 9 before 10. If either is not, the
        // pair is left undecided here.
        if (!numeric(Cell(row1, 1), &a) || !numeric(Cell(row2, 1), &b))
            return false;
        result = a > b ? 1 : -1;
        return true;
    }
    default:
        return false;
    }
}

// Sorts the four text columns in one go and writes the new order back into rows; for the other
// columns it returns false and leaves rows as it was. The entries of rows are indexes for the
// model's AllCell and AllRow.
bool FindResultsList::SortRowsByKeys(int column, Qt::SortOrder order, QVector<int> &rows)
{
    if (column != 2 && column != 3 && column != 5 && column != 6)
        return false;
    // Keys held side by side: the text's rank (each distinct text collated
    // once), then the day and the transaction; rows of one transaction (its
    // split lines) as they came.
    const ListBoxModel &model = *Model();
    std::vector<QString> texts(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        texts[std::size_t(i)] = model.AllCell(rows[i], column).text;
    // The ranks come back in the order of texts, so ranks[i] belongs to rows[i]. The lambda hands
    // out views into texts, which must therefore stay unchanged during the call.
    const std::vector<quint32> ranks = RegisterRowOrder::RankTexts(
        texts.size(), [&texts](quint32 at) -> QStringView { return texts[at]; });
    struct Key
    {
        quint32 rank;
        QString day;
        int id;
        int row;
    };
    std::vector<Key> keys;
    keys.reserve(texts.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        keys.push_back({ranks[std::size_t(i)], model.AllCell(row, 0).tag.toString(), model.AllRow(row).tag.toInt(), row});
    }
    // Stable, because split lines of one transaction share rank, day and id and must keep their
    // order.
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return std::tie(a.rank, a.day, a.id) < std::tie(b.rank, b.day, b.id);
    });
    // Reversing the finished order also turns ties round, which a stable sort with a "greater"
    // comparison would not. With split lines A1 and A2 before B, descending gives B, A2, A1.
    if (order == Qt::DescendingOrder)
        std::reverse(keys.begin(), keys.end());
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i] = keys[std::size_t(i)].row;
    return true;
}

FindWindow::FindWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    // The window is listed before its controls exist. A refresh that reaches it before its first
    // search finds no m_shownCriteria and returns.
    standingWindows().append(this);
    setWindowTitle(QStringLiteral("Find Transactions"));
    resize(657, 615);
    setMinimumSize(64, 64);
    setSizeGripEnabled(true);

    m_startDate = new CustomDateControl(this);
    m_endDate = new CustomDateControl(this);
    m_dateSeparator = new QLabel(QStringLiteral("-"), this);
    m_numberCombo = MakeCompletingCombo(this);
    m_dateCheck = new ColonCheckBox(QStringLiteral("Date Range"), this);
    m_amountCheck = new ColonCheckBox(QStringLiteral("Amount Range"), this);
    m_amount1 = new QLineEdit(this);
    m_amountSeparator = new QLabel(QStringLiteral("-"), this);
    m_amount2 = new QLineEdit(this);
    m_numberCheck = new ColonCheckBox(QStringLiteral("Number"), this);
    m_payeeCombo = MakeCompletingCombo(this);
    m_payeeCheck = new ColonCheckBox(QStringLiteral("Payee"), this);
    m_memoCheck = new ColonCheckBox(QStringLiteral("Memo"), this);
    m_memoField = new QLineEdit(this);
    m_doubleClickTimer = new QTimer(this);
    m_categoryCombo = MakeCompletingCombo(this);
    m_categoryCheck = new ColonCheckBox(QStringLiteral("Category"), this);
    m_totalText = new QLabel(QStringLiteral("Total"), this);
    m_typePopup = new SafePopupMenu(this);
    m_buttons = new OkCancelButtonsContainer(this);
    m_list = new FindResultsList(this);

    const QDate today = Clock::today();
    m_startDate->SetDateValue(today);
    m_endDate->SetDateValue(today);
    m_typePopup->AddRow(QStringLiteral("Debit"));
    m_typePopup->AddRow(QStringLiteral("Credit"));
    m_typePopup->setCurrentIndex(0);

    for (QLineEdit *field : {m_amount1, m_amount2}) {
        // The field is the validator's parent and deletes it.
        field->setValidator(new AmountValidator(field));
        connect(field, &QLineEdit::editingFinished, this, [this, field] { rewriteAmount(field); });
    }

    // The order of the entries is also the tab order, so moving a line here changes how the
    // keyboard walks the window. The list's rectangle holds only until the first resizeEvent.
    const struct { QRect rect; QWidget *w; } places[] = {
        {{20, 10, 162, 20}, m_dateCheck},      {{20, 35, 140, 23}, m_startDate},
        {{167, 37, 8, 20}, m_dateSeparator},   {{179, 35, 140, 23}, m_endDate},
        {{338, 10, 140, 20}, m_amountCheck},   {{497, 10, 140, 20}, m_typePopup},
        {{338, 35, 140, 22}, m_amount1},       {{485, 36, 8, 20}, m_amountSeparator},
        {{497, 36, 140, 22}, m_amount2},       {{20, 72, 100, 20}, m_numberCheck},
        {{20, 98, 299, 22}, m_numberCombo},    {{338, 71, 100, 20}, m_payeeCheck},
        {{338, 98, 299, 22}, m_payeeCombo},    {{20, 130, 100, 20}, m_memoCheck},
        {{20, 157, 299, 22}, m_memoField},     {{338, 130, 100, 20}, m_categoryCheck},
        {{338, 157, 299, 22}, m_categoryCombo}, {{20, 218, 299, 20}, m_totalText},
        {{416, 206, 221, 32}, m_buttons},      {{20, 282, 617, 319}, m_list},
    };
    QWidget *previous = nullptr;
    for (const auto &place : places) {
        place.w->setGeometry(place.rect);
        // Each call links one pair, so the chain must be built from first to last; the first entry
        // has nothing before it.
        if (previous)
            setTabOrder(previous, place.w);
        previous = place.w;
    }

    // Ties each check box to the controls that count only while it is ticked.
    const struct { ColonCheckBox *box; QList<QWidget *> group; } groups[] = {
        {m_dateCheck, {m_startDate, m_dateSeparator, m_endDate}},
        {m_amountCheck, {m_amount1, m_amountSeparator, m_amount2, m_typePopup}},
        {m_numberCheck, {m_numberCombo}},
        {m_payeeCheck, {m_payeeCombo}},
        {m_memoCheck, {m_memoField}},
        {m_categoryCheck, {m_categoryCombo}},
    };
    for (const auto &g : groups) {
        const QList<QWidget *> group = g.group;
        // The boxes start unticked and toggled fires only on a change, so the starting state has
        // to be set by hand.
        for (QWidget *w : group)
            w->setEnabled(false);
        // The lambda takes its own copy of the group, since the table is gone once the constructor
        // returns.
        connect(g.box, &QCheckBox::toggled, this, [group](bool on) {
            for (QWidget *w : group)
                w->setEnabled(on);
        });
    }

    // These colours and sizes are read once, here, unlike the cell styles that CellTextPaint reads
    // at each paint.
    m_list->HasCustomBgColor = true;
    m_list->CustomBgColor = colourOf(Preferences::BackColor);
    m_list->CustomBgColor2 = colourOf(Preferences::BackColor2);
    m_list->HasCustomTextColor = true;
    m_list->CustomTextColor = colourOf(Preferences::AppTextColor);
    m_list->HasCustomTextSize = true;
    m_list->CustomTextSize = Preferences::GridFontSize;
    m_list->HasCustomVerticalGridLines = true;
    m_list->HasCustomHorizontalGridLines = true;
    m_list->CustomGridLineColor = QColor(224, 224, 244);
    m_list->SelectionBold = true;
    m_list->ShadeSelection = true;
    // Rows are twice the font size high: a size of 12 gives 24.
    m_list->SetDefaultRowHeight(2 * Preferences::GridFontSize);
    m_list->SetColumnCount(7);
    // These positions are the column numbers used in addRows, CompareRows, SortRowsByKeys and
    // CellTextPaint; moving a heading means changing all of them.
    const QStringList headings{QStringLiteral("Date"),   QStringLiteral("#"),    QStringLiteral("Payee"),
                               QStringLiteral("Category"), QStringLiteral("Amount"), QStringLiteral("Memo"),
                               QStringLiteral("Account")};
    for (int i = 0; i < headings.size(); ++i)
        m_list->SetHeading(i, headings[i]);
    m_list->SetHasHeading(true);
    // Shares of the width, kept at every resize, so Account stays in sight.
    m_list->SetColumnWidths(QStringLiteral("11%,7%,18%,17%,12%,*,17%"));

    // A double-click opens the item 100 milliseconds later. Another one within that time restarts
    // the timer, so the item opens once.
    m_doubleClickTimer->setSingleShot(true);
    m_doubleClickTimer->setInterval(100);
    connect(m_list, &ThemedListBox::DoubleClick, m_doubleClickTimer, qOverload<>(&QTimer::start));
    connect(m_doubleClickTimer, &QTimer::timeout, this, &FindWindow::DoubleClickTimer_Action);
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, &FindWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &FindWindow::OkCancelButtonsContainer1_CancelAction);

    // The lists are read once, as the window opens.
    try {
        fillNumberPresets();
        UIHelpers::PopulatePayeePopup(m_payeeCombo, nullptr);
        if (m_payeeCombo->count() > 0)
            m_payeeCombo->setCurrentIndex(0);
        UIHelpers::PopulateCategoryPopup(m_categoryCombo, true);
        if (m_categoryCombo->count() > 0)
            m_categoryCombo->setCurrentIndex(0);
    } catch (const DatabaseException &) {
        // Already shown; the lists stay as far as they were filled.
    }
}

// The standard button pair is relabelled: OK becomes Find and Cancel becomes Print, which is why
// the cancel handler prints.
void FindWindow::Event_Open()
{
    m_buttons->OkButton()->setText(QStringLiteral("&Find"));
    m_buttons->CancelButton()->setText(QStringLiteral("&Print"));
    m_buttons->OkButton()->setDefault(true);
    m_buttons->OkButton()->setAutoDefault(true);
}

// Only the result list follows the window's size; the criteria keep their places.
void FindWindow::resizeEvent(QResizeEvent *event)
{
    HighContrastFriendlyWindow::resizeEvent(event);
    // Keeps 20 pixels free at each side and 14 below: at 657 by 615 the list is 617 by 319, as in
    // the constructor's table. It needs m_list to exist, which holds because Qt delays the resize
    // event of a window not yet shown until it is shown.
    m_list->setGeometry(20, 282, std::max(64, width() - 40), std::max(64, height() - 282 - 14));
}

FindWindow::~FindWindow()
{
    standingWindows().removeOne(this);
}

// Returns a copy, so a window opening or closing does not disturb a caller's loop. The copy does
// not follow such changes either: a window deleted meanwhile is still named in it.
QList<FindWindow *> FindWindow::Windows()
{
    return standingWindows();
}

void FindWindow::OpenFromMenu()
{
    // Without a parent the window stands on its own; closing it deletes it, and the destructor
    // takes it off the list.
    auto *window = new FindWindow(nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    UIHelpers::OpenWindow(window, false, false, nullptr);
}

void FindWindow::fillNumberPresets()
{
    if (!App::MainDatabase)
        return;
    QStringList presets = App::MainDatabase->GetNumberItems();
    std::sort(presets.begin(), presets.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    EventYield yieldToEventLoop;
    for (const QString &preset : presets) {
        m_numberCombo->addItem(preset);
        yieldToEventLoop();
    }
    // A combo box makes its first item current when filled, so the selection and text are cleared
    // to let the number start empty.
    m_numberCombo->setCurrentIndex(-1);
    m_numberCombo->setEditText(QString());
}

// Rewrites a finished entry in the program's amount format. Text that passes the validator but is
// no number, such as a lone decimal point, stays as typed. Setting the text from code does not
// fire editingFinished, so this does not call itself.
void FindWindow::rewriteAmount(QLineEdit *field)
{
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    if (!ok)
        return;
    field->setText(UIHelpers::FormatAmount(Money::fromDouble(value), true, App::BaseDecimalPlaces));
}

// Reads every control, ticked or not; the use flags say which values count.
TransactionSearch::Criteria FindWindow::ReadCriteria()
{
    // An empty second amount takes the first, so 25 alone means from 25 to 25. The copy stays
    // visible in the field.
    if (m_amount2->text().trimmed().isEmpty())
        m_amount2->setText(m_amount1->text());
    auto amountOf = [](const QLineEdit *field) {
        // Text that cannot be read, an empty field included, gives 0.
        const double value = QLocale().toDouble(field->text().trimmed());
        return Money::fromDouble(value);
    };
    TransactionSearch::Criteria c;
    c.useDate = m_dateCheck->isChecked();
    c.startDate = m_startDate->DateValue();
    c.endDate = m_endDate->DateValue();
    c.useAmount = m_amountCheck->isChecked();
    c.amountStart = amountOf(m_amount1);
    c.amountEnd = amountOf(m_amount2);
    // Matched against the label added in the constructor; the two must be changed together.
    c.debit = m_typePopup->currentText() == QStringLiteral("Debit");
    c.useNumber = m_numberCheck->isChecked();
    c.number = m_numberCombo->currentText().trimmed();
    // A payee or category typed over so that no row is picked has no id:
    // -1 names no record, so the search finds nothing rather than anything.
    c.usePayee = m_payeeCheck->isChecked();
    // Called before currentIndex() is read, so that a selection it makes is the one used.
    UIHelpers::EnsureComboSelection(*m_payeeCombo);
    c.payeeId = m_payeeCombo->currentIndex() >= 0 ? m_payeeCombo->currentData().toInt() : -1;
    c.useMemo = m_memoCheck->isChecked();
    c.memo = m_memoField->text().trimmed();
    c.useCategory = m_categoryCheck->isChecked();
    UIHelpers::EnsureComboSelection(*m_categoryCombo);
    c.categoryId = m_categoryCombo->currentIndex() >= 0 ? m_categoryCombo->currentData().toInt() : -1;
    return c;
}

void FindWindow::OkCancelButtonsContainer1_OkAction()
{
    const TransactionSearch::Criteria criteria = ReadCriteria();
    const TransactionSearch::Problem problem = TransactionSearch::Check(criteria);
    // A failed check leaves the list and m_shownCriteria as they were, so a later refresh still
    // repeats the earlier search.
    if (problem != TransactionSearch::Problem::None) {
        Interaction::current().message(this, TransactionSearch::MessageFor(problem));
        if (problem == TransactionSearch::Problem::EndBeforeStart)
            m_endDate->SetDateControlFocus();
        else if (problem == TransactionSearch::Problem::AmountRangeReversed)
            m_amount1->setFocus();
        return;
    }
    if (!App::MainDatabase)
        return;
    // Stored apart from the controls, so that editing these without pressing Find does not change
    // what a refresh looks for.
    m_shownCriteria = criteria;
    // A new search starts with the latest date on top, whatever sort was chosen before.
    runSearch(criteria, 0, Qt::DescendingOrder);
}

void FindWindow::RefreshResults(const QList<int> &transactionIds)
{
    if (!m_shownCriteria || !App::MainDatabase)
        return;
    // Beyond this many, one search of the file costs less than each one's rows.
    constexpr int kRowByRowLimit = 100;
    // The selection is remembered by transaction id, because row numbers shift when rows are
    // replaced.
    const int row = m_list->ListIndex();
    const int selected = row >= 0 ? m_list->RowTag(row).toInt() : -1;
    const int scroll = m_list->ScrollPosition();
    // The sort the user chose by a heading stays, whichever way the rows come.
    const int column = m_list->SortedColumn() >= 0 ? m_list->SortedColumn() : 0;
    const Qt::SortOrder order = m_list->SortedColumn() >= 0 ? m_list->ColumnSortDirection() : Qt::DescendingOrder;
    // An empty list of ids means that anything may have changed. Up to 100 ids are handled row by
    // row; 101 lead to a full search.
    if (transactionIds.isEmpty() || transactionIds.size() > kRowByRowLimit) {
        runSearch(*m_shownCriteria, column, order);
        // runSearch goes back to the top, so the old position is restored after it.
        m_list->SetScrollPosition(scroll);
    } else {
        researchTransactions(*m_shownCriteria, transactionIds, column, order);
    }
    if (selected != -1)
        selectTransaction(selected);
}

// Selects the first row of the transaction, which for a split may be another line than the one
// selected before. If no row matches, the selection is left alone.
void FindWindow::selectTransaction(int transactionId)
{
    EventYield yieldToEventLoop;
    for (int i = 0; i < m_list->RowCount(); ++i) {
        if (m_list->RowTag(i).toInt() == transactionId) {
            m_list->SetListIndex(i);
            return;
        }
        yieldToEventLoop();
    }
}

void FindWindow::addRows(const QList<TransactionSearch::Row> &rows, std::optional<std::pair<int, Qt::SortOrder>> sort)
{
    // A few rows go each into its place in the list's sort, so that only the
    // rows below it move; many are added in one change of the list.
    if (!sort)
        m_list->BeginUpdate();
    for (const TransactionSearch::Row &row : rows) {
        const int at = m_list->AddRow({row.shortDate, row.number, row.payee, row.category, row.amountText, row.memo,
                                       row.account});
        m_list->SetCellTag(at, 0, row.sqlDate);
        // Only rows with an amount get the tag that column 4 is sorted by.
        if (row.hasAmount)
            m_list->SetCellTag(at, 4, row.amount.toDouble());
        m_list->SetRowTag(at, row.transactionId);
        // The move comes after the tags are set, because the comparison reads them. Afterwards the
        // index no longer names this row, so nothing below may use it.
        if (sort)
            m_list->Model()->MoveRowToSortedPlace(at, sort->first, sort->second);
        // Split lines of one transaction add up under its id: lines of 30 and 20 leave a share of
        // 50. The total must stay the sum of the shares, since researchTransactions subtracts
        // them.
        m_shares[row.transactionId] += row.share;
        m_total += row.share;
    }
    if (!sort)
        m_list->EndUpdate();
    // The amounts and dates show whole at any text size and window width:
    // each column widens to the widest one added, the memo giving way.
    const bool first = m_list->RowCount() == int(rows.size());
    // Compares measured widths, not text lengths, and refits a column only when a new text is
    // wider than the widest so far. The first rows of a list fit it in any case. Removing rows
    // does not narrow a column; only runSearch resets the widest texts.
    const auto fit = [&](int column, QString &widest, QString TransactionSearch::Row::*text) {
        int widestWidth = m_list->TextFitWidth(widest);
        bool wider = false;
        for (const TransactionSearch::Row &row : rows) {
            if (const int width = m_list->TextFitWidth(row.*text); width > widestWidth) {
                widest = row.*text;
                widestWidth = width;
                wider = true;
            }
        }
        if (wider || first)
            m_list->FitColumnsToText({column}, widest);
    };
    fit(4, m_widestAmount, &TransactionSearch::Row::amountText);
    fit(0, m_widestDate, &TransactionSearch::Row::shortDate);
}

// Needs an open database for the currency signs; the callers' own callers check for one.
void FindWindow::showTotal()
{
    m_totalText->setText(QStringLiteral("Total: ") +
                         UIHelpers::FormatAmount(m_total, false, App::BaseDecimalPlaces,
                                                 App::MainDatabase->GetBaseCurrencyPrefix(),
                                                 App::MainDatabase->GetBaseCurrencySuffix()));
}

void FindWindow::runSearch(const TransactionSearch::Criteria &criteria, int sortColumn, Qt::SortOrder order)
{
    // Rows, shares, total and widest texts are reset together, as addRows builds on all of them.
    m_list->SetScrollPosition(0);
    m_list->DeleteAllRows();
    m_shares.clear();
    m_total = Money();
    m_widestAmount.clear();
    m_widestDate.clear();
    UIHelpers::ShowWaitCursor(true);
    try {
        addRows(TransactionSearch::Run(*App::MainDatabase, criteria).rows);
        showTotal();
        // Paints the new total at once, ahead of the sort.
        m_totalText->repaint();
    } catch (const DatabaseException &) {
        // Already shown; what was found so far stays.
    }
    UIHelpers::ShowWaitCursor(false);
    // Stands after the try block, so the list is sorted even when the search broke off.
    m_list->SortByColumn(sortColumn, order);
}

// The changed transactions' rows leave the list and those that still match
// come back as they now are, in the list's sort; the other rows, the total's
// other shares and the scroll position stay.
void FindWindow::researchTransactions(const TransactionSearch::Criteria &criteria, const QList<int> &transactionIds,
                                      int sortColumn, Qt::SortOrder order)
{
    try {
        // The search runs before any row is removed, so if it throws, the list and total are still
        // whole.
        const TransactionSearch::Result result = TransactionSearch::Run(*App::MainDatabase, criteria, transactionIds);
        QSet<int> changed;
        for (int id : transactionIds) {
            // Only transactions already listed have a share to take back; a new one just adds rows
            // later. An id given twice is subtracted once, as its share is gone by then. With a
            // total of 100, a share changed from 30 to 45 goes through 70 to 115.
            if (const auto share = m_shares.find(id); share != m_shares.end()) {
                changed.insert(id);
                m_total -= *share;
                m_shares.erase(share);
            }
        }
        // Runs from the bottom up, since removing a row shifts only the rows below it, which have
        // been visited.
        for (int row = m_list->RowCount() - 1; row >= 0 && !changed.isEmpty(); --row) {
            if (changed.contains(m_list->RowTag(row).toInt()))
                m_list->RemoveRow(row);
        }
        if (!result.rows.isEmpty()) {
            constexpr int kPlacedOneByOne = 16;
            // Up to 16 rows are put in place one by one; more, or any number into an empty list,
            // are added together and left to the sort below.
            if (result.rows.size() <= kPlacedOneByOne && m_list->RowCount() > 0)
                addRows(result.rows, std::pair(sortColumn, order));
            else
                addRows(result.rows);
            m_list->SortByColumn(sortColumn, order);
        }
        // Also needed when nothing matches any more, because the removed shares have lowered the
        // total.
        showTotal();
    } catch (const DatabaseException &) {
        // Already shown; the rows on show stay.
    }
}

void FindWindow::OkCancelButtonsContainer1_CancelAction()
{
    PrintThemedListBox::Print(*m_list, nullptr);
}

void FindWindow::DoubleClickTimer_Action()
{
    // The row is read when the timer fires, not at the click, so it may be gone by then.
    const int row = m_list->ListIndex();
    if (row < 0 || !App::MainDatabase)
        return;
    const int transactionId = m_list->RowTag(row).toInt();
    int accountId = 0;
    try {
        RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
            QStringLiteral("SELECT AccountID FROM Transactions WHERE ID = ?"), {transactionId});
        // The transaction may have been deleted since the search; then nothing opens.
        if (rs->eof())
            return;
        accountId = rs->field(QStringLiteral("AccountID")).integerValue();
    } catch (const DatabaseException &) {
        return;
    }
    UIHelpers::OpenItemArgs args;
    args.accountId = accountId;
    args.parentWindow = this;
    args.forceWindow = true;
    // A form that recorded has had this window search again, as every
    // figure on screen is refreshed after an edit.
    if (UIHelpers::OpenItemWindow(QString::number(transactionId), ItemKindTransaction, args) != ButtonResultCancel)
        selectTransaction(transactionId);
}
