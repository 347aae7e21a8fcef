/*
 * Answers small questions about accounts, categories, transactions, payees, investments and
 * budgets by querying the database on every call; these methods keep no results between calls.
 * Plain lookups go through SelectColumnById, which turns a missing row into an empty field, and
 * searches by text go through FindIdByUpperText, which gives -1 when nothing matches. Categories
 * are rows of the Accounts table told apart by Type, so several methods test the type first. The
 * category walks climb ParentCategoryID one query at a time.
 */
#include "store/AppDatabase.h"

#include "core/StringUtils.h"

#include <QSet>

namespace {

constexpr int kCategoryType = 10;

} // namespace

// The id is bound, but the names go into the statement text because SQL cannot bind identifiers. A
// missing row gives an empty field, which a caller cannot tell from a row whose column is NULL.
sqldb::Field AppDatabase::SelectColumnById(const QString &table, const QString &column, qint64 id)
{
    // table and column are names written in this program, never data.
    RecordSetPtr rs = SqlSelectFailsafe(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ? LIMIT 1").arg(column, table), {id});
    if (rs->eof())
        return sqldb::Field();
    return rs->field(column);
}

// Names that differ only in case count as the same here; with no ORDER BY, LIMIT 1 picks one of
// them in no set order.
int AppDatabase::FindIdByUpperText(const QString &table, const QString &column, const QString &text)
{
    // Folded by the program on both sides (FOLD is ours): the engine's UPPER
    // knows only ASCII letters, and "Café" must find "CAFÉ".
    RecordSetPtr rs = SqlSelectFailsafe(
        QStringLiteral("SELECT ID FROM %1 WHERE FOLD(%2) = ? LIMIT 1").arg(table, column), {text.toCaseFolded()});
    if (rs->eof())
        return -1;
    return rs->field(QStringLiteral("ID")).integerValue();
}

int AppDatabase::GetAccountType(int id)
{
    return SelectColumnById(QStringLiteral("Accounts"), QStringLiteral("Type"), id).integerValue();
}

bool AppDatabase::GetAccountClosed(int id)
{
    return SelectColumnById(QStringLiteral("Accounts"), QStringLiteral("Closed"), id).booleanValue();
}

bool AppDatabase::IsTaxRelatedCategory(int id)
{
    return SelectColumnById(QStringLiteral("Accounts"), QStringLiteral("TaxRelated"), id).booleanValue();
}

// A top-level category, whose parent is NULL, counts as its own parent, and so does an id without
// a row: with 9 under 5, asking for 9 gives 5 and asking for 5 gives 5 again.
int AppDatabase::GetParentCategory(int id)
{
    const sqldb::Field parent = SelectColumnById(QStringLiteral("Accounts"), QStringLiteral("ParentCategoryID"), id);
    return parent.isNull() ? id : parent.integerValue();
}

int AppDatabase::GetTransactionAccountId(int transactionId)
{
    return SelectColumnById(QStringLiteral("Transactions"), QStringLiteral("AccountID"), transactionId)
        .integerValue();
}

bool AppDatabase::IsInvestmentTransaction(int transactionId)
{
    return SelectColumnById(QStringLiteral("Transactions"), QStringLiteral("InvestmentTransaction"), transactionId)
        .booleanValue();
}

QString AppDatabase::GetInvestmentName(int investmentId)
{
    return SelectColumnById(QStringLiteral("Investments"), QStringLiteral("Name"), investmentId).stringValue();
}

QString AppDatabase::GetInvestmentSymbol(int investmentId)
{
    return SelectColumnById(QStringLiteral("Investments"), QStringLiteral("Symbol"), investmentId).stringValue();
}

QString AppDatabase::GetBudgetName(int budgetId)
{
    return SelectColumnById(QStringLiteral("Budgets"), QStringLiteral("Name"), budgetId).stringValue();
}

QString AppDatabase::GetPayeeName(int payeeId)
{
    // Read the stored bytes as they are: importers of older programs stored
    // names in single-byte encodings, which would not survive a UTF-8 read.
    RecordSetPtr rs = SqlSelectFailsafe(
        QStringLiteral("SELECT CAST(Name AS BLOB) AS Name FROM Payees WHERE ID = ? LIMIT 1"), {payeeId});
    if (rs->eof())
        return QString();
    const QVariant value = rs->field(QStringLiteral("Name")).value();
    // A NULL Name stays NULL through the CAST, so it is not a byte array and takes the plain text
    // read.
    if (value.typeId() != QMetaType::QByteArray)
        return rs->field(QStringLiteral("Name")).stringValue();
    return StringUtils::TextFromUnknownBytes(value.toByteArray());
}

int AppDatabase::GetPayeeID(const QString &name)
{
    return FindIdByUpperText(QStringLiteral("Payees"), QStringLiteral("Name"), name);
}

int AppDatabase::GetInvestmentId(const QString &name)
{
    return FindIdByUpperText(QStringLiteral("Investments"), QStringLiteral("Name"), name);
}

int AppDatabase::GetInvestmentIdFromSymbol(const QString &symbol)
{
    return FindIdByUpperText(QStringLiteral("Investments"), QStringLiteral("Symbol"), symbol);
}

QString AppDatabase::GenerateAccountName(int id, bool leaveOutDigits)
{
    RecordSetPtr rs = SqlSelectFailsafe(
        QStringLiteral("SELECT Name, LastFourDigits FROM Accounts WHERE ID = ? LIMIT 1"), {id});
    if (rs->eof())
        return QString();
    QString name = rs->field(QStringLiteral("Name")).stringValue();
    const QString digits = rs->field(QStringLiteral("LastFourDigits")).stringValue();
    // "Savings" with digits "1234" becomes "Savings 1234"; without stored digits no trailing space
    // is added.
    if (!leaveOutDigits && !digits.isEmpty())
        name += QLatin1Char(' ') + digits;
    return name;
}

QString AppDatabase::GenerateCategoryName(int id)
{
    // Walks up one query per level. A damaged file can hold a parent chain
    // that loops; the walk stops at the first category it has already named.
    QStringList names;
    QSet<qint64> seen;
    qint64 current = id;
    while (!seen.contains(current)) {
        seen.insert(current);
        RecordSetPtr rs = SqlSelectFailsafe(
            QStringLiteral("SELECT ParentCategoryID, Name FROM Accounts WHERE ID = ? LIMIT 1"), {current});
        const bool missing = rs->eof();
        // Each level goes in front, so the path reads from the top down: 9 "Fruit" under 5 "Food"
        // gives "Food:Fruit". An id without a row adds an empty name and ends the walk, so if row
        // 5 were gone the result would be ":Fruit".
        names.prepend(missing ? QString() : rs->field(QStringLiteral("Name")).stringValue());
        const sqldb::Field parent = missing ? sqldb::Field() : rs->field(QStringLiteral("ParentCategoryID"));
        if (parent.isNull())
            break;
        current = parent.int64Value();
    }
    return names.join(QLatin1Char(':'));
}

QString AppDatabase::GenerateAccountOrCategoryName(int id)
{
    if (GetAccountType(id) == kCategoryType)
        return GenerateCategoryName(id);
    return GenerateAccountName(id, false);
}

// An id without a row gives false just as a category does, so false alone does not prove a
// category. IsCategoryExpense reads the type again for that reason.
bool AppDatabase::IsAccountId(int id)
{
    RecordSetPtr rs = SqlSelectFailsafe(QStringLiteral("SELECT Type FROM Accounts WHERE ID = ? LIMIT 1"), {id});
    return !rs->eof() && rs->field(QStringLiteral("Type")).integerValue() != kCategoryType;
}

// Compares parents only, so a category is not its own child unless its chain loops. With 9 under 5
// under 2, ancestor 2 is met on the second step from 9.
bool AppDatabase::IsChildOfCategory(int ancestorId, int categoryId)
{
    // Same loop guard as the path walk: a chain that comes back to a category
    // already passed without meeting the ancestor gives false.
    QSet<qint64> seen;
    qint64 current = categoryId;
    while (!seen.contains(current)) {
        seen.insert(current);
        const sqldb::Field parent =
            SelectColumnById(QStringLiteral("Accounts"), QStringLiteral("ParentCategoryID"), current);
        if (parent.isNull())
            return false;
        if (parent.int64Value() == ancestorId)
            return true;
        current = parent.int64Value();
    }
    return false;
}

bool AppDatabase::IsCategoryExpense(int categoryId, Money amount, int viewingAccountId)
{
    // With no category to ask, the sign of the amount decides.
    if (categoryId == 0)
        return amount.isNegative();
    if (IsAccountId(categoryId)) {
        // A transfer: the receiving account sees the other side of the amount.
        if (viewingAccountId == categoryId)
            return amount > Money();
        return amount.isNegative();
    }
    // Only a category or an id without a row gets this far. A category answers with its Expense
    // flag whatever the sign, so a refund in an expense category still counts as expense; an id
    // without a row counts as expense too.
    RecordSetPtr rs =
        SqlSelectFailsafe(QStringLiteral("SELECT Type, Expense FROM Accounts WHERE ID = ? LIMIT 1"), {categoryId});
    if (!rs->eof() && rs->field(QStringLiteral("Type")).integerValue() == kCategoryType)
        return rs->field(QStringLiteral("Expense")).booleanValue();
    return true;
}
