#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The frame every online OFX request runs in: the settings sent to the
// bridge component first, the program's OFX identity, a bounded repetition
// for an answer whose element tags do not pair up (reading requests only),
// and one error window for any other failure, under a location that makes
// the error report carry the OFX log.
namespace OfxImport {

// Resets every component of the bridge; the first step of each OFX entry.
void InitializeBridge();

// "ofxlog.txt" in the application data folder.
QString OfxLogPath();

// The bridge's code of an OFX bank account type: CHECKING 0, SAVINGS 1,
// MONEYMRKT 2, CREDITLINE 3, anything else 0 (letter case ignored).
int BankAccountTypeCode(const QString &type);

// The tag an "Unbalanced element tag: NAME" error text of a request names:
// everything after the marker; from the 24th character on when the text holds
// the phrase without the colon. Empty when the phrase is missing.
QString UnbalancedTagOfRequest(const QString &errorText);

// The bridge's text as a QString; empty for a null pointer.
QString BridgeText(const char *text);

// The settings a set-up or bill-pay request sends to its component before it
// asks: full OFX time stamps, the component's date format and the OFX log.
void SendCommonRequestSettings(const char *(*config)(const char *));

// The institution's error text under the sentence that says where it came from.
QString ConnectErrorMessage(const QString &error);

// Whether a component's error text declares an unbalanced element tag (letter
// case ignored): an answer the component could not read to the end.
bool IsUnbalancedTagError(const QString &errorText);

// How often a reading request is sent again after declaring an unbalanced tag.
constexpr int kMaxUnbalancedRetries = 2;

// Runs one reading request (statement, profile, account information,
// synchronisation): request() sends it and gives the bridge's result code,
// lastError() the component's error text, config() takes a setting. Retries
// at most kMaxUnbalancedRetries times after an unbalanced element tag and
// reports any other failure through report(errorText, code). True on success.
// A repeatable request that the user canceled (OfxKit::ErrorCanceled) is not
// reported: the window that ran it says so.
struct RequestFrame
{
    std::function<int()> request;
    std::function<QString()> lastError;
    std::function<void(const QString &)> config;
    std::function<void(const QString &errorText, int code)> report;
    // A request that changes something at the institution (a password change)
    // is never sent again: set this to 0 for one.
    int maxRepeats = kMaxUnbalancedRetries;
};
bool RunReadingRequest(const RequestFrame &frame);

struct StatementRequest
{
    QString user;
    QString password;
    QString accountNumber;
    QString routingNumber;
    QString fiId;
    QString fiOrg;
    QString brokerId;
    bool creditCard = false;
    QString accountName; // shown in the failure message only
    QString bankAccountType;
    bool investment = false;
    QString bankUrl;
    QString creditCardUrl;
    QString investmentUrl;
    QDateTime start;
    QDateTime end;
};

// Downloads the statement of one account into the bridge component of its
// kind (investment before credit card before bank). A failure is shown in the
// error window: "The following error occurred while connecting to your
// financial institution (NAME):", the component's text and its code.
bool GetStatement(const StatementRequest &request);

// Shows a statement download's failure in the error window, as GetStatement
// does: the account's name, the component's text and its code.
void ShowStatementError(const QString &accountName, const QString &error, int code);

// Ends the online request under way at once, for a progress window's Cancel;
// the request then fails as canceled. No further request goes out until
// OfxKit::ClearAbort: a Cancel between two requests of one operation (the
// payee list, then the payment) must not let the second one go.
void AbortOnlineRequest();

// A piece of a host name whose server wants the requested range moved back
// (two days at the start, one at the end); empty for none. Set by tests.
void SetDateShiftHostPiece(const QString &piece);

} // namespace OfxImport
