#include "app/GuiInteraction.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

namespace {

// What a window looked like to the window manager while it ran modally.
struct Seen
{
    Qt::WindowType type = Qt::Widget;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *parent = nullptr;
};

Seen runOver(QWidget *parent, QDialog *dialog)
{
    Seen seen;
    QTimer::singleShot(0, dialog, [dialog, &seen] {
        seen = {dialog->windowType(), dialog->windowModality(), dialog->parentWidget()};
        dialog->reject();
    });
    GuiInteraction().runModal(dialog, parent);
    return seen;
}

TEST(GuiInteractionModal, ADialogOverAParentStaysAWindowModalDialog)
{
    QWidget parent;
    for (Qt::WindowFlags flags : {Qt::WindowFlags(Qt::Dialog), Qt::Dialog | Qt::FramelessWindowHint,
                                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint}) {
        auto *dialog = new QDialog(nullptr, flags);
        const Seen seen = runOver(&parent, dialog);
        EXPECT_EQ(seen.type, Qt::Dialog) << flags; // never Qt::Tool
        EXPECT_EQ(seen.modality, Qt::WindowModal);
        EXPECT_EQ(seen.parent, &parent);
        delete dialog;
    }
}

} // namespace
