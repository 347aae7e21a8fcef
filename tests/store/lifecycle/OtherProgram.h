#pragma once

#include "platform/sql/SqlDatabase.h"

#include "support/TestTree.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Another Coinquill program with a data file open and work of its own
// committed in it (data_file_holder_child).
class OtherProgram final
{
public:
    explicit OtherProgram(const QString &file)
    {
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(cq::test::BuiltProgram(CQ_HOLDER_CHILD), {file});
        m_process.waitForStarted(-1);
        // Waits for its word or its end, however slow the machine.
        while (!m_output.contains("ready\n") && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(30000);
            m_output += m_process.readAllStandardOutput();
        }
    }
    ~OtherProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(60000))
                m_process.kill();
        }
    }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    bool holds() const { return m_output.contains("ready\n"); }
    // Lets it write once more and end: 0 when that write went into its file.
    int finish()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(-1);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// What the other program wrote into the file at path.
inline QStringList holderWork(const QString &path)
{
    sqldb::Database db;
    db.setDatabaseFile(path);
    if (!db.connectReadOnly())
        return {QStringLiteral("<unreadable>")};
    QStringList notes;
    auto rows = db.select(QStringLiteral("SELECT Note FROM HolderWork ORDER BY rowid"));
    for (; rows && !rows->eof(); rows->moveNext())
        notes << rows->fieldAt(0).stringValue();
    rows.reset();
    db.close();
    return notes;
}

