#pragma once

#include <QString>

// The temporary folder this test process runs in (HOME points into it).
QString testRootFolder();
// A fresh, empty folder inside the test's temporary folder.
QString newTestFolder(const QString &name = QStringLiteral("work"));
