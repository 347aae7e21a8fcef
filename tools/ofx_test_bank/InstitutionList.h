#pragma once

#include <QByteArray>
#include <QString>

// The institution list the test bank serves at
// "/autoupdate/financial-institutions.txt": a heading line and the bank itself
// (name, FIORG, FID, broker id and its own URL, TAB-separated), or the
// contents of listFile when one is given.
namespace InstitutionList {

// For a GET request line: the HTTP status line and the body.
struct Answer
{
    QByteArray status;
    QByteArray body;
};
Answer ForRequestLine(const QByteArray &requestLine, const QString &ownUrl, const QString &listFile);

} // namespace InstitutionList
