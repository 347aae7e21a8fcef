// import_probe: imports each file given into a fresh temporary data file
// through the program's own import engine, answering the assistant's
// questions from the options, and prints one line per file:
//   FILE: imported N transactions into M accounts
//   FILE: refused: <the message a user would see>
// OFX and QFX files (.ofx, .qfx, .sgml, .xml) go through the OFX import.
// A QIF file (by its ".qif" name) also lists the balance of every account it
// touched and the records the import passed over; a CSV file the rows to check.
// A refused file must leave the data file as it was: when the row count of a
// table changed, its line says "STORED PART OF A REFUSED FILE" with the counts.
// Exits 0 when every file was handled either way, 1 when a refused file
// stored something, 2 for a wrong command line.

#include "DataFileCounts.h"
#include "OfxProbe.h"
#include "ProbeOptions.h"

#include "core/Interaction.h"
#include "importexport/engines/CsvImport.h"
#include "importexport/engines/ImportQuestions.h"
#include "importexport/engines/QifImport.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Keeps what the store would have shown in its error window.
class ProbeInteraction final : public Interaction
{
public:
    QString lastError;

    void showError(const ErrorInfo &info) override { lastError = info.message; }
    void beep() override {}
    void setWaitCursor(bool) override {}
    void openUrl(const QUrl &) override {}
    void message(QWidget *, const QString &text, const QString &, const QString &) override { lastError = text; }
    // A statement in another currency than the probe's account is imported
    // anyway (the probe's accounts take the first currency) and named in the
    // line; every other question is cancelled.
    QString currencyNote;

    int ask(QWidget *, const QString &text, const QString &, const QStringList &, int, int cancelIndex,
            const QString &) override
    {
        if (text.startsWith(QLatin1String("The statement is in "))) {
            currencyNote = text;
            return 0;
        }
        return cancelIndex;
    }
    QString chooseOpenFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseSaveFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseFolder(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    void runModal(QWidget *, QWidget *) override {}
};

// The user's part: the one account of the fresh file, unless the CSV account
// chooser would not list it (investment accounts), and the date order given.
class ProbeQuestions final : public ImportQuestions
{
public:
    ProbeQuestions(int accountId, bool listed, QString dateTag)
        : m_accountId(accountId)
        , m_listed(listed)
        , m_dateTag(std::move(dateTag))
    {
    }
    bool accountRefused = false;

    std::optional<int> ChooseAccount(bool) override
    {
        if (!m_listed) {
            accountRefused = true;
            return std::nullopt;
        }
        return m_accountId;
    }
    QString AskDateFormat(const DateSample &) override { return m_dateTag; }

private:
    int m_accountId;
    bool m_listed;
    QString m_dateTag;
};

// Every account that holds a transaction after a QIF import, with its balance.
QString qifSummary(AppDatabase &db)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID FROM Accounts WHERE Type <> 10 AND (ID IN (SELECT AccountID FROM Transactions) OR "
                       "ID IN (SELECT CategoryID FROM Transactions) OR ID IN (SELECT CategoryID FROM Splits)) "
                       "ORDER BY ID"));
    QStringList balances;
    for (; !rs->eof(); rs->moveNext()) {
        const int id = rs->fieldAt(0).integerValue();
        balances << QStringLiteral("%1 = %2").arg(db.GenerateAccountName(id, false),
                                                 db.GetAccountBalance(id, false).toString());
    }
    const int stored =
        db.SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM Transactions"))->fieldAt(0).integerValue();
    const int securities =
        db.SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM Investments"))->fieldAt(0).integerValue();
    QString line = QStringLiteral("imported %1 transactions into %2 accounts").arg(stored).arg(balances.size());
    if (securities > 0)
        line += QStringLiteral(", %1 securities").arg(securities);
    if (!balances.isEmpty())
        line += QStringLiteral("; balances: ") + balances.join(QStringLiteral(", "));
    return line;
}

QString probeQif(const QString &file, const ProbeOptions &options, ProbeInteraction &interaction, AppDatabase &db,
                 int accountId)
{
    ProbeQuestions questions(accountId, true, options.dateTag);
    const QifImport::Result result = QifImport::ImportQif(file, db, questions, QifImport::Settings{});
    switch (result.outcome) {
    case QifImport::Result::Outcome::Imported: {
        QString line = qifSummary(db);
        for (const QString &note : result.notes)
            line += QStringLiteral("; note: ") + note;
        return line;
    }
    case QifImport::Result::Outcome::Cancelled:
        return QStringLiteral("refused: the import was cancelled");
    case QifImport::Result::Outcome::Refused:
        return QStringLiteral("refused: ") + result.message;
    case QifImport::Result::Outcome::DatabaseError:
        break;
    }
    return QStringLiteral("refused: ") + interaction.lastError;
}

bool isQif(const QString &file)
{
    return file.endsWith(QStringLiteral(".qif"), Qt::CaseInsensitive);
}

QString probeOne(const QString &file, const ProbeOptions &options, ProbeInteraction &interaction, bool &storedPart)
{
    interaction.lastError.clear();
    const QString mapProblem = CsvImport::CheckColumnMap(options.map);
    if (!mapProblem.isEmpty() && !isQif(file))
        return QStringLiteral("refused: ") + mapProblem;

    QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("refused: no temporary folder for the data file");
    std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(QDir(folder.path()).filePath(QStringLiteral("probe.cqd")));
    if (!db)
        return QStringLiteral("refused: ") + interaction.lastError;
    int accountId = -1;
    try {
        db->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES (?, ?, 0, 1)"),
            {QStringLiteral("Probe"), options.accountType}, true);
        accountId = static_cast<int>(db->LastRowId());
    } catch (const DatabaseException &) {
        return QStringLiteral("refused: ") + interaction.lastError;
    }
    const DataFileCounts before = CountRows(*db);

    if (isQif(file)) {
        QString line;
        try {
            line = probeQif(file, options, interaction, *db, accountId);
        } catch (const DatabaseException &) {
            line = QStringLiteral("refused: ") + interaction.lastError;
        }
        line = CheckRefusal(line, *db, before, storedPart);
        db->close();
        return line;
    }

    CsvImport::Settings settings;
    settings.bank = false;
    settings.delimiter = options.delimiter;
    settings.columnRoles = options.map.Roles();
    settings.startingRow = options.startingRow;
    settings.oneAmountColumn = options.map.OneAmountColumn();
    settings.creditByNumber = options.map.creditByNumber;
    settings.creditWord = options.map.creditWord.trimmed();

    ProbeQuestions questions(accountId, options.accountType != 6, options.dateTag);
    const CsvImport::Result result = CsvImport::ImportCsv(file, *db, questions, settings);
    QString line;
    switch (result.outcome) {
    case CsvImport::Result::Outcome::Imported: {
        const int stored =
            db->SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"), {accountId})
                ->fieldAt(0)
                .integerValue();
        line = QStringLiteral("imported %1 transactions into %2 accounts").arg(stored).arg(stored > 0 ? 1 : 0);
        for (const QString &note : result.notes)
            line += QStringLiteral("; note: ") + note;
        break;
    }
    case CsvImport::Result::Outcome::Cancelled:
        line = questions.accountRefused
                   ? QStringLiteral("refused: Please select an account. If there are no accounts, please add one.")
                   : QStringLiteral("refused: the import was cancelled");
        break;
    case CsvImport::Result::Outcome::Refused:
        line = QStringLiteral("refused: ") + result.message;
        break;
    case CsvImport::Result::Outcome::DatabaseError:
        line = QStringLiteral("refused: ") + interaction.lastError;
        break;
    }
    line = CheckRefusal(line, *db, before, storedPart);
    db->close();
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    ProbeOptions options;
    QString error;
    if (!ParseProbeOptions(arguments, options, error)) {
        std::fprintf(stderr, "import_probe: %s\n%s", qPrintable(error), kProbeUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kProbeUsage, stdout);
        return 0;
    }
    ProbeInteraction interaction;
    Interaction::install(&interaction);
    bool storedPart = false;
    for (const QString &file : options.files) {
        QString line;
        try {
            interaction.lastError.clear();
            interaction.currencyNote.clear();
            line = IsOfxFile(file) ? ProbeOfxFile(file, interaction.lastError, storedPart, options.again)
                                   : probeOne(file, options, interaction, storedPart);
            if (!interaction.currencyNote.isEmpty())
                line += QStringLiteral("; asked: ") + interaction.currencyNote;
        } catch (const std::exception &exception) {
            line = QStringLiteral("refused: ") + QString::fromUtf8(exception.what());
        }
        std::printf("%s: %s\n", qPrintable(file), qPrintable(line));
        std::fflush(stdout);
    }
    Interaction::install(nullptr);
    return storedPart ? 1 : 0;
}
