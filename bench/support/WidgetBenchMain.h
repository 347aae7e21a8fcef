#pragma once

#include <QString>

#include <functional>

namespace BenchData {

// The whole main() of a benchmark program that needs widgets: HOME and the XDG
// folders point into a temporary folder (never the user's own), Qt runs
// offscreen unless a platform is named, prepare builds the data once with that
// folder before anything is timed, and the open data file and the fixtures
// given to DeleteAtEnd are dropped at the end.
int RunWidgetBenchmarks(int argc, char **argv, const std::function<void(const QString &home)> &prepare = {});

// HOME and the XDG folders pointed into folder, and Qt offscreen unless a
// platform is named: as the benchmarks run, for a program's own modes.
void UseBenchHome(const QString &folder);

// The peak of the process's resident memory so far, in MB.
double PeakMegabytes();

// The process's CPU time so far, in seconds.
double CpuSeconds();

// The main() of a register benchmark with modes of its own besides the
// benchmarks, each run in a process of its own as a user meets it:
//   --make-file=<count>:<path>  makeFile(count) builds the bench file of count
//                               transactions (with home() set to a fresh
//                               temporary folder) and it is copied to path;
//   <ownMode>=<path>            run(path) with that folder as HOME.
// Anything else runs the benchmarks, with home set to their folder.
int RunRegisterBenchmarks(int argc, char **argv, const QString &ownMode, QString &home,
                          const std::function<QString(int count)> &makeFile,
                          const std::function<int(const QString &path)> &run);

} // namespace BenchData
