#pragma once

#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

#include <csignal>
#include <sys/types.h>

// The process that a tracer started (its only child).
inline qint64 traceeOf(qint64 tracer)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(tracer));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').value(0).toLongLong();
}

// Another Coinquill program (data_file_work_child) run under strace, which
// stops it at the system calls its options inject SIGSTOP into; its calls on
// files are logged. start() waits, however slow the machine, until it is
// stopped at a moment where there() holds, letting it go on from earlier
// stops; finish() lets it go on from every later stop until it ends.
class SlowProgram final
{
public:
    // False (with a failure recorded) when the program could not be started
    // or never stopped where there() holds.
    bool start(const QString &strace, const QStringList &traceOptions, const QStringList &childArguments,
               const std::function<bool()> &there)
    {
        m_log = QDir(newTestFolder(QStringLiteral("log"))).filePath(QStringLiteral("calls"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(strace, QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), m_log}
                                    + traceOptions + QStringList{cq::test::BuiltProgram(CQ_WORK_CHILD)} + childArguments);
        EXPECT_TRUE(m_process.waitForStarted(60000));
        bool arrived = false;
        for (int waited = 0; waited < 12000 && m_process.state() == QProcess::Running; ++waited) {
            const int stops = int(calls().count("--- stopped by SIGSTOP ---"));
            if (stops > m_stopsSeen) {
                m_stopsSeen = stops;
                if (m_program == 0)
                    m_program = traceeOf(m_process.processId());
                if (there()) {
                    arrived = true;
                    break;
                }
                ::kill(pid_t(m_program), SIGCONT);
            }
            QThread::msleep(10);
        }
        EXPECT_TRUE(arrived) << "the slow program never stopped where it should";
        EXPECT_NE(m_program, 0);
        return arrived && m_program != 0;
    }
    // Its calls on files so far, one a line.
    QByteArray calls() const
    {
        QFile log(m_log);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    // Lets it go on, whether or not it has stopped again, until it ends; what
    // it told its user.
    QString finish()
    {
        for (int waited = 0; waited < 3000 && m_process.state() != QProcess::NotRunning; ++waited) {
            ::kill(pid_t(m_program), SIGCONT);
            m_process.waitForFinished(100);
        }
        EXPECT_EQ(m_process.state(), QProcess::NotRunning);
        return QString::fromUtf8(m_process.readAllStandardOutput());
    }
    int exitCode() const { return m_process.exitCode(); }
    // Kills it where it stopped, as a crash or kill -9 would, and waits for
    // its tracer to end.
    void kill()
    {
        if (m_program != 0)
            ::kill(pid_t(m_program), SIGKILL);
        m_process.waitForFinished(-1);
    }

private:
    QProcess m_process;
    QString m_log;
    qint64 m_program = 0;
    int m_stopsSeen = 0;
};
