#pragma once

class QComboBox;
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

} // namespace EntrySplits
