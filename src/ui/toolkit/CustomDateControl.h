#pragma once

#include <QDate>
#include <QLineEdit>
#include <QWidget>

#include <functional>

class QToolButton;

// The date field: a text field that keeps its value as a date. It shows the
// date in the user's short format with a four-digit year and reads typed
// digits in that format's day, month and year order, separated by anything
// (neither "-" nor "+", which are keys of their own). "+" and "-" step a day,
// "t" or "T" goes to today; a year below 100 is taken as 20yy. Text that is
// no date (another order of day and month, 31 February) stays when the field
// is left: the user is told which order the field reads and the keyboard goes
// back to the field. The kept date is not replaced by it, and owners refuse
// to record while HasUnreadableText().
class DateControlMacKeys final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateControlMacKeys)

public:
    explicit DateControlMacKeys(QWidget *parent = nullptr);

    // The typed date when the text reads as one, else the date kept.
    QDate DateValue() const;
    // Shows the date; an invalid date is ignored. Emits ValueChanged when it differs.
    void SetDateValue(const QDate &date);
    int Year() const { return DateValue().year(); }
    void SetYear(int year);
    // Whether the field shows text that reads as no date (and not the kept date).
    bool HasUnreadableText() const;
    // What the user is told about such text.
    QString UnreadableTextMessage() const;

    // The owner sees every typed key first and takes it by returning true.
    using KeyDownHandler = std::function<bool(const QString &key)>;
    void SetKeyDownHandler(KeyDownHandler handler) { m_keyDown = std::move(handler); }

Q_SIGNALS:
    void ValueChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void ShowDate();
    // The date the text reads as in the field's format; invalid when it reads as none.
    QDate TypedDate() const;
    void Store(const QDate &date);

    void ComplainAboutText();

    QDate m_date;
    KeyDownHandler m_keyDown;
    bool m_complaining = false;
};

// The date entry of every form: the date field and a calendar button that
// opens the date picker. It starts at today; an owner that wants another start
// date sets DateValue after creating it.
class CustomDateControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomDateControl)

public:
    explicit CustomDateControl(QWidget *parent = nullptr);

    QDate DateValue() const;
    void SetDateValue(const QDate &date);
    void SetDateControlFocus();

    DateControlMacKeys *Date_Control1() const { return m_field; }
    QToolButton *BevelButton1() const { return m_button; }

    // The calendar button's work: the picker opened at the field's date; OK
    // stores the chosen date, anything else leaves the field as it was.
    void BevelButton1_Action();

Q_SIGNALS:
    void Changed();

private:
    DateControlMacKeys *m_field;
    QToolButton *m_button;
};
