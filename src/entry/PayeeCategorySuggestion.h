#pragma once

class QComboBox;

// The category an entry form suggests from its payee, one rule for every
// form that has both fields. While the payee field names a stored payee
// (letter case ignored) and the category is empty, the payee's last category
// is selected. Typing passes through the names of other payees ("Shell" on
// the way to "Shelter Fund", or a completion of them): a category suggested
// for a payee that the field no longer names goes again, and the new payee's
// comes in its place. Nothing else goes: not a category the entry was stored
// with, nor one the user chose.
class PayeeCategorySuggestion
{
public:
    // After each change of the payee's text or selection, and as the focus
    // leaves it. Throws DatabaseException (already shown) on a database error.
    void PayeeChanged(const QComboBox &payee, QComboBox &category);
    // After each change of the category: one the suggestion did not make
    // itself is no longer its own to take back.
    void CategoryChanged();

    // While one lives, changes of the fields (a stored entry's payee and
    // category put in, a payee added as the entry is recorded) neither
    // suggest a category nor take one back.
    class Quiet
    {
    public:
        explicit Quiet(PayeeCategorySuggestion &suggestion) : m_suggestion(suggestion) { ++m_suggestion.m_quiet; }
        ~Quiet() { --m_suggestion.m_quiet; }
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;

    private:
        PayeeCategorySuggestion &m_suggestion;
    };
    bool IsQuiet() const { return m_quiet > 0; }

private:
    // The stored payee whose last category the suggestion put in; -1 when the
    // category shown came otherwise and stays whatever the payee.
    int m_suggestedFor = -1;
    int m_quiet = 0;
};
