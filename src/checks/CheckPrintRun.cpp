/*
 * Runs a print job for checks from the choice of printer to the window that verifies the result.
 * For each id, Print reads the texts from the data file, takes a spot from SheetPlacer and hands
 * both to PrintCheck, which also stores the number. The ids drawn are collected and passed to the
 * verify window. Test runs share the printer setup, but draw samples on one sheet and end before
 * that window.
 */
#include "checks/CheckPrintRun.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "checks/CheckDrawing.h"
#include "checks/VerifyChecksWindow.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/EventYield.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <optional>

namespace {

// Enough for check stock; finer resolutions only make bigger jobs.
constexpr int kMaxResolution = 300;

// A check's texts as the data file holds them now; nothing when the id names
// no transaction.
std::optional<Checks::CheckText> readCheck(AppDatabase &db, int id, bool printAddress)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, AccountID, PayeeID, TransactionDate, Memo, Withdrawal FROM Transactions "
                       "WHERE ID = ?"),
        {id});
    if (rs->eof())
        return std::nullopt;
    Checks::CheckText check;
    const int payeeId = rs->field(QStringLiteral("PayeeID")).integerValue();
    if (printAddress) {
        RecordSetPtr payee = db.SqlSelectFailsafe(QStringLiteral("SELECT Address FROM Payees WHERE ID = ?"), {payeeId});
        // Without a payee record the address stays empty, and an empty text draws nothing.
        if (!payee->eof()) {
            QString address = payee->field(QStringLiteral("Address")).stringValue();
            // The pair "\r\n" must be replaced first; otherwise its "\r" would become a second
            // line break and leave a blank line in the address.
            address.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            check.payeeAddress = address;
        }
    }
    check.payeeName = db.GetPayeeName(payeeId);
    check.dateText = UIHelpers::SafeShortDate(rs->field(QStringLiteral("TransactionDate")).dateValue());
    check.memo = rs->field(QStringLiteral("Memo")).stringValue();
    check.amount = rs->field(QStringLiteral("Withdrawal")).doubleValue();
    // The figure and the words show the account's own currency.
    check.decimals = db.GetAccountDecimalPlaces(rs->field(QStringLiteral("AccountID")).integerValue());
    check.transactionId = rs->field(QStringLiteral("ID")).integerValue();
    return check;
}

Checks::CheckText sampleCheck(bool printAddress)
{
    Checks::CheckText check;
    check.payeeName = QStringLiteral("Payee Goes Here");
    check.dateText = UIHelpers::SafeShortDate(Clock::today());
    check.memo = QStringLiteral("Memo Goes Here");
    check.amount = 1245.23;
    check.checkNumber = 1;
    // This id keeps PrintCheck from writing a number to the data file.
    check.transactionId = -1;
    if (printAddress)
        check.payeeAddress = QStringLiteral("Payee Address\nGoes Here");
    return check;
}

} // namespace

namespace Checks {

// A count of 0 or less is taken as one check a sheet, so Next always has a valid position to give.
SheetPlacer::SheetPlacer(int perSheet)
    : m_perSheet(std::max(perSheet, 1))
{
}

SheetPlacer::Spot SheetPlacer::Next()
{
    ++m_position;
    // With three checks a sheet, position 3 is followed by position 1 on a new sheet, then by 2
    // and 3 on that same sheet.
    if (m_position > m_perSheet) {
        m_position = 1;
        return Spot{1, true};
    }
    return Spot{m_position, false};
}

PrintResult Print(const PrintRequest &request, QWidget *window)
{
    PrintResult result;
    AppDatabase *db = App::MainDatabase.get();
    // Samples need no data file, so only a real run ends here without one.
    if (!request.test && !db)
        return result;

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setResolution(std::min(printer.resolution(), kMaxResolution));
    if (!Interaction::current().choosePrinter(&printer, nullptr))
        return result;
    // The limit is applied again because the user may have picked another printer or a finer
    // resolution in the dialog.
    if (printer.resolution() > kMaxResolution)
        printer.setResolution(kMaxResolution);
    // Worked out only after the resolution is final, since positions and font size both depend on
    // it. At 300 dpi it is 4, so a font size of 10 becomes 40 pixels.
    const int factor = ResolutionFactor(printer.resolution());
    QList<int> drawn;
    bool canceled = false;

    {
        // The painter lives in this inner block because its destructor ends the print job, which
        // must happen before the message and the verify window below.
        QPainter painter;
        if (!painter.begin(&printer)) {
            Interaction::current().message(nullptr, QStringLiteral("The checks could not be printed."),
                                           QStringLiteral("The printer could not start the print job."));
            return result;
        }
        // Set only once the job has started; the returns above, for a dialog turned down or a
        // printer that fails, leave it untouched.
        result.confirmed = true;
        QFont font(QStringLiteral("Verdana"));
        // Sizes are printer dots, like the positions, so text and layout scale together.
        font.setPixelSize(std::max(Preferences::CheckFontSize * factor, 1));
        painter.setFont(font);

        EventYield yield;
        SheetPlacer placer(request.checksOnFirstPage);
        if (request.test) {
            const CheckText sample = sampleCheck(request.printAddress);
            // The samples fill the positions of a single sheet, so none asks for a new one. The
            // lower limit of 1 matches SheetPlacer and gives at least one sample.
            for (int position = 1; position <= std::max(request.checksOnFirstPage, 1); ++position) {
                PrintCheck(painter, printer, false, sample, request.layout, position, factor);
                yield();
            }
        } else {
            // Long runs can be stopped; what is drawn stays drawn and numbered.
            // The program's own progress window, so that its Cancel is heard
            // while the run goes on and the keyboard comes back after it.
            ProgressWindow progress(QStringLiteral("Printing checks..."), window);
            progress.SetTotal(static_cast<int>(request.ids.size()));
            int number = request.firstNumber;
            int done = 0;
            for (const int id : request.ids) {
                // Cancel is looked at between checks only, so a check that has been begun is still
                // drawn and numbered.
                if (progress.CancelRequested())
                    break;
                // Counts the ids visited, including those skipped below, so the bar moves on for
                // missing transactions too.
                progress.SetValue(done++);
                std::optional<CheckText> check = readCheck(*db, id, request.printAddress);
                // Skipping before the spot is taken and the number raised leaves no gap: if the
                // second of three ids is missing and numbering starts at 101, the others get 101
                // and 102, one right after the other.
                if (!check)
                    continue;
                check->checkNumber = number;
                const SheetPlacer::Spot spot = placer.Next();
                PrintCheck(painter, printer, spot.newSheet, *check, request.layout, spot.position, factor);
                drawn << id;
                ++number;
            }
            // A Cancel that arrives when all checks are already drawn is not reported, as nothing
            // was left out.
            canceled = progress.WasCancelled() && drawn.size() < request.ids.size();
        }
    }
    if (request.test)
        return result;
    result.checksDrawn = static_cast<int>(drawn.size());
    if (canceled) {
        Interaction::current().message(window, QStringLiteral("Printing was cancelled."),
                                       QStringLiteral("%1 of %2 checks were printed and numbered; the others are still "
                                                      "waiting to be printed.")
                                           .arg(drawn.size())
                                           .arg(request.ids.size()));
    }
    // Only the checks drawn were numbered, so only they need verifying.
    VerifyChecksWindow verify;
    verify.Populate(drawn);
    // The window is a local object and is destroyed when Print returns, so nothing may keep a
    // pointer to it.
    UIHelpers::OpenWindow(&verify, true, false, window);
    return result;
}

} // namespace Checks
