#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

class AppDatabase;
class QLabel;
class QPushButton;

namespace ImportFilterTraining {

// Writes one import rule per payee name that no rule has yet (names compared
// without regard to case), from the first transaction in id order that names
// the payee and a real category (a transfer's account counts). Existing rules
// are never changed. All rules land in one transaction: a database error
// (shown) rolls every one of them back and its DatabaseException passes on.
// Returns how many rules were written.
int Train(AppDatabase &db);

} // namespace ImportFilterTraining

// "Import Filter Trainer": explains the training, runs it on Start and closes.
class ImportFilterTrainerWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportFilterTrainerWindow)

public:
    explicit ImportFilterTrainerWindow(QWidget *parent = nullptr);
    ~ImportFilterTrainerWindow() override;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *StartButton = nullptr;

    void StartButton_Action();
    void CancelButton_Action();
};
