#pragma once

#include <QList>
#include <QString>
#include <QStringMatcher>

class AppDatabase;

// The user's import rules (ImportFilters): a rule matches an imported
// transaction when its search text occurs in the payee, or else in the memo,
// without regard to letter case; the first rule in storage order wins. The
// rules are read once when the lookup is made, so an import of many rows
// costs one select; the CSV, QIF and OFX importers share it.
class ImportFilterLookup final
{
public:
    // Reads every rule. A failing select has shown its error and throws
    // DatabaseException (the importer rolls back).
    explicit ImportFilterLookup(AppDatabase &db);
    // A lookup that holds the given rules (tests, benchmarks).
    struct Rule
    {
        QString searchText;
        int categoryId = -1;
        int payeeId = -1;
    };
    explicit ImportFilterLookup(QList<Rule> rules);

    // The matching rule's category id when wantCategory, else its payee id when
    // wantPayee; -1 when no rule matches or neither flag is set. A rule with an
    // empty search text matches nothing, and a NULL id reads as -1.
    int GetFilterResult(const QString &payee, const QString &memo, bool wantCategory, bool wantPayee) const;

    // The first matching rule, or nullptr.
    const Rule *Match(const QString &payee, const QString &memo) const;

    const QList<Rule> &Rules() const { return m_rules; }

private:
    void prepareMatchers();

    QList<Rule> m_rules;
    // One per rule, searching without regard to letter case.
    QList<QStringMatcher> m_matchers;
};
