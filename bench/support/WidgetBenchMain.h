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

// What RunWidgetBenchmarks does before the application starts: HOME and the
// XDG folders in home, Qt offscreen unless a platform is named. For a
// program of widgets with a main of its own.
void UseHomeAndScreen(const QString &home);

} // namespace BenchData
