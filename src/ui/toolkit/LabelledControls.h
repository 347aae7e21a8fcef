#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <functional>

// A form's field label. Designers and code give the words without the colon;
// the label shows them with ":" appended. QLabel::setText shows text as given.
class ColonLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColonLabel)

public:
    explicit ColonLabel(const QString &words = QString(), QWidget *parent = nullptr);
    void SetText(const QString &words);
};

// A check box that labels an optional field; its caption ends in ":".
class ColonCheckBox final : public QCheckBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColonCheckBox)

public:
    explicit ColonCheckBox(const QString &words = QString(), QWidget *parent = nullptr);
    void SetCaption(const QString &words);
};

// A remark under a form's fields, shown with a leading "*".
class NoteLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteLabel)

public:
    explicit NoteLabel(const QString &words = QString(), QWidget *parent = nullptr);
    void SetText(const QString &words);
};

// An editable combo box that completes a typed name from its rows, in the
// field (the rest shown selected), whatever the letter case, and adds no row
// of its own. Return takes the completed name and then goes on to the
// window's default button, as it does in a field without a completion.
QComboBox *MakeCompletingCombo(QWidget *parent);

// Return in such a combo box: the completed name shown selected becomes the
// text. Runs before the box sees the key, so the key is left to go on.
void TakeCompletionOnReturn(QComboBox &combo);

// The combo's drop-down list is as wide as its longest entry (within the
// screen), so no entry shows cut, however narrow the combo itself.
void WidenListToEntries(QComboBox &combo);

// A text longer than its field shows its beginning whenever the field does
// not have the keyboard: once the user leaves it, and when code fills it.
// For an editable combo box pass the combo, which gets the focus events.
void ShowBeginningWhenLeft(QWidget &field);

// The category field: an editable combo of category paths ("Automobile:Fuel")
// with inline completion. Typing ":" accepts the completed name of the level
// being typed and goes on to a subcategory. The owner sees every typed key first through the KeyDown
// handler and takes a key by returning true.
class CategoryComboBox final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryComboBox)

public:
    explicit CategoryComboBox(QWidget *parent = nullptr);

    using KeyDownHandler = std::function<bool(const QString &key)>;
    void SetKeyDownHandler(KeyDownHandler handler) { m_keyDown = std::move(handler); }

protected:
    // Typed keys reach the combo, which hands them on to its line edit without
    // passing that edit's filters; keys sent to the edit itself come through
    // the filter.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the key was taken (by the owner or as the colon).
    bool HandleKey(const QString &key);

    KeyDownHandler m_keyDown;
};
