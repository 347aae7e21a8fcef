#pragma once

namespace DataHelpers {

// Gives the toolkit's file openers the opening of data files and the set-up
// assistant, and the opening its progress window; the main window registers
// the rest. Called once at start-up.
void InstallFileOpeners();

} // namespace DataHelpers
