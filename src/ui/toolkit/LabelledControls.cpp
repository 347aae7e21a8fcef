#include "ui/toolkit/LabelledControls.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

ColonLabel::ColonLabel(const QString &words, QWidget *parent)
    : QLabel(parent)
{
    SetText(words);
}

void ColonLabel::SetText(const QString &words)
{
    setText(words + QLatin1Char(':'));
}

ColonCheckBox::ColonCheckBox(const QString &words, QWidget *parent)
    : QCheckBox(parent)
{
    SetCaption(words);
}

void ColonCheckBox::SetCaption(const QString &words)
{
    setText(words + QLatin1Char(':'));
}

NoteLabel::NoteLabel(const QString &words, QWidget *parent)
    : QLabel(parent)
{
    SetText(words);
}

void NoteLabel::SetText(const QString &words)
{
    setText(QLatin1Char('*') + words);
}

CategoryComboBox::CategoryComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    completer()->setCompletionMode(QCompleter::InlineCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    lineEdit()->installEventFilter(this);
}

void CategoryComboBox::keyPressEvent(QKeyEvent *event)
{
    if (!event->text().isEmpty() && HandleKey(event->text())) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool CategoryComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->text().isEmpty() && HandleKey(key->text()))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

bool CategoryComboBox::HandleKey(const QString &key)
{
    if (m_keyDown && m_keyDown(key))
        return true;
    if (key == QStringLiteral(":")) {
        // The whole text, the selected completion included, is the accepted name.
        QLineEdit *edit = lineEdit();
        edit->setText(edit->text() + QLatin1Char(':'));
        edit->deselect();
        edit->setCursorPosition(edit->text().length());
        return true;
    }
    return false;
}
