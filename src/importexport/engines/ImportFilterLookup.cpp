/*
 * Loads the import rules into a list, builds a case-insensitive matcher for each, and answers
 * look-ups by trying them in list order. Both constructors finish by preparing the matchers, so a
 * rule and its matcher share one index; the look-ups change neither list.
 */
#include "importexport/engines/ImportFilterLookup.h"

#include "store/AppDatabase.h"

ImportFilterLookup::ImportFilterLookup(AppDatabase &db)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, SearchText, CategoryID, PayeeID FROM ImportFilters ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext()) {
        Rule rule;
        rule.searchText = rs->field(QStringLiteral("SearchText")).stringValue();
        const sqldb::Field category = rs->field(QStringLiteral("CategoryID"));
        const sqldb::Field payee = rs->field(QStringLiteral("PayeeID"));
        // NULL becomes -1, which tells callers that the rule names no category.
        rule.categoryId = category.isNull() ? -1 : category.integerValue();
        rule.payeeId = payee.isNull() ? -1 : payee.integerValue();
        m_rules << rule;
    }
    prepareMatchers();
}

void ImportFilterLookup::prepareMatchers()
{
    for (const Rule &rule : m_rules)
        m_matchers << QStringMatcher(rule.searchText, Qt::CaseInsensitive);
}

ImportFilterLookup::ImportFilterLookup(QList<Rule> rules)
    : m_rules(std::move(rules))
{
    prepareMatchers();
}

const ImportFilterLookup::Rule *ImportFilterLookup::Match(const QString &payee, const QString &memo) const
{
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        // An empty text occurs in every string, so such a rule would match each row and hide the
        // rules after it.
        if (m_rules.at(i).searchText.isEmpty())
            continue;
        const QStringMatcher &matcher = m_matchers.at(i);
        if (matcher.indexIn(payee) >= 0 || matcher.indexIn(memo) >= 0)
            return &m_rules.at(i);
    }
    return nullptr;
}

int ImportFilterLookup::GetFilterResult(const QString &payee, const QString &memo, bool wantCategory,
                                        bool wantPayee) const
{
    if (!wantCategory && !wantPayee)
        return -1;
    const Rule *rule = Match(payee, memo);
    if (!rule)
        return -1;
    // With both flags set the category alone counts: a rule with category -1 and payee 7 gives -1.
    return wantCategory ? rule->categoryId : rule->payeeId;
}
