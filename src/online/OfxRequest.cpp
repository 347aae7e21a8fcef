/*
 * Runs a statement download against the bridge and supplies the settings, text conversions and
 * error handling shared with other online requests. GetStatement picks the bridge component for
 * the account kind, wraps its calls in a RequestFrame and hands that to RunReadingRequest, which
 * sends, retries after an unbalanced tag, or reports. The date-shift host piece is process-wide
 * state that is read when a download starts, so it has to be set before then.
 */
#include "online/OfxRequest.h"

#include "core/App.h"
#include "bridge/ReRIrar.h"
#include "platform/ofxkit/OfxTransport.h"

#include <QByteArray>
#include <QDir>

namespace OfxImport {

namespace {

// One string for the whole process, created on first use. SetDateShiftHostPiece writes through the
// returned reference and GetStatement reads it.
QString &dateShiftPiece()
{
    static QString piece;
    return piece;
}

// Month first, with month and day padded to two digits: 5 March 2024 becomes "03/05/2024".
QByteArray requestDate(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .toUtf8();
}

} // namespace

// The text is copied into the QString, so the result no longer depends on the component's buffer.
QString BridgeText(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

void SendCommonRequestSettings(const char *(*config)(const char *))
{
    config("OFXDateFormat=YYYYMMddHHmmss.xxx");
    config("DateFormat=MM/dd/yyyy hh:mm:ss a");
    // The temporary UTF-8 bytes live only until this statement ends, so the pointer is good for
    // the duration of the call and no longer.
    config((QStringLiteral("OFXLog=") + OfxLogPath()).toUtf8().constData());
}

QString ConnectErrorMessage(const QString &error)
{
    return QStringLiteral("The following error occurred while connecting to your financial institution:\n\n") + error;
}

bool IsUnbalancedTagError(const QString &errorText)
{
    return errorText.contains(QStringLiteral("unbalanced element tag"), Qt::CaseInsensitive);
}

void InitializeBridge()
{
    Initialize();
}

QString OfxLogPath()
{
    return QDir(App::GetAppDataFolder()).filePath(QStringLiteral("ofxlog.txt"));
}

// The position in the table is the code itself, so reordering the entries changes what is sent:
// "savings" matches the second entry and gives 1. An empty type gives 0.
int BankAccountTypeCode(const QString &type)
{
    static const char *const kTypes[] = {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"};
    for (int i = 0; i < 4; ++i) {
        if (type.compare(QLatin1String(kTypes[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

QString UnbalancedTagOfRequest(const QString &errorText)
{
    static const QString phrase = QStringLiteral("unbalanced element tag");
    static const QString marker = QStringLiteral("unbalanced element tag: ");
    const int at = errorText.indexOf(phrase, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const int full = errorText.indexOf(marker, 0, Qt::CaseInsensitive);
    // "Unbalanced element tag: MEMO" gives "MEMO"; whatever follows the marker is returned
    // untrimmed.
    if (full >= 0)
        return errorText.mid(full + marker.size());
    return errorText.mid(marker.size());
}

// The loop ends only by returning. With maxRepeats at 2 a request goes out at most three times;
// with 0 it goes out once, and even a cancel is reported.
bool RunReadingRequest(const RequestFrame &frame)
{
    for (int attempt = 0;; ++attempt) {
        // Checked before each attempt, so a Cancel between two attempts stops the next one.
        // Neither request nor report has been called for that attempt.
        if (OfxKit::AbortRequested())
            return false;
        const int code = frame.request();
        if (code == 0)
            return true;
        // The user's Cancel of a request that changes nothing: the caller
        // says so; no error window.
        if (code == OfxKit::ErrorCanceled && frame.maxRepeats > 0)
            return false;
        const QString error = frame.lastError();
        if (!IsUnbalancedTagError(error) || attempt >= frame.maxRepeats) {
            frame.report(error, code);
            return false;
        }
        // Names the unpaired tag to the component before the next attempt, for example
        // "ExtraTags=MEMO".
        frame.config(QStringLiteral("ExtraTags=") + UnbalancedTagOfRequest(error));
    }
}

void AbortOnlineRequest()
{
    // The bridge's requests run in its own copy of the kit; the institution
    // list is fetched by this program's, whose abort also keeps the further
    // requests of the operation from going out.
    Request_Abort();
    OfxKit::AbortExchange();
}

void SetDateShiftHostPiece(const QString &piece)
{
    dateShiftPiece() = piece;
}

bool GetStatement(const StatementRequest &r)
{
    // Only the calendar days count; the time of day is dropped.
    QDate start = r.start.date();
    QDate end = r.end.date();
    const QString piece = dateShiftPiece();
    // The empty check is needed because every string contains the empty string, which would shift
    // every request. A match in any of the three addresses is enough, whichever one is used below.
    // For example, 10 to 20 March becomes 8 to 19 March.
    if (!piece.isEmpty() && (r.bankUrl.contains(piece, Qt::CaseInsensitive) ||
                             r.creditCardUrl.contains(piece, Qt::CaseInsensitive) ||
                             r.investmentUrl.contains(piece, Qt::CaseInsensitive))) {
        end = end.addDays(-1);
        start = start.addDays(-2);
    }
    const QByteArray startText = requestDate(start);
    const QByteArray endText = requestDate(end);
    const QByteArray user = r.user.toUtf8(), password = r.password.toUtf8(), account = r.accountNumber.toUtf8(),
                     routing = r.routingNumber.toUtf8(), fid = r.fiId.toUtf8(), fiorg = r.fiOrg.toUtf8(),
                     broker = r.brokerId.toUtf8();
    const int typeCode = BankAccountTypeCode(r.bankAccountType);

    // The settings, the error text and the request must belong to the same component, so each
    // branch below replaces these together; the bank is the default.
    const char *(*config)(const char *) = BankStatement_Config;
    const char *(*lastError)() = BankStatement_GetLastError2;
    std::function<int()> send;
    if (r.investment) {
        config = InvStatement_Config;
        lastError = InvStatement_GetLastError2;
        const QByteArray url = r.investmentUrl.toUtf8();
        // Captured by value: the lambda holds its own byte arrays, so the pointers it passes are
        // valid at every attempt.
        send = [=] {
            return InvStatement_GetStatement(user.constData(), password.constData(), account.constData(),
                                             url.constData(), fid.constData(), fiorg.constData(), broker.constData(),
                                             startText.constData(), endText.constData(), "QWIN", "2100");
        };
    } else if (r.creditCard) {
        config = CCStatement_Config;
        lastError = CCStatement_GetLastError2;
        const QByteArray url = r.creditCardUrl.toUtf8();
        send = [=] {
            return CCStatement_GetStatement(user.constData(), password.constData(), account.constData(),
                                            url.constData(), fid.constData(), fiorg.constData(), startText.constData(),
                                            endText.constData(), "QWIN", "2100");
        };
    } else {
        const QByteArray url = r.bankUrl.toUtf8();
        send = [=] {
            return BankStatement_GetStatement(user.constData(), password.constData(), account.constData(),
                                              routing.constData(), url.constData(), fid.constData(),
                                              fiorg.constData(), startText.constData(), endText.constData(), typeCode,
                                              "QWIN", "2100");
        };
    }

    RequestFrame frame;
    frame.request = [&] {
        // The settings go again before every attempt.
        config((QStringLiteral("OFXLog=") + OfxLogPath()).toUtf8().constData());
        // Days without a time, unlike the full stamps of SendCommonRequestSettings.
        config("OFXDateFormat=YYYYMMdd");
        config("DateFormat=MM/dd/yyyy hh:mm:ss a");
        return send();
    };
    frame.lastError = [&] { return BridgeText(lastError()); };
    frame.config = [&](const QString &setting) { config(setting.toUtf8().constData()); };
    // The lambdas borrow locals and the caller's request by reference, which works because
    // RunReadingRequest finishes before this function returns.
    frame.report = [&](const QString &error, int code) { ShowStatementError(r.accountName, error, code); };
    return RunReadingRequest(frame);
}

void ShowStatementError(const QString &accountName, const QString &error, int code)
{
    App::ShowError(QStringLiteral("The following error occurred while connecting to your financial institution (") +
                       accountName + QStringLiteral("):\n\n") + error + QStringLiteral(" (") + QString::number(code) +
                       u')',
                   0, QStringLiteral("OFX.GetStatement"));
}

} // namespace OfxImport
