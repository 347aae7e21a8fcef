#pragma once

// Where a kill trial finds the call to kill a child at when the file it
// names is not known beforehand (a leftover's name has a random part): the
// child is run once under strace, logged, not killed, and the call is
// counted as strace counts for its injections (each system call apart, in
// each process), so a second run of the same child, on the same files, is
// killed at that call with "-e inject=<call>:signal=SIGKILL:when=<number>".

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <QMap>

#include <optional>

struct CallNumber
{
    QString call;
    int when = 0;
};

// The first of the calls (strace's "trace=" list) that the child, run as
// program with arguments, makes with a line matching match; nothing when it
// makes none.
inline std::optional<CallNumber> callNumberOf(const QString &program, const QStringList &arguments,
                                              const QString &calls, const QRegularExpression &match)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    QTemporaryDir scratch;
    if (strace.isEmpty() || !scratch.isValid())
        return std::nullopt;
    const QString log = scratch.filePath(QStringLiteral("calls.log"));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(strace, QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                                      QStringLiteral("-e"), QStringLiteral("trace=") + calls, program}
                              + arguments);
    if (!process.waitForFinished(120000))
        return std::nullopt;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "<pid> <call>(<arguments>" with -f; a call another one interrupted
    // comes back as "<pid> <... <call> resumed>", which is no new call.
    static const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(\\w+)\\("));
    QMap<QString, int> counted;
    for (const QByteArray &bytes : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(bytes);
        const QRegularExpressionMatch call = line.match(text);
        if (!call.hasMatch())
            continue;
        const QString key = call.captured(1) + u' ' + call.captured(2);
        const int number = ++counted[key];
        if (match.match(text).hasMatch())
            return CallNumber{call.captured(2), number};
    }
    return std::nullopt;
}
