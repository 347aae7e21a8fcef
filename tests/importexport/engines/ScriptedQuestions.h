#pragma once

#include "importexport/engines/ImportQuestions.h"

#include <QList>

// Answers an engine's questions from fixed values and remembers what was asked.
class ScriptedQuestions final : public ImportQuestions
{
public:
    std::optional<int> account;
    QString dateAnswer = ImportValues::kTagMonthDayYear;
    QList<bool> accountQuestions; // the bank flag of each question
    QList<DateSample> dateQuestions;

    std::optional<int> ChooseAccount(bool bank) override
    {
        accountQuestions << bank;
        return account;
    }
    QString AskDateFormat(const DateSample &sample) override
    {
        dateQuestions << sample;
        return dateAnswer;
    }
};
