#pragma once

#include "ui/toolkit/ThemedListBox.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <functional>

// Tags of the sidebar rows. The two page rows carry their page number as an
// integer; every other row carries text that names what it is. "Reports" and
// the "Cash Accounts" folder both read "folder;2": code that must tell them
// apart looks at the caption.
namespace ContentsListRowTag {
QVariant Page(int page);
QString Folder(int number);
QString ClosedFolder();
QString Account(int accountId);
QString Report(int reportId);
// The tag as text; an integer tag reads as its digits, no tag as empty text.
QString Text(const QVariant &tag);
// The number after the first `skip` characters, 0 when no digit follows there.
int NumberAfter(const QString &tagText, int skip);
} // namespace ContentsListRowTag

// The sidebar list: a hierarchical two-column list of page rows, folders and
// the accounts and saved reports inside them, with a picture before each
// caption and the balance column coloured by its sign. What the rows are and
// what a selection does is decided by the Sidebar; this class gives the list
// its look and its click behaviour.
class ContentsList final : public ThemedListBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentsList)

public:
    explicit ContentsList(QWidget *parent = nullptr);

    // Colours, text size and row height from the preferences. Runs once, when
    // the list first shows, so a changed font size applies from the next start.
    void ApplyLook();

    // Column widths as shares of the list's width ("65%,35%"), kept when the
    // list changes size.
    void SetRelativeColumnWidths(const QString &widths);
    // Widens the balance column, at the names' expense, until its widest
    // figure shows whole at the list's text size; done again as the list
    // changes size. The figures are measured again only once the rows or the
    // font have changed.
    void FitBalanceColumn();

    // A top-level row or folder at the end of the list; returns its index.
    int AddContentsRow(const QString &caption, const QVariant &tag, const QString &picture, bool folder);
    // A plain row as the last child of the folder at folderRow; returns its index.
    int AddChildRow(int folderRow, const QString &caption, const QVariant &tag, const QString &picture);
    // A row that never shows a balance lets its caption take the whole width.
    void SpanWholeWidth(int row);
    QString RowPicture(int row) const;
    // Underlined cell text (the folder totals), on top of the cell's bold and italic.
    void SetCellUnderlined(int row, int column, bool underlined);
    bool CellUnderlined(int row, int column) const;

    // The row under a point of the viewport, -1 when there is none.
    int RowAt(int x, int y) const;
    // The sidebar's click rule. A click on an account folder, on "Closed" or on
    // a row without a tag opens or closes the folder and never selects it; the
    // answer is then true (the click is used up). Every other click is left to
    // the list, which selects the row.
    bool HandleMouseDown(int x, int y);

    // The colour of the strip above the list, so the two read as one surface:
    // the background the list shows in its active or inactive look.
    QColor StripColor() const;

    // The picture of that name from the program's resources, loaded once;
    // a null pixmap while it cannot be loaded.
    static QPixmap Picture(const QString &name);

protected:
    bool CellTextPaint(CellPaint &cell) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont balanceFont() const;

    QString m_relativeWidths;
    // The width the widest figure needs in m_balanceFont; -1 once the rows
    // have changed since it was measured.
    int m_balanceWidth = -1;
    QFont m_balanceFont;
};
