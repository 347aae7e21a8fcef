#pragma once

#include <QMainWindow>

// The one main window: carries the menu bar, and on closing (which ends the
// program) stores its geometry and writes all preferences. Its pages come
// with the main window frame.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(QWidget *parent = nullptr);

    // First showing: no data file is opened yet, so the welcome state stands.
    void InitiateWindow();

protected:
    void closeEvent(QCloseEvent *event) override;
};
