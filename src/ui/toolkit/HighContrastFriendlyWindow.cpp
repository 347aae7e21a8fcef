#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <QKeyEvent>

HighContrastFriendlyWindow::HighContrastFriendlyWindow(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
}

HighContrastFriendlyWindow::~HighContrastFriendlyWindow() = default;

void HighContrastFriendlyWindow::MakeHighContrastFriendly(QWidget *window)
{
    Q_UNUSED(window)
}

void HighContrastFriendlyWindow::EnsureOpen()
{
    if (m_opened)
        return;
    m_opened = true;
    MakeHighContrastFriendly(this);
    Event_Open();
    Q_EMIT Open();
}

void HighContrastFriendlyWindow::showEvent(QShowEvent *event)
{
    EnsureOpen();
    QDialog::showEvent(event);
}

void HighContrastFriendlyWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
