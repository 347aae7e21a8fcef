/*
 * Answers an import's per-row questions from hash maps and asks the database only for what they
 * lack. Payees are loaded up front under upper-case names, while last categories and account
 * checks are fetched on first request and kept.
 */
#include "importexport/engines/ImportRowLookups.h"

#include "store/AppDatabase.h"

ImportRowLookups::ImportRowLookups(AppDatabase &db)
    : m_db(db)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Name FROM Payees ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext()) {
        const QString key = rs->fieldAt(1).stringValue().toUpper();
        // Of payees whose names differ only in letter case, the lowest ID wins.
        if (!m_payees.contains(key))
            m_payees.insert(key, rs->fieldAt(0).integerValue());
    }
}

int ImportRowLookups::PayeeFor(const QString &name)
{
    // Files repeat their payees' names as written; the upper-case form is
    // made once per name.
    const auto seen = m_payeesSeen.constFind(name);
    if (seen != m_payeesSeen.cend())
        return seen.value();
    const QString key = name.toUpper();
    int id = m_payees.value(key, -1);
    if (id == -1) {
        id = m_db.AddPayeeToDb(name, false);
        // A failure is not remembered, so the same name would be tried again on the next call.
        if (id == -1)
            return -1;
        m_payees.insert(key, id);
        // Stored so that LastCategoryOf answers for the new payee without a query.
        m_lastCategory.insert(id, -1);
    }
    m_payeesSeen.insert(name, id);
    return id;
}

int ImportRowLookups::LastCategoryOf(int payeeId)
{
    const auto it = m_lastCategory.constFind(payeeId);
    if (it != m_lastCategory.cend())
        return it.value();
    const int id = m_db.GetLastPayeeCategoryId(payeeId);
    m_lastCategory.insert(payeeId, id);
    return id;
}

bool ImportRowLookups::IsAccount(int id)
{
    if (id == -1)
        return false;
    const auto it = m_isAccount.constFind(id);
    if (it != m_isAccount.cend())
        return it.value();
    const bool account = m_db.IsAccountId(id);
    m_isAccount.insert(id, account);
    return account;
}
