#pragma once

#include <QApplication>

// The program's application class. Every event passes through notify, which
// is where an exception escaping any event handler is caught and handed to
// App::Event_UnhandledException, so the program keeps running. It also turns
// the platform's document, activation and shortcut events into the
// application object's events and menu updates.
class Application final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
};
