#include "ui/toolkit/LabelledControls.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {

// A line edit keeps the Return that accepts its inline completion, so the
// window's default button would need a second Return. Taking the completion
// before the key arrives leaves the key nothing to accept, and it goes on.
class CompletionOnReturn final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            auto *combo = qobject_cast<QComboBox *>(watched);
            if (combo && (key == Qt::Key_Return || key == Qt::Key_Enter))
                TakeCompletionOnReturn(*combo);
        }
        return false;
    }
};

// Widens a combo's drop-down list to its longest entry each time it shows.
class ListToEntries final : public QObject
{
public:
    explicit ListToEntries(QComboBox *combo)
        : QObject(combo)
        , m_combo(combo)
    {
        combo->view()->setTextElideMode(Qt::ElideNone);
        if (QWidget *popup = combo->view()->parentWidget())
            popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type first: the popup also sends events while the combo is
        // being destroyed, when the combo must not be asked anything.
        if (event->type() != QEvent::Show)
            return false;
        QAbstractItemView *view = m_combo->view();
        QWidget *popup = view->parentWidget();
        if (watched != popup)
            return false;
        const int scrollBar = view->verticalScrollBar()->isVisible() ? view->verticalScrollBar()->width() : 0;
        const int wanted =
            view->sizeHintForColumn(0) + scrollBar + 2 * view->frameWidth() + (popup->width() - view->width());
        if (wanted <= popup->width())
            return false;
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
        return false;
    }

private:
    QComboBox *m_combo;
};

// Puts the caret of a field that does not have the keyboard at the start.
class BeginningWhenLeft final : public QObject
{
public:
    BeginningWhenLeft(QWidget *watched, QLineEdit *edit)
        : QObject(watched)
        , m_edit(edit)
    {
        watched->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [edit] {
            if (!edit->hasFocus())
                edit->setCursorPosition(0);
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::FocusOut)
            return false;
        // Opening the combo's own list or another window is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        // After the handlers of the leaving, which may set the text again
        // (and the caret with it at the end).
        QPointer<QLineEdit> edit = m_edit;
        QMetaObject::invokeMethod(
            this,
            [edit] {
                if (edit && !edit->hasFocus())
                    edit->setCursorPosition(0);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QLineEdit *m_edit;
};

} // namespace

void WidenListToEntries(QComboBox &combo)
{
    new ListToEntries(&combo);
}

void ShowBeginningWhenLeft(QWidget &field)
{
    auto *combo = qobject_cast<QComboBox *>(&field);
    QLineEdit *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(&field);
    if (edit)
        new BeginningWhenLeft(&field, edit);
}

QComboBox *MakeCompletingCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    combo->installEventFilter(new CompletionOnReturn(combo));
    return combo;
}

void TakeCompletionOnReturn(QComboBox &combo)
{
    QLineEdit *edit = combo.lineEdit();
    const QCompleter *completer = combo.completer();
    if (!edit || !completer || !edit->hasSelectedText())
        return;
    // Only a completion: the selection runs to the end of the text.
    if (edit->selectionEnd() != edit->text().size())
        return;
    const QString completion = completer->currentCompletion();
    if (!completion.isEmpty())
        edit->setText(completion);
}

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
    WidenListToEntries(*this);
}

void CategoryComboBox::keyPressEvent(QKeyEvent *event)
{
    if (!event->text().isEmpty() && HandleKey(event->text())) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        TakeCompletionOnReturn(*this);
    QComboBox::keyPressEvent(event);
}

bool CategoryComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->text().isEmpty() && HandleKey(key->text()))
            return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            TakeCompletionOnReturn(*this);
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
