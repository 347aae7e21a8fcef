#include "support/WidgetBenchMain.h"

#include "core/App.h"
#include "support/BenchCleanup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace BenchData {

void UseHomeAndScreen(const QString &home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int RunWidgetBenchmarks(int argc, char **argv, const std::function<void(const QString &home)> &prepare)
{
    QTemporaryDir home;
    UseHomeAndScreen(home.path());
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
