#include "ui/toolkit/LabelledControls.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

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
    // Category paths are long and a field narrow: the list shows them whole,
    // as wide as the longest, rather than cut in the middle.
    view()->setTextElideMode(Qt::ElideNone);
    if (QWidget *popup = view()->parentWidget())
        popup->installEventFilter(this);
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
    QWidget *popup = view()->parentWidget();
    if (watched == popup && event->type() == QEvent::Show) {
        const int scrollBar = view()->verticalScrollBar()->isVisible() ? view()->verticalScrollBar()->width() : 0;
        const int wanted = view()->sizeHintForColumn(0) + scrollBar + 2 * view()->frameWidth() +
                           (popup->width() - view()->width());
        if (wanted > popup->width()) {
            QRect place = popup->geometry();
            place.setWidth(wanted);
            // Kept on the screen: widened to the left where the right has no room.
            if (const QScreen *screen = popup->screen()) {
                const QRect area = screen->availableGeometry();
                place.setWidth(std::min(place.width(), area.width()));
                if (place.right() > area.right())
                    place.moveRight(area.right());
                if (place.left() < area.left())
                    place.moveLeft(area.left());
            }
            popup->setGeometry(place);
        }
    }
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
        // The completed name of the level being typed is accepted, and only
        // that: the completion's own deeper levels ("Transfer" completed to
        // "Transfer:Checking") are left for the user to type.
        QLineEdit *edit = lineEdit();
        QString accepted = edit->text();
        if (edit->hasSelectedText() && edit->selectionEnd() == accepted.length()) {
            const qsizetype start = edit->selectionStart();
            const qsizetype colon = accepted.indexOf(QLatin1Char(':'), start);
            if (colon != -1)
                accepted.truncate(colon);
        }
        edit->setText(accepted + QLatin1Char(':'));
        edit->deselect();
        edit->setCursorPosition(edit->text().length());
        return true;
    }
    return false;
}
