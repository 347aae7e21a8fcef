#pragma once

#include "checks/CheckLayout.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <array>

class HelpButton;
class OkCancelButtonsContainer;
class QLineEdit;
class QPushButton;
class QToolButton;

// The thirteen positions of one check stock, each in a field with arrows that
// step it by a point. Print Test prints sample checks with the positions as
// typed; only OK stores them, for the stock given to Populate, and writes the
// preferences file. It reports no outcome.
class CalibrateChecksWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalibrateChecksWindow)

public:
    explicit CalibrateChecksWindow(QWidget *parent = nullptr);
    ~CalibrateChecksWindow() override;

    // Set by the opener for Print Test.
    int ChecksFirstPage = 1;
    bool Landscape = false;
    bool PayeeAddress = false;

    // Fills the fields with the stored positions of the stock (0 wallet, 1
    // standard); another value leaves them empty and makes OK store nothing.
    void Populate(int checkType);

    // The field of a layout value, by its index in CheckLayout order.
    QLineEdit *Field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }
    QToolButton *UpArrow(int index) const { return m_up[static_cast<std::size_t>(index)]; }
    QToolButton *DownArrow(int index) const { return m_down[static_cast<std::size_t>(index)]; }
    QPushButton *TestButton() const { return m_testButton; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }
    // The fields read as positions, in CheckLayout order.
    CheckLayout TypedLayout() const;

    void TestButton_Action();
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

private:
    void Step(int index, int by);
    void Guard(int index);

    std::array<QLineEdit *, CheckLayout::kFieldCount> m_fields{};
    std::array<QToolButton *, CheckLayout::kFieldCount> m_up{};
    std::array<QToolButton *, CheckLayout::kFieldCount> m_down{};
    QPushButton *m_testButton;
    HelpButton *m_helpButton;
    OkCancelButtonsContainer *m_buttons;
    int mCheckType = -1;
};
