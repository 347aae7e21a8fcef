/*
 * Loads a text list of institutions over https and answers lookups by row and column from memory.
 * GetFiCount and GetFiField call the download first; it returns at once while entries are held and
 * tries the network again while there are none. Entries, last problem and host override live in
 * one static object, so setting another host does not replace a list already loaded until
 * ResetFinancialInstitutions has run.
 */
#include "online/FinancialInstitutions.h"

#include "platform/ofxkit/OfxTransport.h"
#include "prefs/Preferences.h"

#include <QUrl>

namespace OfxImport {

namespace {

constexpr int kTimeoutSeconds = 5;
// A list of every OFX institution there is stays far below this.
constexpr qint64 kMaxListBytes = 8 * 1024 * 1024;

struct ListState
{
    QStringList institutions;
    FiListProblem problem = FiListProblem::None;
    QString hostOverride;
    bool overridden = false;
};

ListState &state()
{
    static ListState s;
    return s;
}

} // namespace

QString InstitutionListHost()
{
    if (state().overridden)
        return state().hostOverride;
    return Preferences::LoadPref(QStringLiteral("InstitutionListHost")).value_or(QString()).trimmed();
}

void SetInstitutionListHost(const QString &host)
{
    state().overridden = !host.isEmpty();
    state().hostOverride = host.trimmed();
}

QString InstitutionListUrl(const QString &host)
{
    QString text = host.trimmed();
    if (text.isEmpty())
        return QString();
    // In a bare "host:8443" the part before the colon would be read as the scheme, so the prefix
    // must go in before parsing.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return QString();
    url.setPath(QStringLiteral("/autoupdate/financial-institutions.txt"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

QStringList ParseFinancialInstitutionList(const QByteArray &body)
{
    QString text = QString::fromUtf8(body);
    // CR LF must be replaced before the single CR; otherwise "A\r\nB" would become "A\n\nB" and
    // gain an empty entry.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList pieces = text.split(QLatin1Char('\n'));
    // A final line end leaves an empty piece after it; a last line without one
    // is an entry like the others.
    if (!pieces.isEmpty() && pieces.constLast().isEmpty())
        pieces.removeLast();
    // The first line is not an entry. "head\nA\nB\n" splits into head, A, B and an empty piece,
    // and A and B remain. An empty body has lost its single piece above, hence the check.
    if (!pieces.isEmpty())
        pieces.removeFirst();
    return pieces;
}

void DownloadFinancialInstitutionList()
{
    ListState &s = state();
    if (!s.institutions.isEmpty())
        return;
    const QString url = InstitutionListUrl(InstitutionListHost());
    if (url.isEmpty()) {
        s.problem = FiListProblem::NotConfigured;
        return;
    }
    const OfxKit::Exchange answer = OfxKit::GetHttps(url, kTimeoutSeconds, kMaxListBytes);
    if (answer.code != OfxKit::NoError) {
        s.problem = FiListProblem::Unreachable;
        return;
    }
    s.institutions = ParseFinancialInstitutionList(answer.body);
    s.problem = s.institutions.isEmpty() ? FiListProblem::Empty : FiListProblem::None;
}

FiListProblem LastFiListProblem()
{
    return state().problem;
}

int GetFiCount()
{
    DownloadFinancialInstitutionList();
    return static_cast<int>(state().institutions.size());
}

QString GetFiField(int index, int field)
{
    DownloadFinancialInstitutionList();
    const QStringList &list = state().institutions;
    if (index < 0 || index >= list.size() || field < 0 || field > 4)
        return QString();
    // A line with fewer fields than asked for gives an empty text, because value() falls back to a
    // default string.
    return list.at(index).split(QLatin1Char('\t')).value(field);
}

QString GetFiName(int index)
{
    return GetFiField(index, 0);
}
QString GetFiOrg(int index)
{
    return GetFiField(index, 1);
}
QString GetFiId(int index)
{
    return GetFiField(index, 2);
}
QString GetFiBrokerId(int index)
{
    return GetFiField(index, 3);
}
QString GetFiUrl(int index)
{
    return GetFiField(index, 4);
}

// The host override stays in place; only the entries and the problem go, so the next lookup
// downloads again.
void ResetFinancialInstitutions()
{
    state().institutions.clear();
    state().problem = FiListProblem::None;
}

} // namespace OfxImport
