#pragma once

#include "ui/toolkit/HighContrastFriendlyWindow.h"

class HelpButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "QIF Export Assistant": asks for the file and writes the whole open data
// file into it as QIF. The browse button's save dialog starts the export at
// once; the window closes when it is done or cancelled, and stays for
// another try after a failure (the engine reports its own failures).
class ExportQifWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportQifWindow)

public:
    explicit ExportQifWindow(QWidget *parent = nullptr);
    ~ExportQifWindow() override;

    QPushButton *BrowseButton() const { return m_browse; }
    QPushButton *CancelButton() const { return m_cancel; }
    QPushButton *OKButton() const { return m_ok; }
    QLineEdit *FilenameField() const { return m_filename; }
    QProgressBar *ProgressWheel1() const { return m_wheel; }
    QLabel *WaitText() const { return m_wait; }

    // Checks the file name in FilenameField and runs the export.
    void OKButton_Action();

private:
    void BrowseButton_Action();
    void SetBusy(bool busy);

    QPushButton *m_browse = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_ok = nullptr;
    QLineEdit *m_filename = nullptr;
    QProgressBar *m_wheel = nullptr;
    QLabel *m_wait = nullptr;
    HelpButton *m_help = nullptr;
    // The name the user would not replace at the last try, for the chooser
    // to come back with.
    QString m_declined;
};

namespace UIHelpers {
// File > Export QIF...: opens the assistant, or brings the open one forward.
bool FileExportQifAction();
} // namespace UIHelpers
