#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

// The program's one menu bar: File, Edit, View, Tools and Help. It holds no
// command logic; every menu and item has a name unique in the bar (its
// objectName), and handlers, enabling and lookups work through those names.
// An item whose "AutoEnable" property is false is available only when an
// enable-menu handler enables it (see MenuBinding).
class MainMenuBar final : public QMenuBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenuBar)

public:
    // The one instance, made on first use. The main window takes it as its
    // own menu bar (and so becomes its owner).
    static MainMenuBar *Instance();

    // The item of that name anywhere in the bar (a menu answers its menu
    // action), or nullptr.
    QAction *FindItem(const QString &name) const;
    // The menu of that name, or nullptr.
    QMenu *FindMenu(const QString &name) const;
    // Enables the named item; unknown names are ignored.
    void EnableItem(const QString &name);
    // Every item back to its start state: auto-enabled items on, others off.
    void ResetEnabling();
    // Removes separators that would stand first or last in their menu.
    void RemoveDanglingSeparators();

private:
    explicit MainMenuBar(QWidget *parent = nullptr);
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
};
