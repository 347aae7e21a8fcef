#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// An account's online banking (Direct Connect) settings, as the account
// editor keeps them while it is open and the set-up window fills them in. The
// password is clear text here only.
struct DirectConnectSettings
{
    QString User;
    QString Password;
    QString AccountNumber;
    QString RoutingNumber;
    QString BankAccountType; // "CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE" or empty
    QString BankUrl;
    QString CreditCardUrl;
    QString InvestmentUrl;
    QString BillPayUrl;
    QString FiOrg;
    QString FiId;
    QString FiBrokerId;
    QDateTime LastDate; // invalid for none

    bool operator==(const DirectConnectSettings &) const = default;
};

namespace DirectConnectSetup {

// Runs the Direct Connect set-up for an account of the given type, starting
// from the settings the editor holds (the password in clear text). Answers
// the new settings when the user confirmed, nothing when the set-up was
// cancelled or could not open (it has told the user why).
using Runner = std::function<std::optional<DirectConnectSettings>(QWidget *editor, int accountType,
                                                                  const DirectConnectSettings &current)>;

// Online banking installs its set-up window here. Until then, and after
// Register(nullptr), the account editor tells the user that online banking is
// not set up yet.
void Register(Runner runner);
std::optional<DirectConnectSettings> Run(QWidget *editor, int accountType, const DirectConnectSettings &current);

QString NotAvailableMessage();

} // namespace DirectConnectSetup
