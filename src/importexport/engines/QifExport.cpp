#include "importexport/engines/QifExport.h"

#include "core/App.h"
#include "core/ErrorReport.h"
#include "core/Interaction.h"
#include "core/Money.h"
#include "core/StringUtils.h"
#include "platform/sql/FileErrors.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"
#include "store/AppDatabase.h"
#include "store/CategoryPaths.h"
#include "store/EventYield.h"
#include "store/SaveTarget.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QFile>
#include <QStringConverter>
#include <QTextStream>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace QifExport {

namespace {

constexpr int kCategoryType = 10;
constexpr int kInvestmentType = 6;
constexpr int kCleared = 1;
constexpr int kReconciled = 2;

const QString kSaveError = QStringLiteral("Error saving QIF file.");

// The export's file, which keeps the system's cause of its first failed
// write (a full disk): the stream gives up writing after it, so the cause
// is not there to be read at the end.
class CauseKeepingFile final : public QFile
{
public:
    using QFile::QFile;
    int cause() const { return m_cause; }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        errno = 0;
        const qint64 written = QFile::writeData(data, length);
        if (written != length && m_cause == 0)
            m_cause = errno ? errno : EIO;
        return written;
    }

private:
    int m_cause = 0;
};

struct Listed
{
    int id = 0;
    QString name;
};

// Sorted as the popups list them (by text, letter case aside); equal texts
// keep both records, the older one first.
void sortByName(QList<Listed> &list)
{
    std::sort(list.begin(), list.end(), [](const Listed &a, const Listed &b) {
        const int order = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.id < b.id;
    });
}

QString displayName(const sqldb::Field &name, const sqldb::Field &digits)
{
    QString text = name.stringValue();
    const QString lastFour = digits.stringValue();
    if (!lastFour.isEmpty())
        text += QLatin1Char(' ') + lastFour;
    return text;
}

// Every account (not category) of the file, closed and investment accounts
// included, with the name the file gives it: its own name, which an import
// gives the account it makes. Only where that name alone would not tell it
// from another account (letter case ignored, as readers match names) does
// its display name, with the last four digits, stand instead.
QList<Listed> listAccounts(AppDatabase &db)
{
    struct Row
    {
        int id;
        QString name;
        QString display;
    };
    QList<Row> rows;
    QHash<QString, int> uses; // upper-case name or display name to accounts
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, Name, LastFourDigits FROM Accounts WHERE Type IS NOT ?"), {kCategoryType});
    for (; !rs->eof(); rs->moveNext()) {
        Row row{rs->fieldAt(0).integerValue(), rs->fieldAt(1).stringValue(),
                displayName(rs->fieldAt(1), rs->fieldAt(2))};
        ++uses[row.name.toUpper()];
        if (row.display != row.name)
            ++uses[row.display.toUpper()];
        rows << row;
    }
    QList<Listed> list;
    for (const Row &row : std::as_const(rows))
        list.append({row.id, uses.value(row.name.toUpper()) == 1 ? row.name : row.display});
    sortByName(list);
    return list;
}

// One query for all category paths instead of one per level and record.
struct CategoryList
{
    QList<Listed> sorted;
    QHash<int, bool> expense;
    QHash<int, QString> path;
};

CategoryList listCategories(AppDatabase &db)
{
    CategoryList out;
    CategoryPaths paths;
    QList<int> ids;
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, Name, ParentCategoryID, Expense FROM Accounts WHERE Type = ?"), {kCategoryType});
    for (; !rs->eof(); rs->moveNext()) {
        const int id = rs->fieldAt(0).integerValue();
        paths.AddRow(id, rs->fieldAt(1).stringValue(), rs->fieldAt(2));
        out.expense.insert(id, rs->fieldAt(3).booleanValue());
        ids << id;
    }
    for (int id : std::as_const(ids)) {
        const QString path = paths.Path(id);
        out.path.insert(id, path);
        out.sorted.append({id, path});
    }
    sortByName(out.sorted);
    return out;
}

void line(QTextStream &out, const QString &text)
{
    out << text << '\n';
}

void field(QTextStream &out, char code, const QString &value)
{
    // A value goes out on its one line: a line break inside it (memos and payees
    // taken in from other files can hold them) would start a field of its own.
    out << code << StringUtils::OneLine(value) << '\n';
}

// QIF marks a cleared record "C*" and a reconciled one "CX"; a bare "C" would
// read as uncleared elsewhere, and readers know no "R" field.
const QString kClearedLine = QStringLiteral("C*");
const QString kReconciledLine = QStringLiteral("CX");

void statusLine(QTextStream &out, const sqldb::Field &status)
{
    const int value = status.integerValue();
    if (value == kCleared)
        line(out, kClearedLine);
    else if (value == kReconciled)
        line(out, kReconciledLine);
}

// The date form of the file: the order and separator of the user's short
// date, but in digits only and with all four digits of the year, so that a
// reader (this program's import included) takes every date, whatever the
// locale spells month names in or how it shortens the year. The C locale has
// no date order of a people ("28 Apr 2012" is a default, not a custom): there
// the file takes the order other programs expect of a QIF file, M/D/YYYY.
class DateForm
{
public:
    DateForm()
    {
        const QLocale locale;
        if (locale.language() == QLocale::C) {
            m_order = {u'M', u'd', u'y'};
            m_padded = {false, false, true};
            m_separator = QStringLiteral("/");
            return;
        }
        const QString format = locale.dateFormat(QLocale::ShortFormat);
        QString between; // the text between the first two fields
        bool quoted = false;
        for (qsizetype i = 0; i < format.size();) {
            const QChar c = format.at(i);
            if (c == u'\'') {
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && (c == u'd' || c == u'M' || c == u'y')) {
                qsizetype j = i;
                while (j < format.size() && format.at(j) == c)
                    ++j;
                const qsizetype width = j - i;
                // "ddd" and "dddd" are day names, no field of a date's numbers.
                if (!(c == u'd' && width > 2) && !m_order.contains(c)) {
                    m_order.append(c);
                    m_padded.append(c == u'y' || width >= 2);
                }
                i = j;
                continue;
            }
            if (m_order.size() == 1)
                between.append(c);
            ++i;
        }
        for (QChar c : std::as_const(between)) {
            if (!c.isLetterOrNumber() && c.category() != QChar::Other_Format && c != u'\'')
                m_separator.append(c);
        }
        if (m_order.size() != 3) {
            m_order = {u'M', u'd', u'y'};
            m_padded = {true, true, true};
        }
        if (m_separator.isEmpty())
            m_separator = QStringLiteral("/");
    }

    QString Text(const QDate &date) const
    {
        QString text;
        for (qsizetype i = 0; i < m_order.size(); ++i) {
            if (i > 0)
                text += m_separator;
            const QChar c = m_order.at(i);
            const int value = c == u'd' ? date.day() : c == u'M' ? date.month() : date.year();
            const int width = c == u'y' ? 4 : m_padded.at(i) ? 2 : 1;
            text += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
        }
        return text;
    }

private:
    QList<QChar> m_order;
    QList<bool> m_padded;
    QString m_separator;
};

// The decimal point and thousands separator of amounts: the user's, when an
// import can read them back ('.' or ',' for the point; a comma, point,
// apostrophe or blank between thousands), else '.' and none.
QString amountPoint()
{
    const QString point = App::GetDecimalPoint();
    return point == QLatin1String(".") || point == QLatin1String(",") ? point : QStringLiteral(".");
}

QString amountThousands(const QString &point)
{
    const QString thousands = App::GetThousandsSeparator();
    if (thousands.size() != 1 || thousands == point)
        return QString();
    const QChar c = thousands.at(0);
    return c == u',' || c == u'.' || c == u'\'' || c.isSpace() ? thousands : QString();
}

void accountRecord(QTextStream &out, const QString &name, int type)
{
    field(out, 'N', name);
    const QString word = AccountTypeWord(type);
    if (!word.isEmpty())
        field(out, 'T', word);
    line(out, QStringLiteral("^"));
}

// What the register section looks up by id, read once per export: category
// texts of categories and accounts, payee names, security symbols, and the
// texts of dates and amounts in the user's formats.
class Register
{
public:
    Register(AppDatabase &db, QTextStream &out, const std::function<bool()> &cancelRequested)
        : m_db(db), m_out(out), m_cancel(cancelRequested),
          m_thousands(amountThousands(amountPoint())), m_point(amountPoint())
    {
        const CategoryList categories = listCategories(db);
        m_categoryText = categories.path;
        m_accounts = listAccounts(db);
        for (const Listed &account : std::as_const(m_accounts))
            m_categoryText.insert(account.id, QLatin1Char('[') + account.name + QLatin1Char(']'));
        // Payee names as AppDatabase::GetPayeeName reads them: older importers
        // stored single-byte encodings that a UTF-8 read would spoil.
        RecordSetPtr payees = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, CAST(Name AS BLOB) FROM Payees"));
        for (; !payees->eof(); payees->moveNext()) {
            const QVariant name = payees->fieldAt(1).value();
            m_payees.insert(payees->fieldAt(0).integerValue(), name.typeId() == QMetaType::QByteArray
                                                                   ? StringUtils::TextFromUnknownBytes(name.toByteArray())
                                                                   : payees->fieldAt(1).stringValue());
        }
        // Investment records name a security by its symbol; one without a
        // symbol by its name, so a reader still finds it in the security list.
        RecordSetPtr symbols = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Symbol, Name FROM Investments"));
        for (; !symbols->eof(); symbols->moveNext()) {
            const QString symbol = symbols->fieldAt(1).stringValue();
            m_symbols.insert(symbols->fieldAt(0).integerValue(),
                             symbol.isEmpty() ? symbols->fieldAt(2).stringValue() : symbol);
        }
    }

    bool Write()
    {
        line(m_out, QStringLiteral("!Clear:AutoSwitch"));
        line(m_out, QStringLiteral("!Option:AutoSwitch"));
        for (const Listed &account : std::as_const(m_accounts)) {
            if (!WriteAccount(account))
                return false;
            m_yield();
        }
        return true;
    }

private:
    bool Cancelled() const { return m_cancel && m_cancel(); }

    bool WriteAccount(const Listed &account)
    {
        m_type = m_db.GetAccountType(account.id);
        m_decimals = m_db.GetAccountDecimalPlaces(account.id);
        line(m_out, QStringLiteral("!Account"));
        accountRecord(m_out, account.name, m_type);
        line(m_out, QStringLiteral("!Type:") + AccountTypeWord(m_type));
        OpeningBalance(account.id);
        return OwnRecords(account.id) && MirroredTransactions(account.id) && MirroredSplits(account.id);
    }

    void OpeningBalance(int accountId)
    {
        RecordSetPtr rs =
            m_db.SqlSelectFailsafe(QStringLiteral("SELECT InitialBalance FROM Accounts WHERE ID = ?"), {accountId});
        if (rs->eof())
            return;
        field(m_out, 'D', m_dateForm.Text(QDate(1969, 1, 1)));
        if (m_type == kInvestmentType)
            line(m_out, QStringLiteral("NCash"));
        line(m_out, QStringLiteral("MCoinquill Initial Account Balance"));
        line(m_out, kReconciledLine);
        field(m_out, 'T', Amount(Money::fromDouble(rs->fieldAt(0).doubleValue())));
        line(m_out, QStringLiteral("^"));
    }

    struct SplitLine
    {
        int category = 0;
        QString memo;
        Money amount;
    };

    // The account's split lines, by transaction, in one query.
    QHash<qint64, QList<SplitLine>> SplitsOf(int accountId)
    {
        QHash<qint64, QList<SplitLine>> splits;
        RecordSetPtr rs = m_db.SqlSelectFailsafe(
            QStringLiteral("SELECT s.TransactionID, s.CategoryID, s.Withdrawal, s.Deposit, s.Memo FROM Splits s "
                           "JOIN Transactions t ON t.ID = s.TransactionID WHERE t.AccountID = ? "
                           "ORDER BY s.TransactionID, s.ID"),
            {accountId});
        for (; !rs->eof(); rs->moveNext()) {
            splits[rs->fieldAt(0).int64Value()].append(
                {rs->fieldAt(1).integerValue(), rs->fieldAt(4).stringValue(), Signed(rs->fieldAt(2), rs->fieldAt(3))});
        }
        return splits;
    }

    bool OwnRecords(int accountId)
    {
        const QHash<qint64, QList<SplitLine>> splits = SplitsOf(accountId);
        RecordSetPtr rs = m_db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID, TransactionDate, Memo, InvestmentTransaction, Withdrawal, Deposit, Number, "
                           "PayeeID, CategoryID, Status, InvestmentAction, InvestmentID, InvestmentQuantity, "
                           "InvestmentPrice, InvestmentFee FROM Transactions WHERE AccountID = ? "
                           "ORDER BY TransactionDate, ID"),
            {accountId});
        for (; !rs->eof(); rs->moveNext()) {
            field(m_out, 'D', Date(rs->fieldAt(1)));
            field(m_out, 'M', rs->fieldAt(2).stringValue());
            const sqldb::Field withdrawal = rs->fieldAt(4);
            const sqldb::Field deposit = rs->fieldAt(5);
            const sqldb::Field category = rs->fieldAt(8);
            if (!rs->fieldAt(3).booleanValue()) {
                field(m_out, 'T', Amount(Signed(withdrawal, deposit)));
                field(m_out, 'N', rs->fieldAt(6).stringValue());
                field(m_out, 'P', Payee(rs->fieldAt(7)));
            } else {
                InvestmentLines(*rs, withdrawal, deposit, !category.isNull());
            }
            const auto lines = splits.constFind(rs->fieldAt(0).int64Value());
            if (lines != splits.cend()) {
                for (const SplitLine &split : *lines) {
                    field(m_out, 'S', m_categoryText.value(split.category));
                    field(m_out, 'E', split.memo);
                    field(m_out, '$', Amount(split.amount));
                }
            } else if (!category.isNull()) {
                field(m_out, 'L', m_categoryText.value(category.integerValue()));
            }
            statusLine(m_out, rs->fieldAt(9));
            line(m_out, QStringLiteral("^"));
            m_yield();
            if (Cancelled())
                return false;
        }
        return true;
    }

    void InvestmentLines(const sqldb::RecordSet &rs, const sqldb::Field &withdrawal, const sqldb::Field &deposit,
                         bool transfer)
    {
        enum Lines { Full, Dividend, Cash };
        struct Action
        {
            const char *word;
            const char *transferWord;
            Lines lines;
        };
        // With a transfer account every action writes its transfer word and
        // the total as stored, without a sign: the word says which way the
        // money goes (the import reads the same table back). Without one,
        // cash moves write the amount signed from this account's side.
        static constexpr Action kActions[] = {
            {"Buy", "BuyX", Full},       {"Sell", "SellX", Full},        {"Div", "DivX", Dividend},
            {"ReinvDiv", "ReinvDiv", Full}, {"ShtSell", "ShtSell", Full}, {"CvrShrt", "CvrShrtX", Full},
            {"Cash", "XOut", Cash},      {"Cash", "XIn", Cash},
            // Miscellaneous income and expense move cash like a deposit or a
            // withdrawal; QIF readers know them by these words.
            {"MiscInc", "MiscIncX", Cash}, {"MiscExp", "MiscExpX", Cash},
        };
        const int code = rs.fieldAt(10).integerValue();
        if (code < 0 || code >= static_cast<int>(std::size(kActions)))
            return;
        const Action &action = kActions[code];
        field(m_out, 'N', QString::fromLatin1(transfer ? action.transferWord : action.word));
        const Money total = Money::fromDouble(withdrawal.isNull() ? deposit.doubleValue() : withdrawal.doubleValue());
        if (action.lines == Cash) {
            field(m_out, 'T', Figure(transfer ? total : Signed(withdrawal, deposit)));
            return;
        }
        field(m_out, 'Y', m_symbols.value(rs.fieldAt(11).integerValue()));
        if (action.lines == Full) {
            field(m_out, 'Q', Figure(Money::fromDouble(rs.fieldAt(12).doubleValue())));
            field(m_out, 'I', Figure(Money::fromDouble(rs.fieldAt(13).doubleValue())));
        }
        field(m_out, 'O', Figure(Money::fromDouble(rs.fieldAt(14).doubleValue())));
        field(m_out, 'T', Figure(total));
    }

    // Transfers other accounts' transactions make into this one, from this
    // side: the sign turned and, across currencies, converted by the
    // transfer's rate into this account's currency.
    bool MirroredTransactions(int accountId)
    {
        RecordSetPtr rs = m_db.SqlSelectFailsafe(
            QStringLiteral("SELECT TransactionDate, Withdrawal, Deposit, Rate, Memo, Number, PayeeID, AccountID, "
                           "Status2 FROM Transactions WHERE CategoryID = ? ORDER BY TransactionDate, ID"),
            {accountId});
        for (; !rs->eof(); rs->moveNext()) {
            const Money amount = Mirrored(rs->fieldAt(1), rs->fieldAt(2), rs->fieldAt(3));
            field(m_out, 'D', Date(rs->fieldAt(0)));
            if (m_type == kInvestmentType) {
                MirroredCashLines(amount);
            } else {
                field(m_out, 'T', Amount(amount));
            }
            field(m_out, 'M', rs->fieldAt(4).stringValue());
            if (m_type != kInvestmentType)
                field(m_out, 'N', rs->fieldAt(5).stringValue());
            field(m_out, 'P', Payee(rs->fieldAt(6)));
            field(m_out, 'L', m_categoryText.value(rs->fieldAt(7).integerValue()));
            statusLine(m_out, rs->fieldAt(8));
            line(m_out, QStringLiteral("^"));
            m_yield();
            if (Cancelled())
                return false;
        }
        return true;
    }

    // Split lines of other transactions that move money into this account.
    // Their status is the split line's own, as the register shows it.
    bool MirroredSplits(int accountId)
    {
        RecordSetPtr rs = m_db.SqlSelectFailsafe(
            QStringLiteral("SELECT t.TransactionDate, t.PayeeID, t.Number, s.Status, s.Withdrawal, s.Deposit, s.Rate, "
                           "s.Memo, t.AccountID FROM Splits s JOIN Transactions t ON t.ID = s.TransactionID "
                           "WHERE s.CategoryID = ? ORDER BY t.TransactionDate, s.ID"),
            {accountId});
        for (; !rs->eof(); rs->moveNext()) {
            const Money amount = Mirrored(rs->fieldAt(4), rs->fieldAt(5), rs->fieldAt(6));
            field(m_out, 'D', Date(rs->fieldAt(0)));
            field(m_out, 'P', Payee(rs->fieldAt(1)));
            if (m_type != kInvestmentType)
                field(m_out, 'N', rs->fieldAt(2).stringValue());
            statusLine(m_out, rs->fieldAt(3));
            if (m_type == kInvestmentType)
                MirroredCashLines(amount);
            else
                field(m_out, 'T', Amount(amount));
            field(m_out, 'M', rs->fieldAt(7).stringValue());
            field(m_out, 'L', m_categoryText.value(rs->fieldAt(8).integerValue()));
            line(m_out, QStringLiteral("^"));
            m_yield();
            if (Cancelled())
                return false;
        }
        return true;
    }

    // In an investment register the "N" line is the action: a transfer that
    // another account makes into or out of it is a cash move to or from that
    // account, "XIn" or "XOut" with the amount unsigned, as its own transfer
    // records are written. A check number has no place there.
    void MirroredCashLines(Money amount)
    {
        field(m_out, 'N', amount.raw() < 0 ? QStringLiteral("XOut") : QStringLiteral("XIn"));
        field(m_out, 'T', Figure(amount.abs()));
    }

    // Minus the withdrawal when there is one, else the deposit.
    static Money Signed(const sqldb::Field &withdrawal, const sqldb::Field &deposit)
    {
        return withdrawal.isNull() ? Money::fromDouble(deposit.doubleValue())
                                   : -Money::fromDouble(withdrawal.doubleValue());
    }

    static Money Mirrored(const sqldb::Field &withdrawal, const sqldb::Field &deposit, const sqldb::Field &rate)
    {
        const double factor = rate.isNull() || rate.doubleValue() == 0.0 ? 1.0 : rate.doubleValue();
        const double value = withdrawal.isNull() ? -deposit.doubleValue() : withdrawal.doubleValue();
        return Money::fromDouble(value * factor);
    }

    QString Amount(Money amount) const
    {
        return UIHelpers::FormatAmountNumber(amount, std::max(m_decimals, 0), m_thousands,
                                             m_decimals > 0 ? m_point : QString());
    }

    // Quantities, prices, fees and totals of investment records.
    QString Figure(Money amount) const { return UIHelpers::FormatAmountNumber(amount, 4, QString(), m_point); }

    QString Payee(const sqldb::Field &id) const { return id.isNull() ? QString() : m_payees.value(id.integerValue()); }

    QString Date(const sqldb::Field &stored)
    {
        // A register repeats few dates many times; the user's format is asked
        // once per date.
        const QString key = stored.stringValue().left(10);
        auto found = m_dates.constFind(key);
        if (found != m_dates.cend())
            return *found;
        const QDate date = QDate::fromString(key, Qt::ISODate);
        return *m_dates.insert(key, date.isValid() ? m_dateForm.Text(date) : QString());
    }

    AppDatabase &m_db;
    QTextStream &m_out;
    std::function<bool()> m_cancel;
    const QString m_thousands;
    const QString m_point;
    QList<Listed> m_accounts;
    QHash<int, QString> m_categoryText;
    QHash<int, QString> m_payees;
    QHash<int, QString> m_symbols;
    QHash<QString, QString> m_dates;
    const DateForm m_dateForm;
    EventYield m_yield;
    int m_type = 0;
    int m_decimals = 2;
};

} // namespace

QString AccountTypeWord(int accountType)
{
    switch (accountType) {
    case 0:
    case 3: // loans go out as bank accounts
        return QStringLiteral("Bank");
    case 1:
        return QStringLiteral("CCard");
    case 2:
        return QStringLiteral("Cash");
    // The QIF words of other assets and liabilities; readers stop at a header
    // they do not know, so the spelled-out "Other A" would lose the rest of
    // the file for them.
    case 4:
        return QStringLiteral("Oth A");
    case 5:
        return QStringLiteral("Oth L");
    case 6:
        return QStringLiteral("Invst");
    default:
        return QString();
    }
}

bool ExportQif(const QString &path, AppDatabase &db, const std::function<bool()> &cancelRequested)
{
    // As the windows do: the name held first, then what lies there taken.
    DataHelpers::AgreedTarget held;
    if (!DataHelpers::HoldTarget(nullptr, path, &held))
        return false;
    return ExportQif(path, held.agreement, db, cancelRequested);
}

bool ExportQif(const QString &path, const sqldb::TargetAgreement &agreement, AppDatabase &db,
               const std::function<bool()> &cancelRequested)
{
    // The name is this program's until the export has it (handed on from
    // the window that asked about it, taken here for any other caller).
    sqldb::NameHold holdingName;
    if (holdingName.take(path) != sqldb::NameHold::Result::Taken) {
        Interaction::current().message(nullptr, holdingName.refusal(path));
        return false;
    }
    // The words of a failure name the file and the cause, as every other
    // writer's do.
    const auto failed = [&path](int code, int cause) {
        App::ShowError(kSaveError + ErrorReport::endOfLine() + sqldb::describeFileError(cause, path), code,
                       QStringLiteral("ExportQif"));
        return false;
    };
    // The text goes to the program's own temporary name beside the real
    // target, locked while it is written; its record names this running
    // process, so no recovery takes it meanwhile.
    sqldb::FileLock writing;
    QString reason;
    int made = -1;
    const QString temporary = sqldb::createTemporaryBeside(path, &reason, &writing, &made);
    if (temporary.isEmpty()) {
        App::ShowError(kSaveError + ErrorReport::endOfLine() + reason, QFileDevice::OpenError,
                       QStringLiteral("ExportQif"));
        return false;
    }
    // Removed on every way out but the one that gives it the target's name.
    struct DropUnlessPlaced
    {
        QString path;
        bool placed = false;
        ~DropUnlessPlaced()
        {
            if (!placed)
                sqldb::discardTemporary(path);
        }
    } drop{temporary};
    // Unbuffered: the stream's own buffer goes to the system in one write,
    // so a write that fails (a full disk) leaves its cause to be told.
    // Written through the descriptor it was made with, never reopened by
    // its name.
    CauseKeepingFile file;
    if (!file.open(made, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const int cause = errno;
        ::close(made);
        return failed(file.error(), cause);
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out.setGenerateByteOrderMark(false);

    if (!ExportCategories(out, db))
        return false;
    line(out, QStringLiteral("!Clear:AutoSwitch"));
    if (!ExportSecurities(out, db) || !ExportAccounts(out, db) || !ExportTransactions(out, db, cancelRequested))
        return false; // the temporary file goes; the target is untouched

    // The stream writes as its buffer fills: a write that failed on the way
    // (a full disk) fails again here, with its cause.
    out.flush();
    if (out.status() != QTextStream::Ok || !file.flush()) {
        const int cause = file.cause() ? file.cause() : EIO;
        return failed(file.error() ? file.error() : QFileDevice::WriteError, cause);
    }
    file.close();
    // The export holds the whole household's money in clear text: a new one
    // is its owner's alone, as a backup is, and one written over keeps its
    // file's own mode.
    QString error;
    drop.placed = true;
    if (!sqldb::replaceWithTemporary(temporary, path, agreement, &error)) {
        App::ShowError(kSaveError + ErrorReport::endOfLine() + error, QFileDevice::RenameError,
                       QStringLiteral("ExportQif"));
        return false;
    }
    return true;
}

bool ExportCategories(QTextStream &out, AppDatabase &db)
{
    const CategoryList categories = listCategories(db);
    EventYield yield;
    line(out, QStringLiteral("!Type:Cat"));
    for (const Listed &category : categories.sorted) {
        field(out, 'N', category.name);
        line(out, categories.expense.value(category.id) ? QStringLiteral("E") : QStringLiteral("I"));
        line(out, QStringLiteral("^"));
        yield();
    }
    return true;
}

bool ExportSecurities(QTextStream &out, AppDatabase &db)
{
    EventYield yield;
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT Name, Symbol FROM Investments ORDER BY Name, ID"));
    for (; !rs->eof(); rs->moveNext()) {
        line(out, QStringLiteral("!Type:Security"));
        field(out, 'N', rs->fieldAt(0).stringValue());
        field(out, 'S', rs->fieldAt(1).stringValue());
        line(out, QStringLiteral("TStock"));
        line(out, QStringLiteral("^"));
        yield();
    }
    return true;
}

bool ExportAccounts(QTextStream &out, AppDatabase &db)
{
    EventYield yield;
    line(out, QStringLiteral("!Option:AutoSwitch"));
    line(out, QStringLiteral("!Account"));
    for (const Listed &account : listAccounts(db)) {
        accountRecord(out, account.name, db.GetAccountType(account.id));
        yield();
    }
    return true;
}

bool ExportTransactions(QTextStream &out, AppDatabase &db, const std::function<bool()> &cancelRequested)
{
    Register writer(db, out, cancelRequested);
    return writer.Write();
}

QString GenerateCategoryLine(AppDatabase &db, int id)
{
    const QString name = db.GenerateAccountOrCategoryName(id);
    return db.IsAccountId(id) ? QLatin1Char('[') + name + QLatin1Char(']') : name;
}

} // namespace QifExport
