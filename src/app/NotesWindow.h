#pragma once

#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <memory>

class AppDatabase;
class QPlainTextEdit;
class QPushButton;

// Tools > Notes: the one free text of the open data file. The text is read
// when the window opens and written back when it closes; its size and place
// are kept in the preferences.
//
// The stored notes are never put at risk: after a failed read the field stays
// empty and read-only and nothing is written back; a failed write keeps the
// window open with the text, so nothing the user typed is lost.
class NotesWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesWindow)

public:
    explicit NotesWindow(QWidget *parent = nullptr);

    QPlainTextEdit *NotesField() const { return m_field; }
    QPushButton *DateTimeButton() const { return m_button; }

    // Insert Date/Time: the date (short form) and the time (hours and
    // minutes) replace the selection or go in at the cursor.
    void DateTimeButton_Action();
    // Writes the text back; false (after the error was shown) when that
    // failed. Closing runs it.
    bool Event_Close();
    // The same write, for the closing of the data file before its copy goes
    // anywhere (a remote file's write-back): found by name, since the closing
    // knows no window of this kind.
    Q_INVOKABLE bool WriteBackWork() { return Event_Close(); }

    // The stamp Insert Date/Time puts in for a moment.
    static QString DateTimeStamp(const QDateTime &moment);

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_button;
    QPlainTextEdit *m_field;
    // The file the text came from: the text goes back there, or to the copy
    // Save As carried on in.
    std::weak_ptr<AppDatabase> m_database;
    bool m_readFailed = false;
    // The notes as the window showed them when it opened.
    QString m_shownText;
};
