/*
 * Checks and layout for one split line, on widgets handed in by the editor that owns them.
 * ValidateLine stops at the first problem it finds. RateFieldFor decides from the chosen category
 * whether an exchange rate is needed; the editor passes its answer to PlaceRateRow and can fill
 * the field from SuggestedRate.
 */
#include "entry/SplitLine.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "entry/TransferRate.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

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
    // The checks below read the selected row, so the typed text has to be matched to a row first.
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
    // A null rate skips this check; SplitsWindow passes null and calls ValidateRate itself once it
    // knows whether the field shows.
    return !rate || ValidateRate(window, *rate);
}

bool ValidateRate(QWidget *window, QLineEdit &rate)
{
    if (!EntryAmounts::ReadUsableRate(rate.text())) {
        Interaction::current().message(window, QStringLiteral("Please enter an exchange rate greater than zero."));
        rate.setFocus();
        return false;
    }
    return true;
}

// No value tells the editor to leave its rate field as it is, while an empty RateField tells it to
// hide the field.
std::optional<RateField> RateFieldFor(const QComboBox &category, int accountId)
{
    const int row = category.currentIndex();
    if (row < 0)
        return RateField{};
    const int tag = category.itemData(row).toInt();
    if (tag == -1)
        return std::nullopt;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return std::nullopt;
    const EntryAmounts::TransferCurrencies currencies = EntryAmounts::CurrenciesOfTransfer(*db, accountId, tag);
    if (!currencies.foreign)
        return RateField{};
    return RateField{true, db->GetCurrencyCode(currencies.targetCurrency), db->GetCurrencyCode(currencies.ownCurrency)};
}

void PlaceRateRow(bool show, const QString &first, const QString &second, QLabel &rateText, QLineEdit &rateField,
                  QLineEdit &memoField, QLabel &memoText)
{
    // In SplitsWindow the memo starts at 20: a width of 367 ends it at 387, clear of the rate
    // field at 408, while 518 takes it to 538, across the hidden field's place.
    const int memoWidth = show ? 367 : 518;
    if (show) {
        // The codes swap places: first EUR and second USD give "Rate (USD/EUR):".
        rateText.setText(QStringLiteral("Rate (") + second + QLatin1Char('/') + first + QStringLiteral("):"));
        rateText.show();
        rateField.show();
    } else {
        rateText.hide();
        rateField.hide();
    }
    memoField.resize(memoWidth, memoField.height());
    memoText.resize(memoWidth, memoText.height());
}

double SuggestedRate(const QString &first, const QString &second)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    return db ? db->DetermineRate(first, second) : 1.0;
}

} // namespace EntrySplits
