#pragma once

#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace EntrySplits {

// Checks a split line as typed before the split editors take it: a category
// the list knows that is not the account itself, an amount in debit or
// credit, and a rate above zero when rate is given (the Rate field shows).
// Tells the user what is wrong through window and puts the focus there;
// false then. The category combo's selection follows its text afterwards.
bool ValidateLine(QWidget *window, QComboBox &category, QLineEdit &debit, const QLineEdit &credit,
                  QLineEdit *rate, int accountId);
// The rate part of ValidateLine: a finite number above zero, or the message
// with the focus in the field and false.
bool ValidateRate(QWidget *window, QLineEdit &rate);

// What a split editor's Rate field shows for the row chosen in its category
// combo: hidden without a chosen row, shown with the chosen account's and
// accountId's currency codes (in that order) for a transfer between
// currencies. Nothing to change while the row carries no id (-1) or no data
// file is open. May throw DatabaseException (already shown).
struct RateField
{
    bool shown = false;
    QString first;
    QString second;
};
std::optional<RateField> RateFieldFor(const QComboBox &category, int accountId);

// Shows or hides a split editor's rate row: the caption "Rate (second/first):"
// and the field, with the memo narrowed to make room or widened again. What
// the field holds is the editor's own business.
void PlaceRateRow(bool show, const QString &first, const QString &second, QLabel &rateText, QLineEdit &rateField,
                  QLineEdit &memoField, QLabel &memoText);

// The rate suggested from the first currency code to the second; 1.0 with no
// data file open.
double SuggestedRate(const QString &first, const QString &second);

} // namespace EntrySplits
