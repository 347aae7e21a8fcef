#include "entry/AmountField.h"

#include "app/core/App.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <QFocusEvent>
#include <QLocale>

#include <cmath>

namespace {

QString decimalPoint()
{
    const QString point = App::GetDecimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

// The first position at which text breaks the mask, or -1 when it fits.
int firstRefused(const QString &text)
{
    const QString point = decimalPoint();
    int whole = 0;
    int fraction = 0;
    bool afterPoint = false;
    for (int i = 0; i < text.size();) {
        if (!afterPoint && text.mid(i, point.size()) == point) {
            afterPoint = true;
            i += int(point.size());
            continue;
        }
        const QChar c = text[i];
        if (c.unicode() < '0' || c.unicode() > '9')
            return i;
        if (afterPoint ? ++fraction > 4 : ++whole > 10)
            return i;
        ++i;
    }
    return -1;
}

// Text with the locale's decimal separator turned into "." for Money.
QString plainNumber(QString text)
{
    text = text.trimmed();
    const QString point = decimalPoint();
    if (point != QStringLiteral("."))
        text.replace(point, QStringLiteral("."));
    return text;
}

} // namespace

AmountField::AmountField(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, &AmountField::OnEdited);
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
    return firstRefused(text) < 0;
}

void AmountField::OnEdited(const QString &text)
{
    if (FitsMask(text))
        return;
    Q_EMIT ValidationError(text, firstRefused(text));
    // The owner may have put acceptable text in; anything else is refused.
    if (!FitsMask(this->text())) {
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

Money ReadAmount(const QString &text)
{
    bool ok = false;
    const Money value = Money::fromString(plainNumber(text), &ok);
    return ok ? value : Money();
}

Money ReadListAmount(const QString &text)
{
    QString plain = text;
    const QString thousands = App::GetThousandsSeparator();
    if (!thousands.isEmpty())
        plain.remove(thousands);
    return ReadAmount(plain);
}

double ReadRate(const QString &text, bool *ok)
{
    bool read = false;
    double value = plainNumber(text).toDouble(&read);
    if (!read)
        value = QLocale().toDouble(text.trimmed(), &read);
    if (ok)
        *ok = read;
    return read ? value : 0.0;
}

QString RateText(double rate)
{
    QString text = QString::number(rate, 'g', 15);
    const QString point = decimalPoint();
    if (point != QStringLiteral("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

void TextChange(AmountField *field, AmountField *other)
{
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
        QObject::connect(field, &AmountField::LostFocus, field, [field, decimals] { LostFocus(field, decimals()); });
        QObject::connect(field, &AmountField::ValidationError, field,
                         [field](const QString &text, int) { ValidationError(field, text); });
    };
    bind(debit, credit);
    bind(credit, debit);
}

} // namespace EntryAmounts
