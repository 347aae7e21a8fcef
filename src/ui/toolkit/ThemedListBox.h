#pragma once

#include "ui/toolkit/KeptPictures.h"
#include "ui/toolkit/LaidTexts.h"
#include "ui/toolkit/ListBoxModel.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSize>
#include <QTableView>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QStyleOptionButton;
class ThemedItemDelegate;

// What a paint handler gets for one cell. The painter is moved to the cell's
// top left corner and clipped to it. The text settings are what the list will
// draw the text with; a text handler may change them.
struct CellPaint
{
    QPainter *g = nullptr;
    int row = 0;
    int column = 0;
    int width = 0;
    int height = 0;
    int x = 0; // where the text starts
    int y = 0; // the text's baseline
    bool selected = false;
    QColor textColor;
    bool bold = false;
    bool italic = false;
    int textSize = 0; // points; 0 keeps the list's font size
    // Set by whoever draws the text when it did not fit and was drawn with "…".
    bool elided = false;
};

// The list box of every list in the program. Rows come from a ListBoxModel and
// only visible rows are painted, so lists of many thousand rows fill and
// scroll at once. On top of the table it draws its own selection (a gradient
// of three fixed colours or the flat theme colour, each with an active and an
// inactive look), alternating row colours, grid lines, text colour and size.
// Sorting by a heading compares the values behind the cells through
// CompareRows, falling back to the cell texts.
class ThemedListBox : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemedListBox)

public:
    explicit ThemedListBox(QWidget *parent = nullptr);
    ~ThemedListBox() override;

    // Appearance, switched on per list.
    bool IgnoreLostFocus = false;
    bool HierarchicalFullRowHighlight = false;
    QColor CustomBgColor{0, 0, 0};
    QColor CustomBgColor2{0, 0, 0};
    bool HasCustomBgColor = false;
    bool HasCustomTextColor = false;
    QColor CustomTextColor{0, 0, 0};
    bool HasCustomInactiveBgColor = false;
    QColor CustomInactiveBgColor{0, 0, 0};
    bool HasCustomVerticalGridLines = false;
    QColor CustomGridLineColor{0, 0, 0};
    bool HasCustomTextSize = false;
    int CustomTextSize = 0;
    bool HasCustomHorizontalGridLines = false;
    bool SelectionBold = false;
    bool UseGreyShade = false;
    bool ShadeSelection = false;
    // Folders with disclosure triangles and indented children.
    bool Hierarchical = false;

    // The look of the program's data lists from the user's preferences: the two
    // row colours, text colour and size, rows twice the text size high, and the
    // grid line colour for lists that switch grid lines on.
    void ApplyPreferenceLook();

    bool IsActive() const { return m_isActive; }
    // Drives the active look of a list with IgnoreLostFocus; does nothing otherwise.
    void SetIsActive(bool active);
    int HoverRow() const { return -1; }

    // Columns and headings.
    ListBoxModel *Model() const { return m_model; }
    void SetColumnCount(int count);
    int ColumnCount() const { return m_model->columnCount(); }
    void SetHeading(int column, const QString &text);
    void SetHasHeading(bool shown);
    bool HasHeading() const;
    // Widths separated by commas: pixels, "n%" of the list's width, or "*" for
    // a column that takes the room left.
    void SetColumnWidths(const QString &widths);
    // The width SetColumnWidths gives a column set as a share ("35%") of the
    // list's width now; -1 for a column not given as a share.
    int ShareWidth(const QString &widths, int column) const;
    // Widens each of these columns, now and whenever its width or the list's
    // text size is set again, to fit its caption and sample (the widest text
    // the column can show, e.g. "-9,999,999.99"), plain or bold, in the
    // list's font: a larger text size never cuts a figure. Never narrows.
    void FitColumnsToText(const QList<int> &columns, const QString &sample);
    // The width a column needs to show text whole in the list's cells.
    int TextFitWidth(const QString &text) const;
    void SetColumnAlignment(int column, Qt::Alignment alignment);
    void SetDefaultRowHeight(int height);
    int DefaultRowHeight() const;

    // Rows. Fill large lists between BeginUpdate and EndUpdate.
    void BeginUpdate() { m_model->BeginUpdate(); }
    void EndUpdate() { m_model->EndUpdate(); }
    int AddRow(const QStringList &texts);
    int AddFolder(const QStringList &texts);
    void InsertRow(int at, const QStringList &texts, int indent = 0, bool folder = false);
    void RemoveRow(int row);
    void DeleteAllRows();
    int RowCount() const { return m_model->rowCount(); }
    // Hides the rows for which hide answers true and shows the others, in one
    // step over the model (see ListBoxModel::FilterRows). Rows keep their
    // places in the list's order; the selection and the current row stay on
    // the rows that remain shown.
    void FilterRows(const std::function<bool(const ListRow &row)> &hide,
                    const std::function<bool(int record)> &hideRecord = {});
    int HiddenRowCount() const { return m_model->HiddenRowCount(); }
    // Puts the rows numbered in rows (full indexes) in the order a sort by
    // column would give them, without moving them, and answers true; false
    // where the list has no faster way to that order than its comparator.
    bool OrderRowsAsSorted(int column, Qt::SortOrder order, QVector<int> &rows)
    {
        return SortRowsByKeys(column, order, rows);
    }
    int LastIndex() const { return m_lastIndex; }

    QString Cell(int row, int column) const { return m_model->Cell(row, column).text; }
    void SetCell(int row, int column, const QString &text);
    QVariant CellTag(int row, int column) const { return m_model->Cell(row, column).tag; }
    void SetCellTag(int row, int column, const QVariant &tag);
    QVariant RowTag(int row) const;
    void SetRowTag(int row, const QVariant &tag);
    // A check box in the cell (Qt::Unchecked or Qt::Checked); -1 removes it.
    void SetCellCheck(int row, int column, int state);
    // Where a check box cell of that size draws its box.
    QRect CheckBoxRect(int width, int height) const;
    int CellCheck(int row, int column) const { return m_model->Cell(row, column).check; }
    void SetCellStyle(int row, int column, bool bold, bool italic);
    int RowIndent(int row) const;
    bool Expanded(int row) const;
    void SetExpanded(int row, bool expanded);

    // Selection and scrolling.
    int ListIndex() const;
    void SetListIndex(int row);
    bool Selected(int row) const;
    void SetSelected(int row, bool selected);
    // Replaces the selection by these rows in one step (the current row stays
    // put), however many there are.
    void SetSelectedRows(const QList<int> &rows);
    // Ascending. Read from the selection's ranges: a register with thousands
    // of scattered selected rows answers in one pass.
    QList<int> SelectedRows() const;
    int ScrollPosition() const;
    QRect visualRect(const QModelIndex &index) const override;
    void doItemsLayout() override;
    // While one stands, rows that come above the top row of the view, or go
    // from wholly above it, leave the view on the rows it shows (the scroll
    // bar moves by them), as a refresh that puts its view back wants: what
    // shows is neither moved nor drawn again.
    class ViewKeptOnItsRows
    {
    public:
        explicit ViewKeptOnItsRows(ThemedListBox &list)
            : m_list(list)
            , m_was(list.m_keepViewOnRows)
        {
            list.m_keepViewOnRows = true;
        }
        ~ViewKeptOnItsRows() { m_list.m_keepViewOnRows = m_was; }
        ViewKeptOnItsRows(const ViewKeptOnItsRows &) = delete;
        ViewKeptOnItsRows &operator=(const ViewKeptOnItsRows &) = delete;

    private:
        ThemedListBox &m_list;
        bool m_was;
    };
    // The rows first to last (as shown) drawn again, after their cells were
    // written without a signal each.
    void UpdateRows(int first, int last);
    void SetScrollPosition(int row);
    void SortByColumn(int column, Qt::SortOrder order);
    int SortedColumn() const { return m_sortColumn; }
    Qt::SortOrder ColumnSortDirection() const { return m_sortOrder; }

    // Measurements for laying editors over rows and for printing.
    virtual int VerticalScrollbarWidth() const;
    virtual int HorizontalScrollbarHeight() const;
    virtual int RowsOnScreen() const;
    virtual int HeaderHeight() const;
    virtual int SmartColumnWidth(int column) const;

    // Handlers of the owner. A paint handler returns true when it drew the
    // background or the text itself; a header handler returns true to refuse
    // the sort; a wheel handler's answer is handed back as the list's.
    using PaintHandler = std::function<bool(CellPaint &cell)>;
    void SetCellBackgroundPaintHandler(PaintHandler handler) { m_backgroundHandler = std::move(handler); }
    void SetCellTextPaintHandler(PaintHandler handler) { m_textHandler = std::move(handler); }
    void SetHeaderPressedHandler(std::function<bool(int column)> handler) { m_headerHandler = std::move(handler); }
    void SetMouseWheelHandler(std::function<bool(int x, int y, int dx, int dy)> handler) { m_wheelHandler = std::move(handler); }

    // Paints one cell as the view asks for it (called by the list's delegate).
    void PaintCell(QPainter *painter, const QRect &rect, int row, int column, bool selected);
    // The cell's whole text when the list shows it cut (elided with "…", or
    // by the list's edge), which the list then shows as the cell's tool tip;
    // empty when the text shows whole.
    QString CellToolTip(int row, int column);
    // The selection gradient over x .. x + width of a cell of the given height.
    void DrawGradientHighlight(QPainter *g, int x, int width, int height) const;

Q_SIGNALS:
    void Open();
    void Change();
    void DoubleClick();
    void CellAction(int row, int column);
    void ExpandRow(int row);
    void CollapseRow(int row);
    void GotFocus();
    void LostFocus();
    void MouseMove(int x, int y);
    void MouseExit();
    void Scrolled();
    void HeaderResized(int column);
    void Activated();
    void Deactivated();

protected:
    // The width of a text in a font, measured once: the rows a repaint
    // draws mostly show texts it drew before.
    int TextWidth(const QFont &font, const QString &text) const;
    // The owner's paint handlers, raised at their place in the cell painting.
    virtual bool CellBackgroundPaint(CellPaint &cell);
    virtual bool CellTextPaint(CellPaint &cell);
    // Ascending order of two rows in a column: true with result -1, 0 or 1 when
    // decided, false to compare the cell texts.
    virtual bool CompareRows(int row1, int row2, int column, int &result);
    // The same order in one step: rows (numbers of the model's rows) put into
    // their stable sorted order, answering true; false leaves the sort to
    // CompareRows. For a subclass that compares keys made once per row.
    virtual bool SortRowsByKeys(int column, Qt::SortOrder order, QVector<int> &rows);
    // Around every sort, for a subclass that reads settings once per sort.
    virtual void SortStarting() {}
    virtual void SortFinished() {}

    QColor GetHighlightColor2() const;
    QColor GetHighlightTextColor2() const;

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CheckScroll();
    // The height of every row where all rows have the one height, none is
    // hidden or moved and the list scrolls row by row (as every list here
    // does), or 0. A row's place is then its number times the height: the
    // table's header finds it by adding up every row above it, and after rows
    // came or went it adds them all up again, a pass over every row of a long
    // list for each change.
    int evenRowHeight() const;
    // Where the row's top stands in the viewport, and the row at a height in
    // it (-1 below the last): by the even height where there is one.
    int rowTopInView(int row) const;
    int rowTopInView(int row, int evenHeight) const;
    int rowAtHeight(int y) const;
    // count rows that came (direction 1) or went (-1) at first, where the
    // list shows them: what stays in view is moved with them rather than
    // drawn again, where the rows have one height. Rows at or above the top
    // leave every row in view its colour (the colours of the rows above
    // change, out of sight); from a row in view down, the rows are drawn again.
    void rowsMovedAt(int first, int count, int direction);
    // A sort or a new set of rows: drawn again whole, its first row in the
    // first colour.
    void drawAllAgain();
    // The scroll bar moved by rows that came (positive) or went above the
    // view, and the rows' place with it; false where the list's layout must
    // see to the scroll bar first.
    bool keepViewOnItsRows(int rows, int height);
    // The table's scroll by dx and dy, the rows' part by the even height.
    void scrollTableBy(int dx, int dy);
    // The rows' header put where the table puts it for the scroll bar's
    // value: at that row's top, or at the end of the list where the last row
    // shows whole at the bottom.
    void placeRowsAt(int height);
    // What the table's layout of its headers and scroll bars is made from,
    // but for the number of rows, as it stood after the last layout.
    struct LaidOut
    {
        QRect viewport;
        QSize room;
        QSize columnsHint;
        int columnsLength = 0;
        int columnCount = 0;
        bool columnsHidden = false;
        int rowHeight = 0;
        bool rightToLeft = false;
        bool operator==(const LaidOut &) const = default;
    };
    LaidOut laidOutNow() const;
    // The rows that show whole at the end of the list, where only rows came
    // or went since the last layout and they do not all fit; else 0.
    int rowsThatFit(int height) const;
    std::optional<LaidOut> m_laidOut;
    bool m_layingOut = false;
    // After rows came or went alone, the vertical scroll bar and the rows'
    // header set as the table's layout sets them; false where that layout
    // must run (anything else changed, or the rows fit in the viewport).
    // With movePicture, what shows is moved as far as the rows' place moved.
    bool layOutRowsAlone(bool movePicture);
    int TextIndent(int row, int column) const;
    QFont CellFont(const CellPaint &cell) const;
    // By font, then text. The fonts are few (plain, bold, a size of their
    // own) and told apart by comparing them: a font's key is a string made
    // anew at every call.
    struct FontTexts
    {
        QFont font;
        // Where the text's baseline sits: the ascent less the descent.
        int baselineLift = 0;
        QHash<QString, int> widths;
        // A text cut to a width, by the width and the text.
        QHash<std::pair<int, QString>, QString> elided;
        LaidTexts laid;
    };
    mutable std::vector<FontTexts> m_textWidths;
    // The fonts cells were drawn in, by size and style, each made once from
    // the list's font: a cell asks for its font twice.
    struct CellFontKept
    {
        QFont base;
        int size;
        bool bold;
        bool italic;
        QFont font;
    };
    mutable std::vector<CellFontKept> m_cellFonts;
    // The check boxes drawn so far, by their look.
    struct CheckBoxLook
    {
        QSize size;
        int state = 0;
        qint64 palette = 0;
        const void *style = nullptr;
        qreal pixelRatio = 1;
        bool operator==(const CheckBoxLook &) const = default;
    };
    KeptPictures<CheckBoxLook, 8> m_checkBoxes;
    void drawCheckBox(QPainter &painter, const QStyleOptionButton &box);
    FontTexts &textsIn(const QFont &font) const;
    QString elidedText(const QFont &font, const QString &text, int room) const;
    // Draws the cell; true when its text did not fit and was drawn elided.
    bool drawCell(QPainter *painter, const QRect &rect, int row, int column, bool selected);
    static QFont cellFontFrom(const QFont &base, const CellPaint &cell);
    // Paints the cells of region without the table's own loop where nothing
    // of the table but the cells shows; false where the table must paint.
    bool paintCellsItself(const QRegion &region);

    ListBoxModel *m_model;
    ThemedItemDelegate *m_delegate;
    bool m_isActive = false;
    bool m_opened = false;
    int m_oldScrollPosition = 0;
    // Rows came, went or moved since the viewport was last drawn.
    bool m_rowsMoved = false;
    // Rows came or went since the last layout, each moved on screen as it
    // did: the layout then leaves the rows that did not change as drawn.
    bool m_rowsShifted = false;
    // Which of the two row colours the first row takes: rows that came or
    // went above the view leave the rows in view theirs.
    int m_colourShift = 0;
    bool m_keepViewOnRows = false;
    // The scroll bar set to follow rows that came or went above the view:
    // what shows stays as it is.
    bool m_followingRows = false;
    std::array<int, 65> m_columnWidths{};
    // The last width list given, kept while it holds shares ("40%") of the
    // list's width, which follow the list as it grows or shrinks.
    QString m_shareWidths;
    // Columns kept wide enough for their caption and sample text.
    QHash<int, QString> m_fitSamples;
    void applyTextFits();
    int m_scrollbarSize = 0;
    int m_lastIndex = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    PaintHandler m_backgroundHandler;
    PaintHandler m_textHandler;
    std::function<bool(int)> m_headerHandler;
    std::function<bool(int, int, int, int)> m_wheelHandler;
};
