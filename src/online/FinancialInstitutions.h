#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The list of financial institutions that speak OFX, fetched once per run
// from the institution list host ("/autoupdate/financial-institutions.txt",
// over https with the certificate checked) and kept in memory. Each entry is
// one line of five TAB-separated fields: name, FIORG, FID, broker id, URL.
namespace OfxImport {

// Why the list is empty, for the window that shows it.
enum class FiListProblem
{
    None,          // the list is loaded (or has not been asked for yet)
    NotConfigured, // no list host is set
    Unreachable,   // the host did not answer, refused the connection or its certificate
    Empty,         // the host answered with no entry
};

// The host the list comes from: the "InstitutionListHost" setting ("host",
// "host:port" or "https://host[:port]"), empty by default.
QString InstitutionListHost();
// Replaces the setting for this run (tests; an empty text restores it).
void SetInstitutionListHost(const QString &host);
// The list's address on a host; empty when the host is empty or names a
// scheme other than https.
QString InstitutionListUrl(const QString &host);

// Fills the list from the host while it is empty; a failure leaves it empty
// (the next use tries again) and is kept in LastFiListProblem.
void DownloadFinancialInstitutionList();
FiListProblem LastFiListProblem();

// The entries of a list file: every line after the first, a last line without
// a final line end included; any of CR, LF and CR LF ends a line.
QStringList ParseFinancialInstitutionList(const QByteArray &body);

int GetFiCount();
// Field 0-4 of entry index; empty when either is out of range.
QString GetFiField(int index, int field);
QString GetFiName(int index);
QString GetFiOrg(int index);
QString GetFiId(int index);
QString GetFiBrokerId(int index);
QString GetFiUrl(int index);

// Forgets the list and its problem (tests).
void ResetFinancialInstitutions();

} // namespace OfxImport
