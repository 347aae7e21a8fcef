#pragma once

#include <QByteArray>
#include <QString>

// The temporary folder this test process runs in (HOME points into it).
QString testRootFolder();
// A fresh, empty folder inside the test's temporary folder.
QString newTestFolder(const QString &name = QStringLiteral("work"));
// A file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString &path);
// The SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray fileHash(const QString &path);
