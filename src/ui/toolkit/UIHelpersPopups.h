#pragma once

#include <QComboBox>
#include <QHash>
#include <QString>
#include <QVariant>

// A popup menu whose rows show their text exactly as given. Names of
// accounts, payees and currencies may hold "&"; Qt's combo boxes never take
// it as an access-letter marker, so rows are added unchanged and a lookup by
// the stored name finds them.
class SafePopupMenu final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SafePopupMenu)

public:
    explicit SafePopupMenu(QWidget *parent = nullptr);

    // Adds one row at the end.
    void AddRow(const QString &text);
};

namespace UIHelpers {

// A caller's dictionary from a row's text to its record id.
using NameToIdMap = QHash<QString, int>;

// The record fillers. Each appends its rows, sorted by text without regard to
// letter case and tagged with the record id (item data, an int), after the
// rows already in the popup, without touching the selection; and/or adds the
// same texts with their ids to nameToId (overwriting equal keys). Each list
// is read with one query. A database error is shown by the fail-safe select
// and its DatabaseException reaches the caller. Without an open data file
// they add nothing.

// Accounts (not categories), shown as their name and, when they have them, a
// blank and their last four digits; "Transfer:" goes in front with
// asTransfer. onlineOnly keeps accounts set up for Direct Connect,
// billPayOnly those with a bill-pay address; investment accounts only with
// includeInvestments. Closed accounts are listed.
void PopulateAccountPopup(QComboBox *popup, NameToIdMap *nameToId, bool asTransfer = false, bool onlineOnly = false,
                          bool includeInvestments = false, bool billPayOnly = false);

// Categories as their full paths ("Auto:Fuel"), flat; with includeAccounts
// the non-investment accounts first (sorted among themselves, "Transfer:" in
// front with asTransfer), then the categories.
void PopulateCategoryPopup(QComboBox *popup, bool includeAccounts, NameToIdMap *nameToId = nullptr,
                           bool asTransfer = false);

// Currencies as their name, " (", their code and ")", sorted by name.
void PopulateCurrencyPopup(QComboBox &popup);

// Payees, their stored names read in the encoding guessed for their bytes.
void PopulatePayeePopup(QComboBox *popup, NameToIdMap *nameToId);

// Index of the first row whose tag equals tag (an int id matches a row
// tagged with that id, a text a row tagged with an equal text); -1 if none.
int GetPopupRowFromTag(const QComboBox &popup, const QVariant &tag);
// Index of the first row whose text equals text without regard to letter
// case; -1 if none.
int GetPopupRowFromText(const QComboBox &popup, const QString &text);

// Brings an editable combo's typed text and its selected row in line: the
// trimmed text selects the row it names; a selected row whose text was typed
// over loses its selection and keeps the trimmed text; a text that names no
// row while nothing is selected is left as typed.
void EnsureComboSelection(QComboBox &combo);

// For a combo filled by PopulateCategoryPopup (the caller has checked that
// the text is not empty and called EnsureComboSelection). True when a row is
// selected, or, with the accounts included, when the text is an account's
// display name that no category has (the name the register shows for a
// transfer): then that account's transfer row is selected; otherwise offers to add the typed category and opens the
// category editor with it (again after each Add More). True when at least one
// category was added, which is then selected; false, with the combo's text
// emptied, when the user declined or cancelled before adding one.
bool ValidateCategoryCombo(QComboBox &combo, bool includeAccounts);

} // namespace UIHelpers
