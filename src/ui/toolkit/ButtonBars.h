#pragma once

#include <QPushButton>
#include <QWidget>

// OK and Cancel, the button bar of most dialogs. The bar only reports clicks:
// closing the dialog and setting its ButtonResult are the host's business.
// Hosts may rename the buttons; the signals stay tied to the positions.
class OkCancelButtonsContainer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OkCancelButtonsContainer)

public:
    explicit OkCancelButtonsContainer(QWidget *parent = nullptr);

    QPushButton *OkButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }

Q_SIGNALS:
    void OkAction();
    void CancelAction();

private:
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Record, Cancel and Add More, the bar of the record editors. A host's Add More
// handling presses RecordButton first (RecordButton()->click()) and reports
// Add More only when that Record succeeded.
class RecordButtonsContainer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordButtonsContainer)

public:
    explicit RecordButtonsContainer(QWidget *parent = nullptr);

    QPushButton *RecordButton() const { return m_record; }
    QPushButton *CancelButton() const { return m_cancel; }
    QPushButton *AddMoreButton() const { return m_addMore; }

Q_SIGNALS:
    void RecordAction();
    void AddMoreAction();
    void CancelAction();

private:
    QPushButton *m_record;
    QPushButton *m_addMore;
    QPushButton *m_cancel;
};

// The page buttons of the main window. Push() runs the button's handler as a
// click does, even when the button is disabled or hidden, so menu commands and
// double-clicks share the button's code.
class PushBevelButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushBevelButton)

public:
    explicit PushBevelButton(const QString &caption = QString(), QWidget *parent = nullptr);

    void Push();

Q_SIGNALS:
    void Action();
};
