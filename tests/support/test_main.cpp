// Entry point of every test program. Before Qt starts, HOME, the XDG folders
// and TMPDIR are pointed into a fresh temporary folder, so no test reads or
// writes the real user's preferences, documents or keyring.
#include "core/MainFileTypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

extern QString g_testRoot;

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/cq-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    g_testRoot = root.path();
    const QString home = root.filePath(QStringLiteral("home"));
    const struct
    {
        const char *name;
        QString path;
    } folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        {"XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime"))},
        {"TMPDIR", root.filePath(QStringLiteral("tmp"))},
        {"XDG_DOCUMENTS_DIR", home + QStringLiteral("/Documents")},
    };
    for (const auto &folder : folders) {
        QDir().mkpath(folder.path);
        qputenv(folder.name, QFile::encodeName(folder.path));
    }
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(home + QStringLiteral("/Documents"));
    // The authorities a test trusts are its own, whatever the shell exported.
    qunsetenv("SSL_CERT_FILE");
    qunsetenv("SSL_CERT_DIR");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Coinquill"));
    // The file kinds exist for the whole run, as the program makes them at start-up.
    MainFileTypes::_Initialize();
    return RUN_ALL_TESTS();
}
