/*
 * Gives benchmark programs their main(): a temporary home, an offscreen Qt application, the runs
 * and an orderly teardown, with readings of memory and CPU time beside it. The environment is set
 * before QApplication is constructed, because Qt picks its platform there. The temporary folder is
 * declared before the application, so it is removed after the application is gone.
 */
#include "support/WidgetBenchMain.h"

#include "core/App.h"
#include "support/BenchCleanup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>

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
        // The kernel gives the figure in kB: "VmHWM:   204800 kB" becomes 200. Where the file or
        // the line is missing, the answer is 0.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double CpuSeconds()
{
    // Counts the time of all the process's threads but not time spent waiting, so a caller
    // measures work by the difference between two calls.
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

int RunRegisterBenchmarks(int argc, char **argv, const QString &ownMode, QString &home,
                          const std::function<QString(int count)> &makeFile,
                          const std::function<int(const QString &path)> &run)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString makeMode = QStringLiteral("--make-file=");
    const QString runMode = ownMode + QLatin1Char('=');
    if (!mode.startsWith(makeMode) && !mode.startsWith(runMode))
        return RunWidgetBenchmarks(argc, argv, [&home](const QString &folder) { home = folder; });
    QTemporaryDir folder;
    UseBenchHome(folder.path());
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Only the first "=" separates, and below only the first ":", so a path may contain either.
    const QString value = mode.section(QLatin1Char('='), 1);
    if (mode.startsWith(runMode))
        return run(value);
    home = folder.path();
    const QString made = makeFile(value.section(QLatin1Char(':'), 0, 0).toInt());
    const QString target = value.section(QLatin1Char(':'), 1);
    // QFile::copy does not overwrite, so an older target has to go first.
    QFile::remove(target);
    return QFile::copy(made, target) ? 0 : 1;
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
    // The database and the fixtures go while the application and the temporary folder still exist;
    // both end at the return.
    App::MainDatabase.reset();
    DeleteFixtures();
    return 0;
}

} // namespace BenchData
