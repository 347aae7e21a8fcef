#pragma once

#include "importexport/assistants/ImportAssistantParts.h"
#include "importexport/engines/OfxImport.h"

#include <QList>
#include <QString>

#include <functional>

class ThemedListBox;

// "Direct Connect Assistant": downloads the statements of the ticked Direct
// Connect accounts one after the other, after an optional look at the import
// rules. Each account's new transactions go through the duplicate review, and
// the main window's cached balance of the account is brought up to date. An
// account that fails is named in its error and the others still download.
// Cancel on the progress window ends the run: the accounts done before keep
// their statements, the one under way stores nothing.
class DirectConnectWindow final : public ImportAssistantWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirectConnectWindow)

public:
    enum Page { AccountPage = 0, ProgressPage = 1, FilterPage = 2 };

    explicit DirectConnectWindow(QWidget *parent = nullptr);
    ~DirectConnectWindow() override;

    QStackedWidget *MainPanel = nullptr;
    ThemedListBox *AcctList = nullptr;
    QLabel *StatusText = nullptr;
    QLabel *AccountText = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    // The accounts that failed in the last run, by id.
    QList<int> FailedAccounts;

    // Downloads one account (id, display name) and appends every account
    // that received transactions (the answer may hold statements of other
    // accounts too) with the ids of the stored ones; false when it failed
    // (the user has been told). Tests replace it; by default the Direct
    // Connect import.
    using Downloader = std::function<bool(int accountId, const QString &name,
                                          QList<OfxImport::FileResult::Received> &received)>;
    void SetDownloader(Downloader downloader) { m_download = std::move(downloader); }

    void OkCancelButtonsContainer1_OkAction() override;

private:
    void AcctList_Open();
    void PlaceOwnParts(int height) override;
    void RunDownload();

    QProgressBar *m_wheel = nullptr;
    Downloader m_download;
};

namespace UIHelpers {

// Shows the assistant modally (one at a time) and refreshes the main window
// after a run.
void OpenDirectConnectWindow();

} // namespace UIHelpers
