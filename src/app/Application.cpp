/*
 * Routes Qt's application-level events into App: activation arrives by signal, file-open requests
 * through event, which QApplication::notify calls inside the try block here.
 */
#include "app/Application.h"

#include "app/MenuBinding.h"
#include "core/App.h"

#include <QFileOpenEvent>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Inactive, hidden and suspended states all count as deactivation, so moving between them
    // calls Event_Deactivate again.
    connect(this, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            App::Event_Activate();
        else
            App::Event_Deactivate();
    });
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        // A shortcut is matched right after this event; the items it may
        // trigger must carry their current enabled state by then.
        if (event->type() == QEvent::ShortcutOverride)
            MenuBinding::UpdateMenus();
        return QApplication::notify(receiver, event);
    } catch (const std::exception &exception) {
        // The pointer is valid only while this handler runs; a thrown object not derived from
        // std::exception is reported as nullptr.
        App::Event_UnhandledException(&exception);
    } catch (...) {
        App::Event_UnhandledException(nullptr);
    }
    return false;
}

bool Application::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        App::Event_OpenDocument(static_cast<QFileOpenEvent *>(event)->file());
        return true;
    }
    return QApplication::event(event);
}
