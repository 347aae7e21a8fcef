#pragma once

#include <QLineEdit>

// A text field that takes only an amount: up to ten digits, the locale's
// decimal point and up to four decimals, with a leading "-" where signed.
// Typed or pasted text that does not fit is refused (the field keeps its
// previous text) and reported through ValidationError with the refused text;
// text set by code is not checked.
class AccountAmountField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountAmountField)

public:
    explicit AccountAmountField(bool allowSign, QWidget *parent = nullptr);

    // Whether text fits the field's mask.
    bool Fits(const QString &text) const;
    // Rescues refused text typed or pasted with grouping separators: without
    // them it becomes the field's text, the caret at its end. Text without a
    // grouping separator stays refused.
    void TakeWithoutSeparators(const QString &refusedText);

Q_SIGNALS:
    void ValidationError(const QString &refusedText);
    void LostFocus();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_allowSign;
    QString m_accepted;
};
