#pragma once

#include "importexport/engines/ImportQuestions.h"

class QWidget;

// The engine's questions as the user sees them: the account chooser of the
// importer's kind and the date-format question as a sheet on the assistant.
class GuiImportQuestions final : public ImportQuestions
{
public:
    // owner: the assistant the date question is shown on.
    explicit GuiImportQuestions(QWidget *owner);

    std::optional<int> ChooseAccount(bool bank) override;
    QString AskDateFormat(const DateSample &sample) override;

private:
    QWidget *m_owner;
};
