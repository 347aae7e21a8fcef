#pragma once

class QWidget;

namespace MainWindowReset {

// Closes the data file: copies a remote file's working copy back (false,
// with nothing closed, when that fails), closes every visible top-level
// window but App::MainWindowPointer, closes the file and forgets the current
// account, budget and remote path. The main window's own no-file state is the
// caller's (App::ResetApp).
bool CloseDataFile();

// At quit, after CloseDataFile failed to write a remote file's working copy
// back: asks whether to end without writing back, and on Yes closes the file
// and every other window, leaving the working copy (and its work) where the
// question said. False, with nothing closed, otherwise.
bool CloseLeavingWorkingCopy(QWidget *parent);

// Closes the open file as it stands (nothing copied back, no other window
// closed) and forgets the current account, budget and remote path.
void ForgetDataFile();

} // namespace MainWindowReset
