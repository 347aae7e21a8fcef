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

} // namespace BenchData
