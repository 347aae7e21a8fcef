/*
 * Draws the texts of one check on a print job and then writes the check's number into its
 * transaction. PrintCheck has the layout turn each position into a device point and builds figure
 * and words from the same amount and decimals. The number comes last, so a transaction is numbered
 * only after the drawing calls for its check.
 */
#include "checks/CheckDrawing.h"

#include "core/App.h"
#include "core/Money.h"
#include "checks/AmountInWords.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace {

// Room enough for any line: texts are neither wrapped nor clipped.
constexpr int kUnbounded = 1 << 20;

void drawAt(QPainter &painter, const QPoint &at, const QString &text)
{
    if (text.isEmpty())
        return;
    // The huge rectangle only fixes the top left corner. Line breaks in the text still count, so
    // an address prints as several lines.
    painter.drawText(QRect(at, QSize(kUnbounded, kUnbounded)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     text);
}

void storeNumber(int transactionId, int checkNumber)
{
    AppDatabase *db = App::MainDatabase.get();
    if (!db)
        return;
    try {
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, Number FROM Transactions WHERE ID = ?"),
                                                {transactionId});
        // A transaction that no longer exists is passed over without an error.
        if (rs->eof())
            return;
        DataHelpers::EditFailsafe(*rs, *db);
        rs->setField(QStringLiteral("Number"), QString::number(checkNumber));
        DataHelpers::UpdateFailsafe(*rs, *db, true);
    } catch (const DatabaseException &) {
        // Shown already; the check stays drawn and the run goes on.
    }
}

} // namespace

namespace Checks {

QString AmountFigureText(double amount, int decimals)
{
    return QStringLiteral("**") + UIHelpers::FormatAmount(Money::fromDouble(amount), false, decimals);
}

QString AmountWordsText(double amount, int decimals)
{
    // For 1245.23 with two decimals this gives "One Thousand Two Hundred Forty Five and
    // 23/100******".
    return GenerateText(amount, decimals) + QStringLiteral("******");
}

bool PrintCheck(QPainter &painter, QPagedPaintDevice &surface, bool newSheet, const CheckText &check,
                const CheckLayout &layout, int position, int factor)
{
    // The page must change before the first text is drawn, or the check would land on the sheet
    // before.
    if (newSheet)
        surface.newPage();
    const auto at = [&](int left, int top) { return layout.Place(left, top, position, factor); };
    drawAt(painter, at(layout.PayeeLeft, layout.PayeeTop), check.payeeName);
    drawAt(painter, at(layout.DateLeft, layout.DateTop), check.dateText);
    drawAt(painter, at(layout.MemoLeft, layout.MemoTop), check.memo);
    drawAt(painter, at(layout.AmountLeft, layout.AmountTop), AmountFigureText(check.amount, check.decimals));
    drawAt(painter, at(layout.AmountTextLeft, layout.AmountTextTop), AmountWordsText(check.amount, check.decimals));
    drawAt(painter, at(layout.PayeeAddressLeft, layout.PayeeAddressTop), check.payeeAddress);
    if (check.transactionId != -1)
        storeNumber(check.transactionId, check.checkNumber);
    return true;
}

} // namespace Checks
