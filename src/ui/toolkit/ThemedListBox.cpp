#include "ui/toolkit/ThemedListBox.h"

#include "ui/toolkit/ListScrollBar.h"
#include "ui/toolkit/OSTheme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace {
constexpr int kIndentStep = 16;
constexpr int kTextMargin = 4;
} // namespace

// Hands every cell to the list, which paints background, highlight, grid and
// text itself; nothing of the style's item painting is used.
class ThemedItemDelegate final : public QStyledItemDelegate
{
public:
    explicit ThemedItemDelegate(ThemedListBox *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_list->PaintCell(painter, option.rect, index.row(), index.column(),
                          option.state.testFlag(QStyle::State_Selected));
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {60, m_list->DefaultRowHeight()};
    }

    // A cell whose text is cut shows it whole as its tool tip, as plain text:
    // names come from files and servers.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (!event || event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString whole = m_list->CellToolTip(index.row(), index.column());
        if (whole.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(whole, Qt::WhiteSpaceNoWrap),
                           view->viewport(), option.rect);
        return true;
    }

private:
    ThemedListBox *m_list;
};

ThemedListBox::ThemedListBox(QWidget *parent)
    : QTableView(parent)
    , m_model(new ListBoxModel(this))
    , m_delegate(new ThemedItemDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // Tab moves the keyboard on to the next control; the arrow and page keys
    // move in the list.
    setTabKeyNavigation(false);
    // The viewport is not filled before each paint: cells with row colours
    // paint their own background and paintEvent fills the rest. A fill of the
    // whole viewport under them is as costly as the cells' own.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setCornerButtonEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);

    // The style's own selection fill stays invisible under ours (a hierarchical
    // list highlights only behind its first column's text).
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, Qt::transparent);
    colours.setColor(QPalette::AlternateBase, Qt::transparent);
    setPalette(colours);

    setVerticalScrollBar(new ListScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new ListScrollBar(Qt::Horizontal, this));

    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView *header = horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { SortByColumn(column, order); });

    m_model->SetComparator([this](int row1, int row2, int column) {
        int result = 0;
        if (CompareRows(row1, row2, column, result))
            return result;
        return Cell(row1, column).compare(Cell(row2, column), Qt::CaseInsensitive);
    });
    m_model->SetSorter(
        [this](int column, Qt::SortOrder order, QVector<int> &rows) { return SortRowsByKeys(column, order, rows); });

    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsMovedAt(first, last - first + 1, 1); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsMovedAt(first, last - first + 1, -1); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { drawAllAgain(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { drawAllAgain(); });
    // The table leaves a changed cell to be drawn by a layout still to come;
    // the list's layout after rows came or went draws only what changed.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (m_rowsShifted)
                    UpdateRows(topLeft.row(), bottomRight.row());
            });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Q_EMIT Change(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT DoubleClick(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { CheckScroll(); });
}

ThemedListBox::~ThemedListBox() = default;

void ThemedListBox::SetIsActive(bool active)
{
    if (!IgnoreLostFocus)
        return;
    m_isActive = active;
    viewport()->update();
    if (active)
        Q_EMIT Activated();
    else
        Q_EMIT Deactivated();
}

void ThemedListBox::SetColumnCount(int count)
{
    m_model->SetColumnCount(count);
}

void ThemedListBox::SetHeading(int column, const QString &text)
{
    m_model->SetHeading(column, text);
}

void ThemedListBox::SetHasHeading(bool shown)
{
    horizontalHeader()->setVisible(shown);
}

bool ThemedListBox::HasHeading() const
{
    return !horizontalHeader()->isHidden();
}

void ThemedListBox::SetColumnWidths(const QString &widths)
{
    m_shareWidths = widths.contains(QLatin1Char('%')) ? widths : QString();
    const QStringList parts = widths.split(QLatin1Char(','));
    QHeaderView *header = horizontalHeader();
    for (int column = 0; column < parts.size() && column < ColumnCount(); ++column) {
        const QString part = parts[column].trimmed();
        if (part == QStringLiteral("*")) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        if (part.endsWith(QLatin1Char('%')))
            setColumnWidth(column, ShareWidth(widths, column));
        else if (!part.isEmpty())
            setColumnWidth(column, part.toInt());
    }
    applyTextFits();
}

int ThemedListBox::ShareWidth(const QString &widths, int column) const
{
    const QString part = widths.section(QLatin1Char(','), column, column).trimmed();
    if (!part.endsWith(QLatin1Char('%')))
        return -1;
    return int(viewport()->width() * part.chopped(1).toDouble() / 100.0);
}

void ThemedListBox::FitColumnsToText(const QList<int> &columns, const QString &sample)
{
    for (int column : columns) {
        if (column >= 0)
            m_fitSamples.insert(column, sample);
    }
    applyTextFits();
}

int ThemedListBox::TextFitWidth(const QString &text) const
{
    CellPaint cell;
    cell.textSize = HasCustomTextSize ? CustomTextSize : 0;
    int widest = 0;
    for (bool bold : {false, true}) {
        cell.bold = bold;
        widest = std::max(widest, TextWidth(CellFont(cell), text));
    }
    // The margin before right-aligned text and the one kept after it.
    return widest + 2 * kTextMargin + 1;
}

void ThemedListBox::applyTextFits()
{
    QHeaderView *header = horizontalHeader();
    for (auto it = m_fitSamples.cbegin(); it != m_fitSamples.cend(); ++it) {
        const int column = it.key();
        // A stretched column takes the room left; a fixed one (a column
        // closed on purpose) keeps its width.
        if (column >= ColumnCount() || header->sectionResizeMode(column) != QHeaderView::Interactive)
            continue;
        int needed = TextFitWidth(it.value());
        if (HasHeading())
            needed = std::max(needed, header->sectionSizeHint(column));
        if (columnWidth(column) < needed)
            setColumnWidth(column, needed);
    }
}

void ThemedListBox::SetColumnAlignment(int column, Qt::Alignment alignment)
{
    m_model->SetColumnAlignment(column, alignment);
    viewport()->update();
}

void ThemedListBox::SetDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(std::max(1, height));
}

int ThemedListBox::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

int ThemedListBox::AddRow(const QStringList &texts)
{
    InsertRow(RowCount(), texts);
    return m_lastIndex;
}

int ThemedListBox::AddFolder(const QStringList &texts)
{
    InsertRow(RowCount(), texts, 0, true);
    return m_lastIndex;
}

void ThemedListBox::InsertRow(int at, const QStringList &texts, int indent, bool folder)
{
    ListRow row;
    row.cells.resize(std::max<qsizetype>(texts.size(), 1));
    for (qsizetype i = 0; i < texts.size(); ++i)
        row.cells[i].text = texts[i];
    row.indent = indent;
    row.folder = folder;
    at = std::clamp(at, 0, RowCount());
    m_model->InsertRow(at, std::move(row));
    m_lastIndex = at;
}

void ThemedListBox::FilterRows(const std::function<bool(const ListRow &row)> &hide,
                               const std::function<bool(int record)> &hideRecord)
{
    QList<int> selected = SelectedRows();
    for (int &row : selected)
        row = m_model->FullIndex(row);
    const QModelIndex current = currentIndex();
    const int currentFull = current.isValid() ? m_model->FullIndex(current.row()) : -1;
    const int currentColumn = current.isValid() ? current.column() : 0;

    m_model->FilterRows(hide, hideRecord);

    QList<int> stillShown;
    stillShown.reserve(selected.size());
    for (int full : selected) {
        const int row = m_model->ShownIndex(full);
        if (row >= 0)
            stillShown << row;
    }
    const int currentRow = m_model->ShownIndex(currentFull);
    if (currentRow >= 0)
        selectionModel()->setCurrentIndex(m_model->index(currentRow, currentColumn), QItemSelectionModel::NoUpdate);
    SetSelectedRows(stillShown);
    if (currentRow >= 0)
        scrollTo(m_model->index(currentRow, currentColumn));
    else if (!stillShown.isEmpty())
        scrollTo(m_model->index(stillShown.first(), 0));
}

void ThemedListBox::RemoveRow(int row)
{
    m_model->RemoveRow(row);
}

void ThemedListBox::DeleteAllRows()
{
    m_model->DeleteAllRows();
    m_lastIndex = -1;
}

// A cell given what it already holds is not drawn again: refreshes write
// every figure of a list, and most of them stand as they were.
void ThemedListBox::SetCell(int row, int column, const QString &text)
{
    if (m_model->Cell(row, column).text == text)
        return;
    m_model->EditCell(row, column).text = text;
    m_model->CellChanged(row, column);
}

void ThemedListBox::SetCellTag(int row, int column, const QVariant &tag)
{
    m_model->EditCell(row, column).tag = tag;
}

QVariant ThemedListBox::RowTag(int row) const
{
    return row >= 0 && row < RowCount() ? m_model->Row(row).tag : QVariant();
}

void ThemedListBox::SetRowTag(int row, const QVariant &tag)
{
    m_model->SetRowTag(row, tag);
}

void ThemedListBox::SetCellCheck(int row, int column, int state)
{
    const auto check = qint8(state < 0 ? -1 : state);
    if (m_model->Cell(row, column).check == check)
        return;
    m_model->SetCellCheck(row, column, check);
    m_model->CellChanged(row, column);
}

void ThemedListBox::SetCellStyle(int row, int column, bool bold, bool italic)
{
    if (const ListCell &shown = m_model->Cell(row, column); shown.bold == bold && shown.italic == italic)
        return;
    ListCell &cell = m_model->EditCell(row, column);
    cell.bold = bold;
    cell.italic = italic;
    m_model->CellChanged(row, column);
}

int ThemedListBox::RowIndent(int row) const
{
    return row >= 0 && row < RowCount() ? m_model->Row(row).indent : 0;
}

bool ThemedListBox::Expanded(int row) const
{
    return row >= 0 && row < RowCount() && m_model->Row(row).expanded;
}

void ThemedListBox::SetExpanded(int row, bool expanded)
{
    if (row < 0 || row >= RowCount() || !m_model->Row(row).folder || Expanded(row) == expanded)
        return;
    m_model->SetExpandedFlag(row, expanded);
    if (expanded) {
        // The owner adds the children right below the folder.
        Q_EMIT ExpandRow(row);
    } else {
        const int indent = RowIndent(row);
        while (row + 1 < RowCount() && RowIndent(row + 1) > indent)
            m_model->RemoveRow(row + 1);
        Q_EMIT CollapseRow(row);
    }
    viewport()->update();
}

int ThemedListBox::ListIndex() const
{
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void ThemedListBox::SetListIndex(int row)
{
    if (row < 0 || row >= RowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ThemedListBox::Selected(int row) const
{
    return selectionModel()->isRowSelected(row, {});
}

void ThemedListBox::SetSelected(int row, bool selected)
{
    if (row < 0 || row >= RowCount())
        return;
    selectionModel()->select(m_model->index(row, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                         | QItemSelectionModel::Rows);
}

void ThemedListBox::SetSelectedRows(const QList<int> &rows)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QItemSelection selection;
    const int lastColumn = std::max(0, m_model->columnCount() - 1);
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype end = i;
        while (end + 1 < sorted.size() && sorted[end + 1] <= sorted[end] + 1)
            ++end;
        if (sorted[i] >= 0 && sorted[end] < RowCount())
            selection.select(m_model->index(sorted[i], 0), m_model->index(sorted[end], lastColumn));
        i = end + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<int> ThemedListBox::SelectedRows() const
{
    // QItemSelectionModel::selectedRows tests every row against every range,
    // which grows with the square of the selected rows.
    QList<int> rows;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int ThemedListBox::ScrollPosition() const
{
    const int top = rowAtHeight(0);
    return top < 0 ? 0 : top;
}

int ThemedListBox::evenRowHeight() const
{
    const QHeaderView *rows = verticalHeader();
    if (verticalScrollMode() != QAbstractItemView::ScrollPerItem || rows->sectionsMoved()
        || rows->hiddenSectionCount() != 0 || rows->sectionResizeMode(0) != QHeaderView::Fixed)
        return 0;
    // Rows take the default height as they come and no list resizes one of
    // its own; the first and last stand for the rest.
    const int height = rows->defaultSectionSize();
    const int count = rows->count();
    if (count == 0 || rows->sectionSize(0) != height || rows->sectionSize(count - 1) != height
        || rows->length() != count * height)
        return 0;
    return height;
}

int ThemedListBox::rowTopInView(int row) const
{
    return rowTopInView(row, evenRowHeight());
}

int ThemedListBox::rowTopInView(int row, int height) const
{
    return height ? row * height - verticalHeader()->offset() : rowViewportPosition(row);
}

int ThemedListBox::rowAtHeight(int y) const
{
    if (const int height = evenRowHeight()) {
        const int at = y + verticalHeader()->offset();
        if (at < 0)
            return -1;
        const int row = at / height;
        return row < RowCount() ? row : -1;
    }
    return rowAt(y);
}

void ThemedListBox::placeRowsAt(int height)
{
    const QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() > 0 && bar->value() == bar->maximum())
        verticalHeader()->setOffsetToLastSection();
    else
        verticalHeader()->setOffset(bar->value() * height);
}

ThemedListBox::LaidOut ThemedListBox::laidOutNow() const
{
    const QHeaderView *columns = horizontalHeader();
    return {viewport()->geometry(),
            maximumViewportSize(),
            columns->isHidden() ? QSize() : columns->sizeHint(),
            columns->length(),
            columns->count(),
            columns->isHidden(),
            verticalHeader()->defaultSectionSize(),
            isRightToLeft()};
}

void ThemedListBox::updateGeometries()
{
    // Within the table's layout (its viewport resized by its margins), the
    // table's own guard answers.
    if (m_layingOut) {
        QTableView::updateGeometries();
        return;
    }
    m_layingOut = true;
    if (!layOutRowsAlone(false)) {
        QTableView::updateGeometries();
        m_laidOut = laidOutNow();
    }
    m_layingOut = false;
}

int ThemedListBox::rowsThatFit(int height) const
{
    if (!m_laidOut || !verticalHeader()->isHidden())
        return 0;
    const LaidOut now = laidOutNow();
    // Where every row and column fits, the viewport takes the scroll bars'
    // room, and the table's layout sees to it.
    const QHeaderView *rows = verticalHeader();
    if (now != *m_laidOut || (now.room.width() >= now.columnsLength && now.room.height() >= rows->length()))
        return 0;
    // The rows that show whole at the end of the list, at least one, as the
    // table counts them up from the last.
    return std::max(1, std::min(rows->count(), viewport()->height() / height));
}

bool ThemedListBox::layOutRowsAlone(bool movePicture)
{
    const int height = evenRowHeight();
    const int fit = height ? rowsThatFit(height) : 0;
    if (!fit)
        return false;
    // The scroll bar goes over the rows above those, a row a step.
    const QHeaderView *rows = verticalHeader();
    const int count = rows->count();
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, count - fit);
    bar->setPageStep(fit);
    // A value the new range moved has scrolled the view already; the rows'
    // place may still change with the range (at the end of the list, or no
    // longer there).
    const int before = rows->offset();
    if (fit >= count)
        verticalHeader()->setOffset(0);
    bar->setSingleStep(1);
    placeRowsAt(height);
    if (movePicture && rows->offset() != before) {
        const int moved = before - rows->offset();
        scrollDirtyRegion(0, moved);
        viewport()->scroll(0, moved);
    }
    QAbstractItemView::updateGeometries();
    return true;
}

void ThemedListBox::drawAllAgain()
{
    m_rowsMoved = true;
    m_colourShift = 0;
}

void ThemedListBox::rowsMovedAt(int first, int count, int direction)
{
    const int height = evenRowHeight();
    if (m_rowsMoved || !height || !isVisible() || !viewport()->updatesEnabled()) {
        drawAllAgain();
        return;
    }
    m_rowsShifted = true;
    // Where the first row that came stands, or where the first that went stood.
    const int top = rowTopInView(first, height);
    const QRect view = viewport()->rect();
    if (top >= view.height())
        return;
    if (top <= 0) {
        // The rows from there on keep their colours and move by the rows
        // that came or went; the rows above them are out of sight.
        if (count % 2 != 0)
            m_colourShift ^= 1;
        if (m_keepViewOnRows && (direction > 0 || top + count * height <= 0)
            && keepViewOnItsRows(direction * count, height))
            return;
        viewport()->scroll(0, direction * count * height, view);
        return;
    }
    // From a row in view down, every row moved and may take the other colour.
    viewport()->update(QRect(0, top, view.width(), view.height() - top));
}

bool ThemedListBox::keepViewOnItsRows(int rows, int height)
{
    const int count = verticalHeader()->count();
    QScrollBar *bar = verticalScrollBar();
    const int value = bar->value();
    const int offset = verticalHeader()->offset();
    // The range as the layout sets it for the new number of rows, then the
    // value moved by the rows.
    const int fit = rowsThatFit(height);
    if (!fit || fit >= count || value + rows < 0)
        return false;
    m_followingRows = true;
    bar->setRange(0, count - fit);
    bar->setPageStep(fit);
    bar->setValue(value + rows);
    m_followingRows = false;
    verticalHeader()->setOffset(offset + rows * height);
    return true;
}

void ThemedListBox::UpdateRows(int first, int last)
{
    const int height = evenRowHeight();
    if (!height || first < 0 || last < first) {
        viewport()->update();
        return;
    }
    const QRect view = viewport()->rect();
    const int top = std::max(rowTopInView(first, height), -height);
    const int bottom = std::min(rowTopInView(last, height) + height, view.height() + height);
    if (bottom > top)
        viewport()->update(QRect(0, top, view.width(), bottom - top) & view);
}

void ThemedListBox::doItemsLayout()
{
    // After rows came or went, moved on screen as they did: the scroll bar
    // and the rows' place as the table lays them out, without drawing every
    // row again. The table draws them all.
    const bool shifted = m_rowsShifted && !m_rowsMoved && isVisible() && !m_layingOut;
    m_rowsShifted = false;
    if (shifted) {
        m_layingOut = true;
        const bool laidOut = layOutRowsAlone(true);
        m_layingOut = false;
        if (laidOut) {
            if (!verticalHeader()->updatesEnabled())
                verticalHeader()->setUpdatesEnabled(true);
            return;
        }
    }
    QTableView::doItemsLayout();
}

QRect ThemedListBox::visualRect(const QModelIndex &index) const
{
    const int height = evenRowHeight();
    if (!height || !index.isValid() || index.model() != m_model || rowSpan(index.row(), index.column()) != 1
        || columnSpan(index.row(), index.column()) != 1 || isColumnHidden(index.column()))
        return QTableView::visualRect(index);
    return {columnViewportPosition(index.column()), rowTopInView(index.row(), height), columnWidth(index.column()),
            height};
}

QRegion ThemedListBox::visualRegionForSelection(const QItemSelection &selection) const
{
    // Each range as the band of its rows across the viewport: the lists
    // select whole rows, and a span here never reaches past its row.
    const int height = evenRowHeight();
    if (!height || isRightToLeft())
        return QTableView::visualRegionForSelection(selection);
    QRegion region;
    const QRect view = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.model() != m_model)
            continue;
        const QRect band(0, rowTopInView(range.top(), height), view.width(),
                         (range.bottom() - range.top() + 1) * height);
        region += band & view;
    }
    return region;
}

void ThemedListBox::SetScrollPosition(int row)
{
    if (RowCount() == 0)
        return;
    const int at = std::clamp(row, 0, RowCount() - 1);
    // Scrolled row by row, the scroll bar counts rows: it is set to the row
    // as scrolling it to the top would set it, without first measuring where
    // the row stands, which after rows came or went costs a pass over every
    // row's height. The columns stay where they were scrolled to.
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem && !verticalHeader()->sectionsMoved() &&
        verticalHeader()->hiddenSectionCount() == 0) {
        verticalScrollBar()->setValue(at);
        return;
    }
    scrollTo(m_model->index(at, 0), QAbstractItemView::PositionAtTop);
}

void ThemedListBox::SortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    {
        QSignalBlocker quiet(horizontalHeader());
        horizontalHeader()->setSortIndicator(column, order);
    }
    SortStarting();
    m_model->sort(column, order);
    SortFinished();
}

int ThemedListBox::VerticalScrollbarWidth() const
{
    return height() - HeaderHeight() < DefaultRowHeight() * RowCount() ? m_scrollbarSize : 0;
}

int ThemedListBox::HorizontalScrollbarHeight() const
{
    int total = 0;
    for (int column = 0; column < ColumnCount(); ++column)
        total += columnWidth(column);
    return width() < total ? m_scrollbarSize : 0;
}

int ThemedListBox::RowsOnScreen() const
{
    const double room = height() - HeaderHeight() - HorizontalScrollbarHeight();
    return int(room / DefaultRowHeight());
}

int ThemedListBox::HeaderHeight() const
{
    if (!HasHeading())
        return 0;
    const QHeaderView *header = horizontalHeader();
    return header->isVisible() ? header->height() : header->sizeHint().height();
}

int ThemedListBox::SmartColumnWidth(int column) const
{
    // Measured in the application's font, as a printout sets it, at the list's text size.
    QFont font = QApplication::font();
    if (HasCustomTextSize && CustomTextSize > 0)
        font.setPixelSize(CustomTextSize);
    const QFontMetrics metrics(font);
    const QString margin = QStringLiteral("A");
    int widest = metrics.horizontalAdvance(m_model->Heading(column) + margin);
    for (int row = 0; row < RowCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(Cell(row, column) + margin));
    return widest;
}

bool ThemedListBox::CellBackgroundPaint(CellPaint &cell)
{
    return m_backgroundHandler ? m_backgroundHandler(cell) : false;
}

bool ThemedListBox::CellTextPaint(CellPaint &cell)
{
    return m_textHandler ? m_textHandler(cell) : false;
}

bool ThemedListBox::CompareRows(int, int, int, int &)
{
    return false;
}

bool ThemedListBox::SortRowsByKeys(int, Qt::SortOrder, QVector<int> &)
{
    return false;
}

QColor ThemedListBox::GetHighlightColor2() const
{
    return m_isActive ? OSTheme::GetHighlightColor() : OSTheme::GetHighlightInactiveColor();
}

QColor ThemedListBox::GetHighlightTextColor2() const
{
    if (ShadeSelection)
        return QColor(255, 255, 255);
    return m_isActive ? OSTheme::GetHighlightTextColor() : OSTheme::GetHighlightInactiveTextColor();
}

void ThemedListBox::DrawGradientHighlight(QPainter *g, int x, int width, int height) const
{
    const bool blue = m_isActive && !UseGreyShade;
    const QColor top = blue ? QColor(93, 184, 237) : QColor(194, 203, 225);
    const QColor bottom = blue ? QColor(32, 117, 197) : QColor(146, 158, 187);
    const QColor edge = blue ? QColor(73, 162, 226) : QColor(186, 196, 216);
    // Pixel row y takes top × (H - y) / H + bottom × y / H at its centre.
    QLinearGradient gradient(0, 0.5, 0, height + 0.5);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    g->fillRect(QRect(x, 0, width, height), gradient);
    g->fillRect(QRect(x, 0, width, 1), edge);
}

int ThemedListBox::TextIndent(int row, int column) const
{
    if (Hierarchical && column == 0)
        return RowIndent(row) * kIndentStep + kIndentStep + 2;
    return kTextMargin;
}

QFont ThemedListBox::CellFont(const CellPaint &cell) const
{
    const QFont &base = this->font();
    for (const CellFontKept &kept : m_cellFonts)
        if (kept.size == cell.textSize && kept.bold == cell.bold && kept.italic == cell.italic && kept.base == base)
            return kept.font;
    if (m_cellFonts.size() >= 8)
        m_cellFonts.erase(m_cellFonts.begin());
    m_cellFonts.push_back({base, cell.textSize, cell.bold, cell.italic, cellFontFrom(base, cell)});
    return m_cellFonts.back().font;
}

QFont ThemedListBox::cellFontFrom(const QFont &base, const CellPaint &cell)
{
    QFont font = base;
    // Text sizes are in points of the window layouts, which are drawn as pixels.
    if (cell.textSize > 0)
        font.setPixelSize(cell.textSize);
    font.setBold(cell.bold);
    font.setItalic(cell.italic);
    return font;
}

QRect ThemedListBox::CheckBoxRect(int width, int height) const
{
    const int side = std::min(style()->pixelMetric(QStyle::PM_IndicatorWidth), height);
    return {(width - side) / 2, (height - side) / 2, side, side};
}

void ThemedListBox::PaintCell(QPainter *painter, const QRect &rect, int row, int column, bool selected)
{
    CheckScroll();
    // A cell spanning several columns does not tell its column's width.
    if (column >= 0 && column < int(m_columnWidths.size()) && m_columnWidths[column] != rect.width()
        && columnSpan(row, column) == 1) {
        const bool resized = m_columnWidths[column] != 0;
        m_columnWidths[column] = rect.width();
        if (resized)
            Q_EMIT HeaderResized(column);
    }
    drawCell(painter, rect, row, column, selected);
}

QString ThemedListBox::CellToolTip(int row, int column)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return {};
    const ListCell &data = m_model->Cell(row, column);
    if (data.text.isEmpty() || data.check >= 0)
        return {};
    const QRect rect = visualRect(m_model->index(row, column));
    if (rect.isEmpty())
        return {};
    // Laid out exactly as the cell is painted, handlers included, on a
    // scratch surface.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    return drawCell(&painter, rect, row, column, Selected(row)) ? data.text : QString();
}

bool ThemedListBox::drawCell(QPainter *painter, const QRect &rect, int row, int column, bool selected)
{
    // A painter that clips already (the table's clip around spanned cells)
    // has its state kept and put back whole; otherwise the cell's clip and
    // offset are undone by hand, and its pen and font stay for the next
    // cell, which sets them only where they differ: a cell's state kept and
    // put back costs as much as its text.
    const bool keepState = painter->hasClipping();
    if (keepState)
        painter->save();
    painter->translate(rect.topLeft());
    const int w = rect.width();
    const int h = rect.height();
    painter->setClipRect(0, 0, w, h);

    CellPaint cell;
    cell.g = painter;
    cell.row = row;
    cell.column = column;
    cell.width = w;
    cell.height = h;
    cell.selected = selected;

    if (HasCustomBgColor || HasCustomInactiveBgColor) {
        QColor background = (row + m_colourShift) % 2 == 0 ? CustomBgColor : CustomBgColor2;
        if (HasCustomInactiveBgColor && !m_isActive)
            background = CustomInactiveBgColor;
        painter->fillRect(0, 0, w, h, background);
    }

    const bool fullRow = !Hierarchical || HierarchicalFullRowHighlight;
    if (!CellBackgroundPaint(cell)) {
        if (selected && fullRow) {
            if (ShadeSelection)
                DrawGradientHighlight(painter, 0, w, h);
            else
                painter->fillRect(0, 0, w, h, GetHighlightColor2());
        }
        if (HasCustomVerticalGridLines)
            painter->fillRect(w - 1, 0, 1, h, CustomGridLineColor);
        if (HasCustomHorizontalGridLines)
            painter->fillRect(0, h - 1, w, 1, CustomGridLineColor);
    }

    const ListCell &data = m_model->Cell(row, column);
    if (Hierarchical && column == 0 && m_model->Row(row).folder) {
        // The disclosure triangle, pointing right when closed and down when open.
        const int left = RowIndent(row) * kIndentStep + 4;
        const int mid = h / 2;
        QPolygon triangle;
        if (m_model->Row(row).expanded)
            triangle << QPoint(left, mid - 3) << QPoint(left + 8, mid - 3) << QPoint(left + 4, mid + 2);
        else
            triangle << QPoint(left + 2, mid - 4) << QPoint(left + 2, mid + 4) << QPoint(left + 7, mid);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected && fullRow && ShadeSelection ? QColor(255, 255, 255) : QColor(110, 110, 110));
        painter->drawPolygon(triangle);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }

    cell.textColor = HasCustomTextColor ? CustomTextColor : palette().color(QPalette::Text);
    cell.textSize = HasCustomTextSize ? CustomTextSize : 0;
    cell.bold = data.bold;
    cell.italic = data.italic;
    const Qt::Alignment alignment = m_model->ColumnAlignment(column);
    // The part of the cell the list shows. A column that the list's edge cuts
    // (scrolled partly out, or reaching past the right edge) has its text laid
    // out in that part, so that the edge never cuts a figure without a mark.
    const int shownLeft = std::clamp(-rect.left(), 0, w);
    const int shownRight = std::clamp(viewport()->width() - rect.left(), shownLeft, w);
    const int indent = TextIndent(row, column);
    auto place = [&](int textWidth, int leftX) {
        if (alignment & Qt::AlignRight)
            return std::max(shownLeft + indent, shownRight - kTextMargin - textWidth);
        if (alignment & Qt::AlignHCenter)
            return std::max(shownLeft + indent, shownLeft + (shownRight - shownLeft - textWidth) / 2);
        return shownLeft > 0 ? std::max(leftX, shownLeft + kTextMargin) : leftX;
    };
    // The text is measured once for each font it is placed in: shaping a
    // text is most of what painting a cell costs.
    const QFont placedFont = CellFont(cell);
    const int placedWidth = TextWidth(placedFont, data.text);
    cell.x = place(placedWidth, indent);
    cell.y = (h + textsIn(placedFont).baselineLift) / 2;
    auto widthIn = [&](const QFont &font) {
        return font == placedFont ? placedWidth : TextWidth(font, data.text);
    };

    if (!CellTextPaint(cell)) {
        if (selected) {
            if (!fullRow && column == 0) {
                const int textWidth = widthIn(CellFont(cell));
                if (ShadeSelection)
                    DrawGradientHighlight(painter, cell.x, textWidth, h);
                else
                    painter->fillRect(cell.x, 0, textWidth, h, GetHighlightColor2());
            }
            if (fullRow || column == 0) {
                cell.textColor = GetHighlightTextColor2();
                cell.bold = SelectionBold;
            }
        }
        if (data.check >= 0) {
            QStyleOptionButton box;
            box.rect = CheckBoxRect(w, h);
            box.state = QStyle::State_Enabled | (data.check == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            box.palette = QApplication::palette();
            drawCheckBox(*painter, box);
        } else if (!data.text.isEmpty()) {
            const QFont font = CellFont(cell);
            if (painter->font() != font)
                painter->setFont(font);
            painter->setPen(cell.textColor);
            // Bold selection text is wider: right or centred text is placed again with the font it is drawn in.
            const int textWidth = widthIn(font);
            const int x = place(textWidth, cell.x);
            const int room = std::max(0, shownRight - x - kTextMargin / 2);
            // Text that does not fit ends in "…" (and shows whole as the cell's tool tip). The width is
            // rounded to whole pixels: only a text narrower by one whole pixel surely fits as it is.
            const QString shown =
                textWidth < room ? data.text : elidedText(font, data.text, room);
            cell.elided = shown != data.text;
            textsIn(font).laid.draw(*painter, x, cell.y, shown);
        }
    }
    if (keepState) {
        painter->restore();
    } else {
        painter->setClipping(false);
        painter->translate(-rect.topLeft());
    }
    return cell.elided;
}

void ThemedListBox::drawCheckBox(QPainter &painter, const QStyleOptionButton &box)
{
    // Drawn once for each look and put back: a screenful of rows has as many
    // boxes, and the style draws each as a small picture of several parts.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const CheckBoxLook look{box.rect.size(), int(box.state), box.palette.cacheKey(), style(), ratio};
    const QPixmap &picture = m_checkBoxes.Of(look, box.rect.size(), ratio, [&](QPainter &boxPainter) {
        QStyleOptionButton atOrigin = box;
        atOrigin.rect.moveTo(0, 0);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &atOrigin, &boxPainter, this);
    });
    painter.drawPixmap(box.rect.topLeft(), picture);
}

ThemedListBox::FontTexts &ThemedListBox::textsIn(const QFont &font) const
{
    auto found = std::find_if(m_textWidths.begin(), m_textWidths.end(),
                              [&](const FontTexts &entry) { return entry.font == font; });
    if (found != m_textWidths.end())
        return *found;
    // A list whose text size keeps changing keeps the fonts of its last sizes only.
    if (m_textWidths.size() >= 8)
        m_textWidths.erase(m_textWidths.begin());
    const QFontMetrics metrics(font);
    m_textWidths.push_back({font, metrics.ascent() - metrics.descent(), {}, {}, LaidTexts(font)});
    return m_textWidths.back();
}

int ThemedListBox::TextWidth(const QFont &font, const QString &text) const
{
    QHash<QString, int> &widths = textsIn(font).widths;
    if (const auto found = widths.constFind(text); found != widths.cend())
        return *found;
    // Kept small: a list scrolled through many texts measures them anew.
    if (widths.size() >= 2048)
        widths.clear();
    const int width = QFontMetrics(font).horizontalAdvance(text);
    widths.insert(text, width);
    return width;
}

QString ThemedListBox::elidedText(const QFont &font, const QString &text, int room) const
{
    QHash<std::pair<int, QString>, QString> &elided = textsIn(font).elided;
    const std::pair<int, QString> key(room, text);
    if (const auto found = elided.constFind(key); found != elided.cend())
        return *found;
    if (elided.size() >= 2048)
        elided.clear();
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, room);
    elided.insert(key, shown);
    return shown;
}

void ThemedListBox::CheckScroll()
{
    const int position = ScrollPosition();
    if (position != m_oldScrollPosition) {
        m_oldScrollPosition = position;
        Q_EMIT Scrolled();
    }
}

void ThemedListBox::scrollContentsBy(int dx, int dy)
{
    // The rows moved under the view as far as it moves: nothing on screen does.
    if (m_followingRows && dx == 0)
        return;
    if (m_rowsMoved && dy != 0 && viewport()->updatesEnabled()) {
        // Rows came, went or moved since the viewport was drawn, so it is
        // drawn again whole (the view lays its rows out again): moving its
        // old picture first would be wasted. Turned on again, the viewport
        // is marked for drawing whole.
        viewport()->setUpdatesEnabled(false);
        scrollTableBy(dx, dy);
        viewport()->setUpdatesEnabled(true);
        return;
    }
    scrollTableBy(dx, dy);
    // Text in a column the edge cuts is laid out in the part that shows, so
    // after a sideways scroll every cell is drawn again, not moved.
    if (dx != 0)
        viewport()->update();
}

void ThemedListBox::scrollTableBy(int dx, int dy)
{
    const int height = dy != 0 ? evenRowHeight() : 0;
    if (!height) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    // The rows' header is put at the top row's place as the table puts it,
    // without asking the header where that row stands; the columns and the
    // table's own state go through the table.
    QHeaderView *rows = verticalHeader();
    const int old = rows->offset();
    placeRowsAt(height);
    const int moved = old - rows->offset();
    QTableView::scrollContentsBy(dx, 0);
    if (moved != 0) {
        scrollDirtyRegion(0, moved);
        viewport()->scroll(0, moved);
    }
}

void ThemedListBox::paintEvent(QPaintEvent *event)
{
    m_rowsMoved = false;
    QRegion bare = event->region();
    if ((HasCustomBgColor || HasCustomInactiveBgColor) && RowCount() > 0) {
        // Where the rows and columns lie, every cell paints its background.
        const QHeaderView *columns = horizontalHeader();
        const QHeaderView *rows = verticalHeader();
        bare -= QRect(-columns->offset(), -rows->offset(), columns->length(), rows->length());
    }
    if (!bare.isEmpty()) {
        QPainter painter(viewport());
        const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
        for (const QRect &rect : bare)
            painter.fillRect(rect, background);
    }
    if (!paintCellsItself(event->region()))
        QTableView::paintEvent(event);
}

bool ThemedListBox::paintCellsItself(const QRegion &region)
{
    // The table's own loop builds a style option and draws the style's row
    // panel under every cell before the list paints over it whole. Where
    // nothing else of the table shows (no grid, no spans, no other delegate,
    // no drop mark, opaque row colours, left to right), the cells are handed
    // to the list directly, each with the rectangle and selection the table
    // would give it.
    if (!HasCustomBgColor || showGrid() || isRightToLeft() || state() == DraggingState || itemDelegate() != m_delegate)
        return false;
    if (CustomBgColor.alpha() != 255 || CustomBgColor2.alpha() != 255
        || (HasCustomInactiveBgColor && CustomInactiveBgColor.alpha() != 255))
        return false;
    const QHeaderView *rows = verticalHeader();
    const QHeaderView *columns = horizontalHeader();
    const int rowCount = rows->count();
    const int columnCount = columns->count();
    if (rowCount == 0 || columnCount == 0)
        return true;
    for (int column = 0; column < columnCount; ++column)
        if (itemDelegateForColumn(column))
            return false;
    // The rows and columns of each of the region's rectangles, as the table
    // finds them; a rectangle below the last row holds none.
    struct Span
    {
        int top, bottom, left, right;
    };
    std::vector<Span> spans;
    int firstRow = rowCount;
    int lastRow = -1;
    // Asked once for the whole paint: the rows' one height, or 0.
    const int height = evenRowHeight();
    const bool even = height != 0;
    for (const QRect &dirty : region) {
        const int top = even ? rowAtHeight(dirty.top()) : rows->visualIndexAt(dirty.top());
        int bottom = even ? rowAtHeight(dirty.bottom()) : rows->visualIndexAt(dirty.bottom());
        if (bottom < 0)
            bottom = rowCount - 1;
        if (top < 0 || top > bottom)
            continue;
        int left = columns->visualIndexAt(dirty.left());
        int right = columns->visualIndexAt(dirty.right());
        if (left < 0)
            left = 0;
        if (right < 0)
            right = columnCount - 1;
        if (left > right)
            continue;
        spans.push_back({top, bottom, left, right});
        firstRow = std::min(firstRow, top);
        lastRow = std::max(lastRow, bottom);
    }
    struct Place
    {
        int row;
        int column;
    };
    std::vector<Place> places;
    // Each cell once, though the region's rectangles may share it.
    std::vector<char> drawn(lastRow >= firstRow ? size_t(lastRow - firstRow + 1) * size_t(columnCount) : 0, 0);
    for (const Span &span : spans) {
        for (int visualRow = span.top; visualRow <= span.bottom; ++visualRow) {
            const int row = even ? visualRow : rows->logicalIndex(visualRow);
            if (!even && rows->isSectionHidden(row))
                continue;
            for (int visualColumn = span.left; visualColumn <= span.right; ++visualColumn) {
                char &done = drawn[size_t(visualRow - firstRow) * size_t(columnCount) + size_t(visualColumn)];
                if (done)
                    continue;
                done = 1;
                const int column = columns->logicalIndex(visualColumn);
                if (columns->isSectionHidden(column))
                    continue;
                if (rowSpan(row, column) != 1 || columnSpan(row, column) != 1)
                    return false;
                places.push_back({row, column});
            }
        }
    }
    QPainter painter(viewport());
    const QItemSelectionModel *selection = selectionModel();
    for (const Place &place : places) {
        const QRect rect(columnViewportPosition(place.column), rowTopInView(place.row, height),
                         columnWidth(place.column), even ? height : rowHeight(place.row));
        const bool selected = selection && selection->isSelected(m_model->index(place.row, place.column));
        PaintCell(&painter, rect, place.row, place.column, selected);
    }
    return true;
}

void ThemedListBox::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (!m_shareWidths.isEmpty() && event->size().width() != event->oldSize().width())
        SetColumnWidths(m_shareWidths);
}

void ThemedListBox::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    // Measured only where the scroll bar is always shown; a list whose scroll
    // bars come and go keeps 0 and reports no scroll bar room.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        m_scrollbarSize = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar()) + 2;
    Q_EMIT Open();
    // The owner sets the text size as the list opens.
    applyTextFits();
}

void ThemedListBox::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    m_isActive = true;
    viewport()->update();
    Q_EMIT GotFocus();
}

void ThemedListBox::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    if (!IgnoreLostFocus) {
        m_isActive = false;
        viewport()->update();
    }
    Q_EMIT LostFocus();
}

void ThemedListBox::wheelEvent(QWheelEvent *event)
{
    CheckScroll();
    if (m_wheelHandler) {
        const QPoint at = event->position().toPoint();
        const QPoint delta = event->angleDelta();
        if (m_wheelHandler(at.x(), at.y(), delta.x(), delta.y())) {
            event->accept();
            return;
        }
    }
    QTableView::wheelEvent(event);
}

void ThemedListBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseMove(at.x(), at.y());
    QTableView::mouseMoveEvent(event);
}

void ThemedListBox::leaveEvent(QEvent *event)
{
    Q_EMIT MouseExit();
    QTableView::leaveEvent(event);
}

void ThemedListBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const int row = index.row();
        const int column = index.column();
        const QRect cellRect = visualRect(index);
        const QPoint inCell = at - cellRect.topLeft();
        if (Hierarchical && column == 0 && m_model->Row(row).folder) {
            const int left = RowIndent(row) * kIndentStep;
            if (inCell.x() >= left && inCell.x() < left + kIndentStep) {
                SetExpanded(row, !Expanded(row));
                event->accept();
                return;
            }
        }
        const int check = m_model->Cell(row, column).check;
        if (check >= 0 && CheckBoxRect(cellRect.width(), cellRect.height()).contains(inCell)) {
            SetCellCheck(row, column, check == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            Q_EMIT CellAction(row, column);
        }
    }
    QTableView::mousePressEvent(event);
}

bool ThemedListBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress && m_headerHandler) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const int column = horizontalHeader()->logicalIndexAt(press->position().toPoint());
        // A press on a column edge resizes; only a press on a heading sorts.
        if (column >= 0 && horizontalHeader()->cursor().shape() != Qt::SplitHCursor && m_headerHandler(column))
            return true;
    }
    return QTableView::eventFilter(watched, event);
}
