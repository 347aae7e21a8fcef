/*
 * A line edit for amounts that remembers the last text that fits and returns to it when an edit
 * does not. The refused text goes out with ValidationError, and TakeWithoutSeparators can retry it
 * without grouping.
 */
#include "editors/AccountAmountField.h"

#include "core/App.h"

#include <QFocusEvent>

AccountAmountField::AccountAmountField(bool allowSign, QWidget *parent)
    : QLineEdit(parent)
    , m_allowSign(allowSign)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (Fits(text))
            m_accepted = text;
    });
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (Fits(text))
            return;
        const QString refused = text;
        // setText emits textChanged but not textEdited, so restoring the text does not run this
        // handler again.
        setText(m_accepted);
        Q_EMIT ValidationError(refused);
    });
}

// Allows ten whole digits and four decimals. Unfinished input such as "", "-" or "12." passes, or
// typing could not go on.
bool AccountAmountField::Fits(const QString &text) const
{
    const QString point = App::GetDecimalPoint();
    int pos = 0;
    if (m_allowSign && text.startsWith(QLatin1Char('-')))
        pos = 1;
    int whole = 0;
    for (; pos < text.size() && text[pos].isDigit(); ++pos)
        ++whole;
    if (whole > 10)
        return false;
    if (pos == text.size())
        return true;
    if (point.isEmpty() || text.mid(pos, point.size()) != point)
        return false;
    pos += static_cast<int>(point.size());
    int decimals = 0;
    for (; pos < text.size() && text[pos].isDigit(); ++pos)
        ++decimals;
    return pos == text.size() && decimals <= 4;
}

// With "," as separator, a pasted "1,234.50" becomes "1234.50".
void AccountAmountField::TakeWithoutSeparators(const QString &refusedText)
{
    // A locale without a grouping separator has nothing to rescue.
    const QString separator = App::GetThousandsSeparator();
    if (separator.isEmpty() || !refusedText.contains(separator))
        return;
    QString text = refusedText;
    text.remove(separator);
    text.remove(QChar(0x16));
    setText(text);
    setCursorPosition(static_cast<int>(text.size()));
    deselect();
}

void AccountAmountField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT LostFocus();
}
