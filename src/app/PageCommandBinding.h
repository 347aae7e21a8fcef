#pragma once

class MainWindow;

// Binds the main window's Edit menu item commands (Add Item, Edit Item,
// Delete, Select All, Deselect All, View Item) and Open Remote File to the
// menu items of their names, and enables them by the page on show.
void BindPageCommands(MainWindow *window);
