#include "app/GuiInteraction.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Coinquill"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel Coinquill"));

    GuiInteraction interaction;
    Interaction::install(&interaction);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vantrel Coinquill"));
    window.resize(1000, 700);
    window.show();

    const int result = QApplication::exec();
    Interaction::install(nullptr);
    return result;
}
