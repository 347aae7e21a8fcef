#pragma once

#include "core/Money.h"
#include "importexport/engines/ImportValues.h"

#include <QString>

#include <optional>

// The questions an import engine asks the user. The import assistants answer
// them with the account choosers and the date-format question; tests and the
// import probe answer them from a script.
class ImportQuestions
{
public:
    virtual ~ImportQuestions() = default;

    // The account that receives the transactions; std::nullopt when the user
    // cancelled. bank: the file comes from the user's bank.
    virtual std::optional<int> ChooseAccount(bool bank) = 0;

    // One transaction of the file and the numbers of its date, in file order.
    struct DateSample
    {
        QString payee;
        Money amount;
        QString memo;
        QString accountName;
        ImportValues::DateNumbers numbers;
        QString dateText; // the date as the file writes it
    };
    // The order of the file's dates: one of the ImportValues tags, or
    // ImportValues::kTagCancel when the user cancelled.
    virtual QString AskDateFormat(const DateSample &sample) = 0;
};
