#pragma once

namespace MainWindowReset {

// Closes the data file: copies a remote file's working copy back (false,
// with nothing closed, when that fails), closes every visible top-level
// window but App::MainWindowPointer, closes the file and forgets the current
// account, budget and remote path. The main window's own no-file state is the
// caller's (App::ResetApp).
bool CloseDataFile();

// Closes the open file as it stands (nothing copied back, no other window
// closed) and forgets the current account, budget and remote path.
void ForgetDataFile();

} // namespace MainWindowReset
