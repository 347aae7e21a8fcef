/*
 * Answers an HTTP request line with a status and a tab-separated list of institutions, taken from
 * a file or built in.
 */
#include "InstitutionList.h"

#include <QFile>

namespace InstitutionList {

Answer ForRequestLine(const QByteArray &requestLine, const QString &ownUrl, const QString &listFile)
{
    const QList<QByteArray> parts = requestLine.split(' ');
    // The path must match exactly, so an added query string gives 404.
    if (parts.size() < 2 || parts.at(1) != "/autoupdate/financial-institutions.txt")
        return {"HTTP/1.1 404 Not Found", "Not found\n"};
    // The file is read anew for each request, so edits show at once.
    if (!listFile.isEmpty()) {
        QFile file(listFile);
        if (!file.open(QIODevice::ReadOnly))
            return {"HTTP/1.1 500 Internal Server Error", "The list file cannot be read\n"};
        return {"HTTP/1.1 200 OK", file.readAll()};
    }
    QByteArray body = "Name\tFIORG\tFID\tBroker ID\tURL\n";
    body += "Coinquill Test Bank\tTESTBANK\t1234\tbroker.example.com\t" + ownUrl.toUtf8() + "\n";
    return {"HTTP/1.1 200 OK", body};
}

} // namespace InstitutionList
