/*
 * Keeps a line edit's text within the amount mask by putting back the last text that fitted, and
 * links two such fields as a debit and credit pair. An edit that breaks the mask is first offered
 * to the owner through ValidationError, which BindPair's handler uses to strip thousands
 * separators.
 */
#include "entry/AmountField.h"

#include "core/App.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <QFocusEvent>

AmountField::AmountField(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, &AmountField::OnEdited);
    // Unlike textEdited this also fires for text set by code, so m_accepted follows amounts that a
    // form fills in.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (FitsMask(text)) {
            m_accepted = text;
            m_acceptedCursor = cursorPosition();
        }
        Q_EMIT TextChange();
    });
}

bool AmountField::FitsMask(const QString &text)
{
    return EntryAmounts::FirstRefused(text) < 0;
}

void AmountField::OnEdited(const QString &text)
{
    if (FitsMask(text))
        return;
    Q_EMIT ValidationError(text, EntryAmounts::FirstRefused(text));
    // The owner may have put acceptable text in; anything else is refused.
    if (!FitsMask(this->text())) {
        // Signals are blocked so that the restored text is not announced as another change.
        const QSignalBlocker quiet(this);
        setText(m_accepted);
        setCursorPosition(m_acceptedCursor);
    }
}

void AmountField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT LostFocus();
}

namespace EntryAmounts {

void TextChange(AmountField *field, AmountField *other)
{
    // Clearing the other field emits its own TextChange, but that field has no focus, so the two
    // do not clear each other in turn.
    if (field->window()->focusWidget() == field && !other->text().isEmpty())
        other->clear();
}

void LostFocus(AmountField *field, int decimals)
{
    if (field->text().isEmpty())
        return;
    const Money value = ReadAmount(field->text());
    field->setText(UIHelpers::FormatAmount(value, true, decimals));
}

void ValidationError(AmountField *field, const QString &invalidText)
{
    const QString thousands = App::GetThousandsSeparator();
    if (thousands.isEmpty() || !invalidText.contains(thousands))
        return;
    // With "," as separator a pasted "1,234.50" becomes "1234.50", which OnEdited then finds
    // acceptable and keeps.
    QString cleaned = invalidText;
    cleaned.remove(thousands);
    cleaned.remove(QChar(22));
    field->setText(cleaned);
    field->setCursorPosition(int(field->text().size()));
    field->deselect();
}

void BindPair(AmountField *debit, AmountField *credit, std::function<int()> decimals)
{
    const auto bind = [decimals](AmountField *field, AmountField *other) {
        QObject::connect(field, &AmountField::TextChange, field, [field, other] { TextChange(field, other); });
        // decimals is called at each loss of focus, so a currency changed after binding still
        // counts.
        QObject::connect(field, &AmountField::LostFocus, field, [field, decimals] { LostFocus(field, decimals()); });
        QObject::connect(field, &AmountField::ValidationError, field,
                         [field](const QString &text, int) { ValidationError(field, text); });
    };
    bind(debit, credit);
    bind(credit, debit);
}

} // namespace EntryAmounts
