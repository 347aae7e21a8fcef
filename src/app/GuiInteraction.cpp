#include "app/GuiInteraction.h"

#include "app/ErrorWindow.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

void GuiInteraction::showError(const ErrorInfo &info)
{
    ErrorWindow window(info);
    runModal(&window, nullptr);
}

void GuiInteraction::beep()
{
    QApplication::beep();
}

void GuiInteraction::setWaitCursor(bool on)
{
    if (on) {
        if (m_waitDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (m_waitDepth > 0) {
            QApplication::restoreOverrideCursor();
            --m_waitDepth;
        }
    }
}

void GuiInteraction::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void GuiInteraction::message(QWidget *parent, const QString &text, const QString &explanation)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Information);
    // Messages quote names from the data file, which must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(explanation);
    box.setStandardButtons(QMessageBox::Ok);
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
}

int GuiInteraction::ask(QWidget *parent, const QString &text, const QString &explanation,
                        const QStringList &buttons, int defaultIndex, int cancelIndex)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(explanation);
    QList<QPushButton *> made;
    for (const QString &caption : buttons)
        made << box.addButton(caption, QMessageBox::ActionRole);
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(made[defaultIndex]);
    if (cancelIndex >= 0 && cancelIndex < made.size())
        box.setEscapeButton(made[cancelIndex]);
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
    const int index = static_cast<int>(made.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
    return index < 0 ? cancelIndex : index;
}

QString GuiInteraction::chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder,
                                       const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString GuiInteraction::chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                       const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
}

QString GuiInteraction::chooseFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

bool GuiInteraction::chooseColour(QWidget *parent, const QString &prompt, int &colour)
{
    const QColor initial((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    const QColor chosen = QColorDialog::getColor(initial, parent, prompt);
    if (!chosen.isValid())
        return false;
    colour = (chosen.red() << 16) | (chosen.green() << 8) | chosen.blue();
    return true;
}

void GuiInteraction::runModal(QWidget *window, QWidget *parent)
{
    // Over a parent it stays a dialog to the window manager: Qt::Sheet added to
    // a dialog's flags would make it a tool window with its own decoration.
    if (parent && !window->parentWidget())
        window->setParent(parent, (window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->exec();
        return;
    }
    // A plain window: show it modally and wait here until it is hidden or gone.
    QPointer<QWidget> guard(window);
    window->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    window->setAttribute(Qt::WA_ShowModal, true);
    window->show();
    QEventLoop loop;
    while (guard && guard->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

bool GuiInteraction::choosePrinter(QPrinter *printer, QWidget *parent)
{
    QPrintDialog dialog(printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}
