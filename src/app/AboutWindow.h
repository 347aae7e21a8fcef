#pragma once

#include "ui/toolkit/HighContrastFriendlyWindow.h"

class QLabel;

// Help > About Coinquill: the icon, the name, the version and the copyright.
// No buttons; the close box closes it.
class AboutWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutWindow)

public:
    explicit AboutWindow(QWidget *parent = nullptr);

    QLabel *AppIcon() const { return m_icon; }
    QLabel *VersionLabel() const { return m_version; }
    QLabel *CopyrightLabel() const { return m_copyright; }
    QLabel *AppNameLabel() const { return m_name; }

    // The long version text of this build: name and version, then after the
    // first ", " the copyright.
    static QString LongVersionText();
    // What the copyright label shows for a long version text: the part after
    // its first ", " with the first "(C)" (any case) as "©", broken after its
    // first sentence; the whole text when it holds no ", ".
    static QString CopyrightText(const QString &longVersion);

protected:
    void Event_Open() override;

private:
    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_version;
    QLabel *m_copyright;
};
