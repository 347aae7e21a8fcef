#include "support/WidgetBenchMain.h"

#include "core/App.h"
#include "support/BenchCleanup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace BenchData {

int RunWidgetBenchmarks(int argc, char **argv, const std::function<void(const QString &home)> &prepare)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare(home.path());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    App::MainDatabase.reset();
    DeleteFixtures();
    return 0;
}

} // namespace BenchData
