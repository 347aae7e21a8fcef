#include "app/AboutWindow.h"

#include "core/App.h"
#include "ui/toolkit/Pictures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

// The label belongs to parent, which deletes it.
QLabel *centredLabel(QWidget *parent, const QRect &place, qreal pointSize)
{
    auto *label = new QLabel(parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Texts are the program's own, but never read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    label->setFont(font);
    return label;
}

} // namespace

AboutWindow::AboutWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_icon(new QLabel(this))
    , m_name(centredLabel(this, QRect(20, 74, 320, 30), 16))
    , m_version(centredLabel(this, QRect(20, 116, 320, 20), 9))
    , m_copyright(centredLabel(this, QRect(20, 144, 320, 44), 9))
{
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("About Coinquill"));
    setFixedSize(360, 208);
    m_icon->setObjectName(QStringLiteral("AppIcon"));
    // Centred by hand: 156 on each side of the 48 wide icon makes the window's 360.
    m_icon->setGeometry(156, 14, 48, 48);
    m_icon->setPixmap(Pictures::Icon_48());
    m_name->setObjectName(QStringLiteral("AppNameLabel"));
    m_name->setText(QStringLiteral("Coinquill"));
    m_version->setObjectName(QStringLiteral("VersionLabel"));
    m_copyright->setObjectName(QStringLiteral("CopyrightLabel"));
    m_copyright->setWordWrap(true);
}

QString AboutWindow::LongVersionText()
{
    return QStringLiteral("Coinquill ") + App::GetVersion()
           + QStringLiteral(", Copyright (C) 2026 Vantrel. All rights reserved.");
}

QString AboutWindow::CopyrightText(const QString &longVersion)
{
    const qsizetype comma = longVersion.indexOf(QStringLiteral(", "));
    if (comma < 0)
        return longVersion;
    QString text = longVersion.mid(comma + 2);
    const qsizetype mark = text.indexOf(QStringLiteral("(C)"), 0, Qt::CaseInsensitive);
    if (mark >= 0)
        text.replace(mark, 3, QStringLiteral("\u00A9"));
    // The holder on the first line, the reservation on the second.
    const qsizetype sentence = text.indexOf(QStringLiteral(". "));
    // Replaces the space and keeps the full stop, so "Holder. All" breaks after "Holder.". The
    // closing full stop has no space behind it and is not found.
    if (sentence >= 0)
        text.replace(sentence + 1, 1, QLatin1Char('\n'));
    return text;
}

void AboutWindow::Event_Open()
{
    m_version->setText(QStringLiteral("Version ") + App::GetVersion());
    m_copyright->setText(CopyrightText(LongVersionText()));
    // Centred on the screen of the window it is opened over.
    const QWidget *over = parentWidget() ? parentWidget() : App::MainWindowPointer;
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    // On an available area of 1920 by 1080 the centre is (959, 539) and the window's own is (179,
    // 103), so it goes to (780, 436). Without a screen it stays where it is.
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}
