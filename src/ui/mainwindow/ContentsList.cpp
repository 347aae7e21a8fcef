#include "ui/mainwindow/ContentsList.h"

#include "prefs/Preferences.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kPictureSize = 16;
constexpr int kPictureGap = 4;
constexpr int kTextMargin = 4;

QColor colour(int rgb)
{
    return QColor(Preferences::Red(rgb), Preferences::Green(rgb), Preferences::Blue(rgb));
}

} // namespace

// Outside any namespace: the resource's initialiser is declared where it is used.
static void initSidebarPictures()
{
    Q_INIT_RESOURCE(sidebar_pictures);
}

namespace ContentsListRowTag {

QVariant Page(int page)
{
    return QVariant(page);
}

QString Folder(int number)
{
    return QStringLiteral("folder;") + QString::number(number);
}

QString ClosedFolder()
{
    return QStringLiteral("folder;closed");
}

QString Account(int accountId)
{
    return QStringLiteral("account;") + QString::number(accountId);
}

QString Report(int reportId)
{
    return QStringLiteral("report;") + QString::number(reportId);
}

QString Text(const QVariant &tag)
{
    if (!tag.isValid() || tag.isNull())
        return QString();
    return tag.toString();
}

int NumberAfter(const QString &tagText, int skip)
{
    // The leading digits only, so "12x" reads 12 and "x" reads 0.
    const QString rest = tagText.mid(skip);
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits).isDigit())
        ++digits;
    return digits == 0 ? 0 : rest.left(digits).toInt();
}

} // namespace ContentsListRowTag

ContentsList::ContentsList(QWidget *parent)
    : ThemedListBox(parent)
{
    Hierarchical = true;
    IgnoreLostFocus = true;
    HierarchicalFullRowHighlight = true;
    SelectionBold = true;
    ShadeSelection = true;
    HasCustomTextSize = true;
    UseGreyShade = false;
    SetHasHeading(false);
    // The columns always share the width, so there is never anything to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &ThemedListBox::Open, this, [this] { ApplyLook(); });
    // A rebuilt list starts without the spans of the rows it had.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, &QTableView::clearSpans);
    // Any change of the rows may change the widest figure.
    const auto rowsChanged = [this] { m_balanceWidth = -1; };
    connect(model(), &QAbstractItemModel::dataChanged, this, rowsChanged);
    connect(model(), &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(model(), &QAbstractItemModel::modelReset, this, rowsChanged);
}

void ContentsList::ApplyLook()
{
    HasCustomTextColor = true;
    CustomTextColor = QColor(0, 0, 0);
    HasCustomBgColor = true;
    CustomBgColor = QColor(225, 230, 236);
    CustomBgColor2 = QColor(225, 230, 236);
    HasCustomInactiveBgColor = true;
    CustomInactiveBgColor = QColor(241, 241, 241);
    SetDefaultRowHeight(int(Preferences::GridFontSize * 2.4));
    CustomTextSize = Preferences::GridFontSize;
    viewport()->update();
}

void ContentsList::SetRelativeColumnWidths(const QString &widths)
{
    m_relativeWidths = widths;
    SetColumnWidths(widths);
}

void ContentsList::resizeEvent(QResizeEvent *event)
{
    ThemedListBox::resizeEvent(event);
    FitBalanceColumn();
}

QFont ContentsList::balanceFont() const
{
    // As CellTextPaint draws a balance: a little smaller than the names, and
    // bold at its widest.
    QFont small = font();
    const int size = HasCustomTextSize && CustomTextSize > 0 ? CustomTextSize : QFontInfo(font()).pixelSize();
    small.setPixelSize(std::max(1, size - 2));
    small.setBold(true);
    return small;
}

void ContentsList::FitBalanceColumn()
{
    if (ColumnCount() != 2)
        return;
    const QFont small = balanceFont();
    if (m_balanceWidth < 0 || small != m_balanceFont) {
        // Measured through the list's widths of texts: a refresh that moved
        // one balance shapes that one text only.
        int widest = 0;
        for (int row = 0; row < RowCount(); ++row)
            widest = std::max(widest, TextWidth(small, Cell(row, 1)));
        m_balanceWidth = widest;
        m_balanceFont = small;
    }
    // The shares come first: a smaller text gives the names back the room a
    // larger one took, as the figures at the new size allow. The widths are
    // set once, to what they end at: each change draws the whole list again.
    // The figure ends a margin from the edge.
    const int needed = m_balanceWidth + 2 * kTextMargin;
    if (!m_relativeWidths.isEmpty()) {
        const int share = ShareWidth(m_relativeWidths, 1);
        if (m_balanceWidth == 0 || share < 0 || share >= needed) {
            SetColumnWidths(m_relativeWidths);
            return;
        }
    } else if (m_balanceWidth == 0 || columnWidth(1) >= needed) {
        return;
    }
    const int total = viewport()->width();
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    setColumnWidth(1, std::min(needed, total));
    setColumnWidth(0, std::max(0, total - columnWidth(1)));
}

int ContentsList::AddContentsRow(const QString &caption, const QVariant &tag, const QString &picture, bool folder)
{
    const int row = folder ? AddFolder({caption}) : AddRow({caption});
    SetRowTag(row, tag);
    SetCellTag(row, 0, picture);
    return row;
}

int ContentsList::AddChildRow(int folderRow, const QString &caption, const QVariant &tag, const QString &picture)
{
    const int indent = RowIndent(folderRow);
    int at = folderRow + 1;
    while (at < RowCount() && RowIndent(at) > indent)
        ++at;
    InsertRow(at, {caption}, indent + 1, false);
    SetRowTag(at, tag);
    SetCellTag(at, 0, picture);
    return at;
}

void ContentsList::SpanWholeWidth(int row)
{
    if (ColumnCount() > 1)
        setSpan(row, 0, 1, ColumnCount());
}

void ContentsList::SetCellUnderlined(int row, int column, bool underlined)
{
    SetCellTag(row, column, underlined ? QVariant(true) : QVariant());
}

bool ContentsList::CellUnderlined(int row, int column) const
{
    return CellTag(row, column).toBool();
}

QString ContentsList::RowPicture(int row) const
{
    return CellTag(row, 0).toString();
}

int ContentsList::RowAt(int x, int y) const
{
    const QModelIndex index = indexAt(QPoint(x, y));
    return index.isValid() ? index.row() : -1;
}

bool ContentsList::HandleMouseDown(int x, int y)
{
    const int row = RowAt(x, y);
    if (row < 0)
        return false;
    const QString tag = ContentsListRowTag::Text(RowTag(row));
    const bool folder = tag.contains(QStringLiteral("folder"));
    if (tag.isEmpty() || (folder && Cell(row, 0) != QStringLiteral("Reports"))) {
        if (folder)
            SetExpanded(row, !Expanded(row));
        return true;
    }
    return false;
}

QPixmap ContentsList::Picture(const QString &name)
{
    static QHash<QString, QPixmap> loaded;
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd())
        return *found;
    initSidebarPictures();
    QPixmap picture(QStringLiteral(":/pictures/") + name);
    // A picture that did not load is tried again next time.
    if (!picture.isNull())
        loaded.insert(name, picture);
    return picture;
}

bool ContentsList::CellTextPaint(CellPaint &cell)
{
    if (cell.column == 0) {
        const QPixmap picture = Picture(RowPicture(cell.row));
        if (!picture.isNull()) {
            const int top = (cell.height - kPictureSize) / 2;
            cell.g->drawPixmap(QRect(cell.x, top, kPictureSize, kPictureSize), picture);
        }
        cell.x += kPictureSize + kPictureGap;
    } else if (cell.column == 1) {
        const QString text = Cell(cell.row, 1);
        cell.textColor = colour(text.contains(QLatin1Char('-')) ? Preferences::WithdrawalColor : Preferences::DepositColor);
        const int size = cell.textSize > 0 ? cell.textSize : QFontInfo(font()).pixelSize();
        cell.textSize = std::max(1, size - 2);
        // The list placed right-aligned text for its own size; the smaller
        // balance text must end at the same margin.
        QFont small = font();
        small.setPixelSize(cell.textSize);
        small.setBold(cell.bold);
        cell.x = std::max(0, cell.width - kTextMargin - TextWidth(small, text));
        if (CellUnderlined(cell.row, 1) && !text.isEmpty()) {
            // The list has no underlined style of its own, so this text is drawn here.
            if (cell.selected) {
                cell.textColor = QColor(255, 255, 255);
                small.setBold(SelectionBold || cell.bold);
                cell.x = std::max(0, cell.width - kTextMargin - TextWidth(small, text));
            }
            small.setUnderline(true);
            cell.g->setFont(small);
            cell.g->setPen(cell.textColor);
            const QFontMetrics metrics(small);
            const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, cell.width - cell.x - kTextMargin / 2));
            cell.elided = shown != text;
            cell.g->drawText(cell.x, cell.y, shown);
            return true;
        }
    }
    return ThemedListBox::CellTextPaint(cell);
}

void ContentsList::mousePressEvent(QMouseEvent *event)
{
    // The sidebar has no contextual menu; a right or middle click must not
    // select a row (a folder would otherwise show a page of its own).
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPoint at = event->position().toPoint();
    if (HandleMouseDown(at.x(), at.y())) {
        event->accept();
        return;
    }
    ThemedListBox::mousePressEvent(event);
}

QColor ContentsList::StripColor() const
{
    return IsActive() ? CustomBgColor : CustomInactiveBgColor;
}
