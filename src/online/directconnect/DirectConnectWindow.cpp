/*
 * Offers the accounts that have an OFX user name, then downloads the ticked ones in list order. OK
 * is pressed twice: on the account page it leads to the import rules, and on the rules page it
 * starts the run. The list carries the state between the two steps, with the ticks saying which
 * accounts to fetch and the row tags holding their ids. The run calls a replaceable download
 * function, and the accounts and new ids it reports drive the duplicate review, the stored total
 * and the balance refresh. At its end the run sets ButtonResult, which tells the opener to refresh
 * the main window.
 */
#include "online/directconnect/DirectConnectWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "importexport/assistants/DuplicateTransactionsWindow.h"
#include "importexport/assistants/ImportAssistantParts.h"
#include "importexport/assistants/ImportFilterPage.h"
#include "importexport/assistants/ImportOfxWindow.h"
#include "online/DirectConnect.h"
#include "online/OnlineProgress.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>
#include <optional>

namespace {

// The choosing height serves both the account page and the filter page; the progress page is shown
// in the lower one.
constexpr int kChoosingHeight = 380;
constexpr int kRunningHeight = 210;
// Rows of Accounts with this Type are left out of the list.
constexpr int kCategoryType = 10;

// The default for m_download. It appends to received and returns what the import engine reports,
// so RunDownload needs no knowledge of the database call.
bool importDirectConnect(int accountId, const QString &name, QList<OfxImport::FileResult::Received> &received)
{
    // This copy of the shared pointer keeps the database object alive until the import returns,
    // even if App::MainDatabase is reset meanwhile.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return false;
    GuiOfxQuestions questions;
    // The Cancel of the run's progress window also stops the storing, which
    // then leaves the account as it was.
    OfxImport::WalkContext walk;
    // True means go on. With no progress window open there is nobody to cancel, so the test yields
    // true and the import runs to its end.
    walk.proceed = [](int, int) {
        ProgressWindow *progress = ProgressWindow::Current();
        return !(progress && progress->CancelRequested());
    };
    return OfxImport::ImportDirectConnect(*db, accountId, name, received, questions, &walk);
}

} // namespace

DirectConnectWindow::DirectConnectWindow(QWidget *parent)
    : ImportAssistantWindow(
          parent, QStringLiteral("Direct Connect Assistant"),
          {QStringLiteral("AccountPage"), QStringLiteral("ProgressPage"), QStringLiteral("FilterPage")})
    , m_download(&importDirectConnect)
{
    // The panel and, further down, the button bar belong to the base class; these public members
    // are second names for the same widgets.
    MainPanel = m_panel;
    QWidget *accountPage = PageWidget(AccountPage);
    QWidget *progressPage = PageWidget(ProgressPage);
    ImportAssistants::MakePlainLabel(
        QStringLiteral("Label1"),
        QStringLiteral("Welcome to the Direct Connect Assistant, which will aide you in importing data directly from "
                       "your bank."),
        accountPage, {0, 0, 404, 36}, true);
    ImportAssistants::MakePlainLabel(QStringLiteral("FilenameText"),
                                     QStringLiteral("Select the accounts to connect to:"), accountPage,
                                     {0, 44, 404, 20});
    AcctList = new ThemedListBox(accountPage);
    AcctList->setObjectName(QStringLiteral("AcctList"));
    // The tick box in column 0, the account's name beside it.
    AcctList->SetColumnCount(2);
    AcctList->SetColumnWidths(QStringLiteral("22,*"));
    AcctList->SetHasHeading(false);

    m_wheel = new QProgressBar(progressPage);
    m_wheel->setObjectName(QStringLiteral("ProgressWheel1"));
    // A range of 0 to 0 turns the bar into a busy indicator, since the length of a download is not
    // known beforehand.
    m_wheel->setRange(0, 0);
    m_wheel->setTextVisible(false);
    m_wheel->setGeometry(0, 14, 16, 16);
    StatusText = ImportAssistants::MakePlainLabel(QStringLiteral("StatusText"),
                                                  QStringLiteral("Importing data, please wait..."), progressPage,
                                                  {24, 6, 380, 30});
    QFont big = StatusText->font();
    big.setPointSize(18);
    StatusText->setFont(big);
    AccountText =
        ImportAssistants::MakePlainLabel(QStringLiteral("AccountText"), QString(), progressPage, {0, 40, 404, 20});
    AccountText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    BuildFrameFooter(
        QStringLiteral("*It is highly recommended that you read the help manual regarding Direct Connect for some "
                       "very important notes."),
        QStringLiteral("Direct%20Connect.html"), kTallNote);
    OkCancelButtonsContainer1 = m_buttons;

    MainPanel->setCurrentIndex(AccountPage);
    SetWindowHeight(kChoosingHeight);
    AcctList_Open();
    AcctList->setFocus();
}

DirectConnectWindow::~DirectConnectWindow() = default;

// Works in three passes: ids from the query, a display name for each id, then the sorted rows into
// the list. Without an open database the list stays empty and OK asks for an account.
void DirectConnectWindow::AcctList_Open()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // Keyed by id, so two accounts that show the same name are both listed.
    struct Row
    {
        QString name;
        int id;
    };
    QList<Row> rows;
    try {
        // A row whose Type is NULL is left out as well, because the comparison with the parameter
        // is then not true.
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type <> ? AND "
                                                               "OfxUser IS NOT NULL AND OfxUser <> ''"),
                                                {kCategoryType});
        QList<int> ids;
        for (; !rs->eof(); rs->moveNext())
            ids << rs->fieldAt(0).integerValue();
        // The ids are all copied out and the record set let go before GenerateAccountName is
        // called, so the loop over names does not run inside an open query.
        rs.reset();
        for (int id : std::as_const(ids))
            rows.append({db->GenerateAccountName(id, false), id});
    } catch (const DatabaseException &) {
        // Shown; the list holds what could be read.
    }
    // Names compare without regard to case and the id settles ties, so the order is the same each
    // time: "savings" with id 7 comes after "Savings" with id 3.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.id < b.id;
    });
    AcctList->BeginUpdate();
    for (const Row &r : std::as_const(rows)) {
        const int row = AcctList->AddRow({QString(), r.name});
        // RunDownload reads the id back from this tag. The name in column 1 is for display and
        // messages and need not be unique.
        AcctList->SetRowTag(row, r.id);
        // Every account starts ticked, so the user unticks what should be left out.
        AcctList->SetCellCheck(row, 0, Qt::Checked);
    }
    AcctList->EndUpdate();
}

void DirectConnectWindow::PlaceOwnParts(int)
{
    // The list starts below the two labels and fills the rest of the panel, but never less than
    // 40: a panel 300 high gives 232, one 90 high gives 40 instead of 22.
    AcctList->setGeometry(0, 68, 404, std::max(40, MainPanel->height() - 68));
}

// The ticks are counted on each press, also on the filter page where the list is out of sight. On
// the progress page neither branch applies, so OK cannot start a second run.
void DirectConnectWindow::OkCancelButtonsContainer1_OkAction()
{
    int ticked = 0;
    for (int row = 0; row < AcctList->RowCount(); ++row)
        ticked += AcctList->CellCheck(row, 0) == Qt::Checked ? 1 : 0;
    if (ticked == 0) {
        Interaction::current().message(this, QStringLiteral("Please specify the account(s) you want to connect to."));
        AcctList->setFocus();
        return;
    }
    // The return keeps one press to one step: once the filter page is current, the next test would
    // otherwise start the download in the same call.
    if (MainPanel->currentIndex() == AccountPage) {
        ShowFilterPage(kChoosingHeight);
        return;
    }
    if (MainPanel->currentIndex() == FilterPage)
        RunDownload();
}

void DirectConnectWindow::RunDownload()
{
    ShowProgressPage(kRunningHeight);
    // Lets the progress page paint before the blocking work starts. User input is held back so
    // that no click can re-enter this window from here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    FailedAccounts.clear();
    int stored = 0;
    int contacted = 0;
    // Goes before failures in the closing text: a run with one failed account that is then
    // cancelled is reported as cancelled.
    bool cancelled = false;
    // Cancel ends the request under way and the run: the accounts done
    // before it keep their statements, the one under way stores nothing.
    std::optional<OfxImport::OnlineRequestProgress> progress;
    progress.emplace(QString(), this);
    for (int row = 0; row < AcctList->RowCount(); ++row) {
        if (AcctList->CellCheck(row, 0) != Qt::Checked)
            continue;
        // Asked only before another ticked account. A Cancel that arrives after the last one has
        // succeeded finds nothing to stop, and the run counts as finished.
        if (progress->WasCancelled()) {
            cancelled = true;
            break;
        }
        const int accountId = AcctList->RowTag(row).toInt();
        const QString name = AcctList->Cell(row, 1);
        AccountText->setText(QStringLiteral("Connecting to ") + name + QStringLiteral("..."));
        progress->Window().SetLabel(AccountText->text());
        repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // One account's failure (already told, naming it) does not keep the
        // others from their statements.
        ++contacted;
        try {
            QList<OfxImport::FileResult::Received> received;
            if (!m_download(accountId, name, received)) {
                // A download ended by Cancel also returns false. It is told apart here so that the
                // account does not land in FailedAccounts.
                if (progress->WasCancelled()) {
                    cancelled = true;
                    break;
                }
                FailedAccounts << accountId;
                continue;
            }
            // Each account that received statements has its own duplicate review and balance.
            QList<int> touched{accountId};
            for (const OfxImport::FileResult::Received &account : std::as_const(received)) {
                stored += static_cast<int>(account.newIds.size());
                if (!account.newIds.isEmpty() && App::MainDatabase) {
                    ImportAssistants::ReviewDuplicates(account.newIds, account.accountId, this);
                    repaint();
                }
                // The account asked for is in touched from the start, so its balance is refreshed
                // even when nothing came in. Others join once each: asking for 5 and receiving for
                // 5, 8 and 8 gives 5 and 8.
                if (!touched.contains(account.accountId))
                    touched << account.accountId;
            }
            if (App::MainDatabase)
                MainWindow::StoreAccountBalances(*App::MainDatabase, touched);
        } catch (const DatabaseException &) {
            FailedAccounts << accountId;
        } catch (const std::exception &exception) {
            // Caught inside the loop so that the next account still gets its turn.
            App::Event_UnhandledException(&exception);
            FailedAccounts << accountId;
        }
    }
    // The window gets its input back before it shows the outcome.
    progress.reset();

    AccountText->clear();
    m_wheel->hide();
    OkCancelButtonsContainer1->CancelButton()->setEnabled(true);
    OkCancelButtonsContainer1->CancelButton()->setDefault(true);
    OkCancelButtonsContainer1->CancelButton()->setFocus();
    // "Finished" only when every account was downloaded; otherwise what came in.
    if (cancelled)
        StatusText->setText(QStringLiteral("The download was cancelled. ") + ImportAssistants::StoredText(stored));
    else if (FailedAccounts.isEmpty())
        StatusText->setText(stored == 0 ? QStringLiteral("Finished. Nothing new was imported.")
                                        : QStringLiteral("Finished. ") + ImportAssistants::StoredText(stored));
    else
        StatusText->setText(QStringLiteral("%1 of %2 account(s) could not be downloaded. ")
                                .arg(FailedAccounts.size())
                                .arg(contacted) +
                            ImportAssistants::StoredText(stored));
    // The outcome takes the wheel's place and the account line's room.
    QFont outcome = StatusText->font();
    outcome.setPointSize(14);
    StatusText->setFont(outcome);
    StatusText->setWordWrap(true);
    StatusText->setGeometry(m_wheel->x(), 0, MainPanel->width(), MainPanel->height());
    // Set after a cancelled or partly failed run too, because accounts done earlier may have
    // stored transactions that the main window must show.
    ButtonResult = ButtonResultOk;
}

namespace UIHelpers {

void OpenDirectConnectWindow()
{
    DirectConnectWindow window;
    // Closing the assistant before a run leaves another result, and the main window is then not
    // refreshed.
    if (OpenWindow(&window, true, true, nullptr) != ButtonResultOk)
        return;
    if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
        main->RefreshWindowContents(true, true);
}

} // namespace UIHelpers
