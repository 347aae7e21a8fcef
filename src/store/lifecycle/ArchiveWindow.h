#pragma once

#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <functional>

class ColonLabel;
class CustomDateControl;
class OkCancelButtonsContainer;
class QLabel;
class QRadioButton;
class QWidget;

// File > Archive Accounts: asks for the cut-off day, whether the archived
// transactions leave the open data file, and then for the archive's name,
// and runs the archive on App::MainDatabase. Modal; hands nothing back.
class ArchiveWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArchiveWindow)

public:
    explicit ArchiveWindow(QWidget *parent = nullptr);
    ~ArchiveWindow() override;

    // The menu command: opens the window modally over the main window while a
    // data file is open. refresh redraws the main window's page after a run.
    static bool OpenFromMenu(QWidget *parent, const std::function<void()> &refresh);

    CustomDateControl *DateField() const { return m_DateField; }
    ColonLabel *ArchiveTransactionsDateLabel() const { return m_ArchiveTransactionsDateLabel; }
    QRadioButton *DeleteRadio() const { return m_DeleteRadio; }
    QRadioButton *KeepRadio() const { return m_KeepRadio; }
    QLabel *PleaseWaitLabel() const { return m_PleaseWaitLabel; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_OkCancelButtonsContainer1; }

    // Called after a run that changed nothing as well as after one that did.
    void SetRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    // Whether the last run completed.
    bool Succeeded() const { return m_succeeded; }

private:
    void DateField_Open();
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();
    void SetRunning(bool running);

    ColonLabel *m_ArchiveTransactionsDateLabel;
    CustomDateControl *m_DateField;
    QRadioButton *m_DeleteRadio;
    QRadioButton *m_KeepRadio;
    QLabel *m_PleaseWaitLabel;
    OkCancelButtonsContainer *m_OkCancelButtonsContainer1;
    std::function<void()> m_refresh;
    bool m_succeeded = false;
};
