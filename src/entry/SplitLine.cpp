#include "entry/SplitLine.h"

#include "app/core/Interaction.h"
#include "entry/AmountField.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QComboBox>
#include <QLineEdit>

#include <cmath>

namespace EntrySplits {

bool ValidateLine(QWidget *window, QComboBox &category, QLineEdit &debit, const QLineEdit &credit,
                  QLineEdit *rate, int accountId)
{
    Interaction &ui = Interaction::current();
    if (category.currentText().trimmed().isEmpty()) {
        ui.message(window, QStringLiteral("Please enter a category."));
        category.setFocus();
        return false;
    }
    UIHelpers::EnsureComboSelection(category);
    if (!UIHelpers::ValidateCategoryCombo(category, true))
        return false;
    if (category.itemData(category.currentIndex()).toInt() == accountId) {
        ui.message(window, QStringLiteral("The category cannot be the same as the source account. Please choose "
                                          "another category."));
        category.setFocus();
        return false;
    }
    if (debit.text().isEmpty() && credit.text().isEmpty()) {
        ui.message(window, QStringLiteral("Please enter the split's amount."));
        debit.setFocus();
        return false;
    }
    if (rate) {
        bool ok = false;
        const double value = EntryAmounts::ReadRate(rate->text(), &ok);
        if (!ok || !std::isfinite(value) || value <= 0.0) {
            ui.message(window, QStringLiteral("Please enter an exchange rate greater than zero."));
            rate->setFocus();
            return false;
        }
    }
    return true;
}

} // namespace EntrySplits
