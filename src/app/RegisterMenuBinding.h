#pragma once

class MainWindow;

// Binds the register's row commands (Delete, Mark Items as Cleared and
// Uncleared, Cut, Copy, Paste, the four Set items, View > Payee Info) to the
// main window's menu items by name, with their enabling.
void BindRegisterMenuItems(MainWindow &window);
