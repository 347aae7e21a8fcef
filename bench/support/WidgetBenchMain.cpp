#include "support/WidgetBenchMain.h"

#include "core/App.h"
#include "support/BenchCleanup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace BenchData {

void UseBenchHome(const QString &folder)
{
    qputenv("HOME", folder.toUtf8());
    qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/.local/share")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

double PeakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

int RunWidgetBenchmarks(int argc, char **argv, const std::function<void(const QString &home)> &prepare)
{
    QTemporaryDir home;
    UseBenchHome(home.path());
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
