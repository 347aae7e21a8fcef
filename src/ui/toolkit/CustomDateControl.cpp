/*
 * Keeps a valid date behind a text field and lets typed text, shortcut keys and the calendar
 * picker change it. A change of the kept date goes through Store, which signals the owner; the
 * text is rewritten from the kept date afterwards. Typed text is read afresh whenever the value is
 * asked for, but becomes the kept date only when the focus leaves or a shortcut sets a date from
 * it. Unreadable text is left standing and reported once the focus change is over.
 */
#include "ui/toolkit/CustomDateControl.h"

#include "core/Clock.h"
#include "core/Interaction.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/UIHelpersDatePicker.h"
#include "ui/toolkit/text/DateFieldText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace {

// The calendar button's face: a small leaf of a calendar.
QIcon calendarIcon()
{
    QPixmap face(12, 12);
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    // The outline covers one pixel more than the size given, so 11 by 10 from (0, 1) reaches the
    // right and bottom edges of the pixmap.
    p.drawRect(0, 1, 11, 10);
    p.fillRect(1, 2, 10, 3, QColor(200, 60, 60));
    p.setPen(QColor(120, 120, 120));
    for (int x = 2; x < 11; x += 3)
        p.drawPoint(x, 7);
    for (int x = 2; x < 11; x += 3)
        p.drawPoint(x, 9);
    return QIcon(face);
}

} // namespace

DateControlMacKeys::DateControlMacKeys(QWidget *parent)
    : QLineEdit(parent)
    , m_date(Clock::today())
{
    ShowDate();
}

QDate DateControlMacKeys::DateValue() const
{
    // What is typed counts once it reads as a date (a form recorded with
    // Return has not left the field); half-typed text never replaces the
    // kept date, so "29/02/20" on the way to "29/02/2025" stores nothing.
    const QDate typed = TypedDate();
    return typed.isValid() ? typed : m_date;
}

void DateControlMacKeys::SetDateValue(const QDate &date)
{
    if (!date.isValid())
        return;
    Store(date);
    ShowDate();
}

void DateControlMacKeys::SetYear(int year)
{
    const QDate date = DateValue();
    // The day is cut to the length of the month in the new year: 29 February 2024 with year 2025
    // becomes 28 February 2025. The uncut date would be invalid, and SetDateValue would ignore it.
    SetDateValue(QDate(year, date.month(), std::min(date.day(), QDate(year, date.month(), 1).daysInMonth())));
}

void DateControlMacKeys::Store(const QDate &date)
{
    // An equal date ends here, so leaving the field unchanged signals nothing. The text is not
    // touched; callers follow with ShowDate.
    if (date == m_date)
        return;
    m_date = date;
    Q_EMIT ValueChanged();
}

void DateControlMacKeys::ShowDate()
{
    setText(QLocale().toString(m_date, DateFieldText::FieldFormat()));
}

QDate DateControlMacKeys::TypedDate() const
{
    return DateFieldText::ReadTyped(text(), DateFieldText::FieldFormat());
}

void DateControlMacKeys::keyPressEvent(QKeyEvent *event)
{
    const QString key = event->text();
    if (!key.isEmpty()) {
        // The owner's handler comes before the shortcuts, so it can take over "+", "-" or "t" too.
        // Keys without text, such as the arrows, skip both.
        if (m_keyDown && m_keyDown(key)) {
            event->accept();
            return;
        }
        if (key == QStringLiteral("+") || key == QStringLiteral("-") || key.compare(QStringLiteral("t"), Qt::CaseInsensitive) == 0) {
            // Steps start from DateValue, so a complete typed date counts: with 1 March kept and
            // 10 March typed, "+" gives 11 March.
            if (key == QStringLiteral("+"))
                SetDateValue(DateValue().addDays(1));
            else if (key == QStringLiteral("-"))
                SetDateValue(DateValue().addDays(-1));
            else
                SetDateValue(Clock::today());
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

bool DateControlMacKeys::HasUnreadableText() const
{
    return !TypedDate().isValid() && text() != QLocale().toString(m_date, DateFieldText::FieldFormat());
}

QString DateControlMacKeys::UnreadableTextMessage() const
{
    // The field's format as the user types it: "MM/DD/YYYY", "DD.MM.YYYY".
    QString pattern = DateFieldText::FieldFormat();
    static const QRegularExpression parts(QStringLiteral("d+|M+|y+"));
    QString shown;
    qsizetype from = 0;
    for (auto it = parts.globalMatch(pattern); it.hasNext();) {
        // Copies the separators as they are and turns each run of letters into a fixed form,
        // whatever its length: "d.M.yyyy" becomes "DD.MM.YYYY".
        const QRegularExpressionMatch part = it.next();
        shown += pattern.mid(from, part.capturedStart() - from);
        const QChar letter = part.captured().at(0);
        shown += letter == u'd' ? QStringLiteral("DD") : letter == u'M' ? QStringLiteral("MM") : QStringLiteral("YYYY");
        from = part.capturedEnd();
    }
    shown += pattern.mid(from);
    // Both values go into one arg call, so a "%2" in the typed text is not replaced by the
    // pattern.
    return QStringLiteral("\"%1\" is not a date this field can read. Please type the date as %2.")
        .arg(text(), shown);
}

void DateControlMacKeys::ComplainAboutText()
{
    // After the focus change has finished: a message box opened inside it
    // would fight the field that is taking the focus.
    QPointer<DateControlMacKeys> self(this);
    QTimer::singleShot(0, this, [self] {
        // By now the user may have corrected the text or closed the form, so the state is checked
        // again; the flag keeps a second message from opening over the first.
        if (!self || !self->isVisible() || !self->HasUnreadableText() || self->m_complaining)
            return;
        self->m_complaining = true;
        Interaction::current().beep();
        Interaction::current().message(self->window(), self->UnreadableTextMessage());
        // The field may be destroyed while the message is up, so the pointer is tested before its
        // members are used.
        if (!self)
            return;
        self->m_complaining = false;
        if (self->isVisible()) {
            self->setFocus(Qt::OtherFocusReason);
            self->selectAll();
        }
    });
}

void DateControlMacKeys::focusOutEvent(QFocusEvent *event)
{
    // Text that is no date (15.03.2026 in a month-first field, 31/02/2026, a
    // half-typed date) stays as typed and never turns into the kept date
    // unseen: the user is told, and the keyboard comes back here. Leaving for
    // another window or a popup says nothing yet.
    const QDate typed = TypedDate();
    if (typed.isValid()) {
        Store(typed);
    } else if (HasUnreadableText()) {
        if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason
            && !m_complaining)
            ComplainAboutText();
        QLineEdit::focusOutEvent(event);
        return;
    }
    // Runs after the typed date is stored, so a kept year of 25 becomes 2025 before the text is
    // rewritten.
    if (m_date.year() < 100)
        SetYear(m_date.year() + 2000);
    ShowDate();
    QLineEdit::focusOutEvent(event);
}

CustomDateControl::CustomDateControl(QWidget *parent)
    : QWidget(parent)
    , m_field(new DateControlMacKeys(this))
    , m_button(new QToolButton(this))
{
    m_field->setObjectName(QStringLiteral("Date_Control1"));
    m_button->setObjectName(QStringLiteral("BevelButton1"));
    m_button->setIcon(calendarIcon());
    m_button->setIconSize(QSize(12, 12));
    m_button->setToolTip(QStringLiteral("Calendar"));
    // A click here leaves the keyboard in the field, so the click itself does not set off the
    // checks made on leaving it.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_button, 0, Qt::AlignTop | Qt::AlignRight);
    setFocusProxy(m_field);

    connect(m_field, &DateControlMacKeys::ValueChanged, this, [this] { Q_EMIT Changed(); });
    connect(m_button, &QToolButton::clicked, this, [this] { BevelButton1_Action(); });
}

QDate CustomDateControl::DateValue() const
{
    return m_field->DateValue();
}

void CustomDateControl::SetDateValue(const QDate &date)
{
    m_field->SetDateValue(date);
}

void CustomDateControl::SetDateControlFocus()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

void CustomDateControl::BevelButton1_Action()
{
    QDate chosen;
    if (UIHelpers::PickDate(window(), m_field->DateValue(), chosen) == ButtonResultOk && chosen.isValid())
        m_field->SetDateValue(chosen);
}
