// Reads OFX/QFX files the way the program's file import does (bank, then card,
// then investment statement) and prints what each holds or why it is refused:
// a quick check of the kit against statements from real banks.
//   ofx_probe FILE_OR_FOLDER...

#include "platform/ofxkit/OfxComponents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// Shared by the functions below. The stream is buffered, and what remains is written when it is
// destroyed at exit.
QTextStream out(stdout);

// A template because bank and card statements offer the same Tx methods. Investment transactions
// have other fields and are printed in probe().
template <typename Statement>
void printTransactions(Statement &statement, const QString &account)
{
    out << "  account " << account << ", " << statement.TxCount() << " transactions\n";
    for (int i = 0; i < statement.TxCount(); ++i)
        out << "    " << statement.TxFITID(i) << " | " << statement.TxDatePosted(i) << " | " << statement.TxAmount(i)
            << " | " << statement.TxTypeDescription(i) << " | " << statement.TxPayeeName(i) << " | "
            << statement.TxMemo(i) << "\n";
}

// Tries the three readings in turn and stops at the first that succeeds with at least one
// transaction. A file that parses but holds none therefore reaches the refusal report.
void probe(const QString &path)
{
    out << QFileInfo(path).fileName() << "\n";
    OfxKit::BankStatement bank;
    OfxKit::CCStatement card;
    OfxKit::InvStatement investment;
    // Zero means the file was read. The count is looked at only after a successful read.
    if (bank.ReadOFXDataFile(path) == 0 && bank.TxCount() > 0) {
        out << "  bank statement\n";
        printTransactions(bank, bank.AccountId());
        return;
    }
    if (card.ReadOFXDataFile(path) == 0 && card.TxCount() > 0) {
        out << "  credit-card statement\n";
        printTransactions(card, card.CardNumber());
        return;
    }
    if (investment.ReadOFXDataFile(path) == 0 && investment.TxCount() > 0) {
        out << "  investment statement, account " << investment.AccountId() << ", " << investment.TxCount()
            << " transactions, " << investment.SecCount() << " securities\n";
        for (int i = 0; i < investment.TxCount(); ++i)
            out << "    " << investment.TxFITID(i) << " | type " << investment.TxType(i) << " | "
                << investment.TxDate(i) << " | total " << investment.TxTotal(i) << " | units "
                << investment.TxUnits(i) << " @ " << investment.TxUnitPrice(i) << " | sec "
                << investment.TxSecurityId(i) << " | " << investment.TxSubAccountSec(i) << "\n";
        for (int i = 0; i < investment.SecCount(); ++i)
            out << "    security " << investment.SecSecurityId(i) << " = " << investment.SecTicker(i) << "\n";
        return;
    }
    // Gives the reader's own error with its code or, if it reported none, the transaction count,
    // as in "no transactions (0)".
    auto line = [](const OfxKit::OfxComponent &c, int count) {
        return c.GetLastError().isEmpty() ? QStringLiteral("no transactions (%1)").arg(count)
                                          : QStringLiteral("%1 (%2)").arg(c.GetLastError()).arg(c.GetLastErrorCode());
    };
    out << "  REFUSED\n    bank: " << line(bank, bank.TxCount()) << "\n    card: " << line(card, card.TxCount())
        << "\n    investment: " << line(investment, investment.TxCount()) << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    // A help switch anywhere wins over file names. Help asked for exits with 0, a call without
    // arguments with 2.
    const bool help = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
    if (arguments.isEmpty() || help) {
        out << "usage: ofx_probe FILE_OR_FOLDER...\n"
               "Reads each OFX or QFX file (each file of a folder) as a bank, credit-card or investment\n"
               "statement and prints what it holds, or why every reading refused it.\n";
        out.flush();
        return help ? 0 : 2;
    }
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            // Takes only the files directly in the folder, sorted by name; subfolders are not
            // entered.
            const QDir folder(argument);
            for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
                probe(folder.filePath(name));
        } else {
            // A path that does not exist also lands here and is reported by the readers.
            probe(argument);
        }
    }
    // A refused file does not change the exit code; the result is in the printed text.
    return 0;
}
