#pragma once

#include "core/Money.h"
#include "entry/AmountText.h"

#include <QLineEdit>
#include <QString>

#include <functional>

// A Debit or Credit field of the entry forms. It takes what the mask
// "9999999999.9999" lets through: up to ten digits, the locale's decimal
// separator and up to four digits, nothing else (no sign, no thousands
// separator), so its text always reads back as a plain decimal number.
// Input that would break the mask is reported through ValidationError before
// it is refused; an owner that puts acceptable text into the field from its
// handler keeps that text.
class AmountField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AmountField)

public:
    explicit AmountField(QWidget *parent = nullptr);

    // Whether the text fits the mask (an empty text does).
    static bool FitsMask(const QString &text);

Q_SIGNALS:
    void TextChange();
    void LostFocus();
    // The text the edit would have given, and where its first refused character is.
    void ValidationError(const QString &invalidText, int position);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void OnEdited(const QString &text);

    QString m_accepted;
    int m_acceptedCursor = 0;
};

namespace EntryAmounts {

// The behaviour every Debit/Credit pair shares. decimals answers the number of
// decimals a field is rewritten with when the focus leaves it (-1 for the
// base currency's); it may throw DatabaseException, which then leaves the
// field as typed.
void BindPair(AmountField *debit, AmountField *credit, std::function<int()> decimals);

// Typing into one field empties the other of its pair; a change made while
// the field has no focus (code filling the form) leaves the other alone.
void TextChange(AmountField *field, AmountField *other);
// Rewrites a non-empty field as a plain amount with the given decimals.
void LostFocus(AmountField *field, int decimals);
// Takes refused input over without its thousands separators, caret at the end.
void ValidationError(AmountField *field, const QString &invalidText);

} // namespace EntryAmounts
