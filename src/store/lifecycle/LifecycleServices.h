#pragma once

namespace DataHelpers {

// Closes the open data file: a remote file's working copy is written back
// first, and when that fails nothing is closed and the answer is false.
// Otherwise every window but the main window is closed, the file is closed,
// and the remote path, current account and budget are forgotten.
bool CloseDataFile();

// Gives the toolkit's file openers the opening of data files, the set-up
// assistant and CloseDataFile as the way to close the open file (the main
// window registers its own later). Called once at start-up.
void InstallFileOpeners();

} // namespace DataHelpers
