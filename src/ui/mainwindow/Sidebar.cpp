/*
 * Builds the two-column list of pages, saved reports and account folders, keeps its balance column
 * filled and turns a selected row into the page on show. PopulateContentsList adds the top rows
 * and loads the balances. Expanding a folder raises ExpandRow, whose handler adds the child rows
 * and writes the balance column again. Folder totals come from the shared balance map and not from
 * the visible rows, so a collapsed folder still has its full total. A row's tag tells what it
 * stands for, while folder captions also serve as lookup keys for preferences and totals.
 * Selecting a row sets the current account and page in App first, then has the host prepare and
 * show that page.
 */
#include "ui/mainwindow/Sidebar.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/ContentsList.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int kFirstAccountType = 0;
constexpr int kLastAccountType = 6;
constexpr int kInvestmentType = 6;

// These captions are also keys: the expand and selection handlers compare a row's text with them,
// and expandedPreference repeats the same words. A changed caption has to change there too, or the
// folder's expanded state is no longer remembered.
const QString kReports = QStringLiteral("Reports");
const QString kClosed = QStringLiteral("Closed");

struct FolderKind
{
    const char *caption;
    const char *picture;
    // Points at the preference itself, so each rebuild reads its present value.
    bool *expanded;
};

// Indexed by account type.
const std::array<FolderKind, 7> &folderKinds()
{
    // The position in this table is the account type stored in the database, so entries can't be
    // reordered: Investments has to stay at 6 to agree with kInvestmentType. The totals array in
    // PopulateContentsListBalances has the same seven places.
    static const std::array<FolderKind, 7> kinds = {{
        {"Bank Accounts", "bank_16.png", &Preferences::BankExpanded},
        {"Credit Cards", "credit_16.png", &Preferences::CreditCardsExpanded},
        {"Cash Accounts", "cash_16.png", &Preferences::CashExpanded},
        {"Loans", "loan.png", &Preferences::LoansExpanded},
        {"Other Assets", "misc.png", &Preferences::OtherAssetsExpanded},
        {"Other Liabilities", "misc.png", &Preferences::OtherLiabilitiesExpanded},
        {"Investments", "investment_16.png", &Preferences::InvestmentsExpanded},
    }};
    return kinds;
}

// The folder preferences in the order the captions are compared when remembering.
bool *expandedPreference(const QString &caption)
{
    static const std::pair<const char *, bool *> order[] = {
        {"Bank Accounts", &Preferences::BankExpanded},
        {"Credit Cards", &Preferences::CreditCardsExpanded},
        {"Cash Accounts", &Preferences::CashExpanded},
        {"Loans", &Preferences::LoansExpanded},
        {"Investments", &Preferences::InvestmentsExpanded},
        {"Other Assets", &Preferences::OtherAssetsExpanded},
        {"Other Liabilities", &Preferences::OtherLiabilitiesExpanded},
        {"Closed", &Preferences::ClosedExpanded},
        {"Reports", &Preferences::ReportsExpanded},
    };
    for (const auto &[name, preference] : order) {
        if (caption == QLatin1String(name))
            return preference;
    }
    // A caption outside the table has no preference, and RememberContentsListExpanded then leaves
    // that row alone.
    return nullptr;
}

// The account type whose total a folder caption shows, -1 for none.
int folderType(const QString &caption)
{
    const auto &kinds = folderKinds();
    for (int type = 0; type < int(kinds.size()); ++type) {
        if (caption == QLatin1String(kinds[type].caption))
            return type;
    }
    // "Loans" gives 3, while "Closed" and "Reports" are not account types and end here, so no
    // total is written for them.
    return -1;
}

// Rows are added to the model off screen and shown once at the end.
class ListUpdate final
{
public:
    explicit ListUpdate(ContentsList &list)
        : m_list(list)
    {
        m_list.BeginUpdate();
    }
    // Ending the update in the destructor pairs it with BeginUpdate however the scope is left.
    ~ListUpdate() { m_list.EndUpdate(); }
    ListUpdate(const ListUpdate &) = delete;
    ListUpdate &operator=(const ListUpdate &) = delete;

private:
    ContentsList &m_list;
};

// The saved reports through the engine's plain select: a failure shows
// nothing and reads as no saved reports.
RecordSetPtr savedReports(AppDatabase &db, const QString &sql)
{
    return db.select(sql);
}

// What the balance column needs to know of each account's currency.
struct AccountCurrency
{
    // Lies outside the range of account types, so an entry without a real type would count in no
    // total.
    int type = -1;
    bool closed = false;
    double rate = 1.0; // units per unit of the base currency; 1 for the base itself
    int decimals = 2;
    QString prefix;
    QString suffix;
};

// Keyed by account id. The LEFT JOIN keeps an account whose currency row is missing, so its type
// and closed flag are still known.
QHash<int, AccountCurrency> accountCurrencies(AppDatabase &db)
{
    QHash<int, AccountCurrency> currencies;
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT a.ID, a.Type, a.Closed, c.BaseCurrency, c.Rate, c.Decimals, c.Prefix, c.Suffix "
                       "FROM Accounts a LEFT JOIN Currencies c ON c.ID = a.CurrencyID "
                       "WHERE a.Type >= ? AND a.Type <= ?"),
        {kFirstAccountType, kLastAccountType});
    for (; !rs->eof(); rs->moveNext()) {
        AccountCurrency currency;
        currency.type = rs->field(QStringLiteral("Type")).integerValue();
        currency.closed = rs->field(QStringLiteral("Closed")).booleanValue();
        // The base currency keeps the rate of 1 whatever its Rate field holds.
        if (!rs->field(QStringLiteral("BaseCurrency")).booleanValue())
            currency.rate = rs->field(QStringLiteral("Rate")).doubleValue();
        // A rate of 0 (a failed download) cannot be divided by; such a balance
        // counts unconverted rather than making the total infinite.
        if (currency.rate == 0.0 || !std::isfinite(currency.rate))
            currency.rate = 1.0;
        currency.decimals = rs->field(QStringLiteral("Decimals")).integerValue();
        currency.prefix = rs->field(QStringLiteral("Prefix")).stringValue();
        currency.suffix = rs->field(QStringLiteral("Suffix")).stringValue();
        currencies.insert(rs->field(QStringLiteral("ID")).integerValue(), currency);
    }
    return currencies;
}

} // namespace

SidebarHost::~SidebarHost() = default;

Sidebar::Sidebar(ContentsList &list, AccountBalanceDict &balances, SidebarHost &host)
    : m_list(list)
    , m_balances(balances)
    , m_host(host)
{
    // The connection lasts as long as the list and the lambda holds this object, so the Sidebar
    // has to live as long as the list can raise ExpandRow.
    QObject::connect(&list, &ThemedListBox::ExpandRow, &list, [this](int row) { ContentsList_ExpandRow(row); });
}

QString Sidebar::FolderCaption(int accountType)
{
    // Keeps the array access below in range; other types get an empty caption.
    if (accountType < kFirstAccountType || accountType > kLastAccountType)
        return QString();
    return QLatin1String(folderKinds()[accountType].caption);
}

void Sidebar::StoreBalance(int accountId)
{
    m_balances[accountId] = App::MainDatabase->GetAccountBalance(accountId, false);
}

// Makes the rows and the balance map afresh. It doesn't write the balance column itself: that is
// done by PopulateContentsListBalances, which ContentsList_ExpandRow calls at its end.
void Sidebar::PopulateContentsList()
{
    if (!App::MainDatabase)
        return;
    AppDatabase &db = *App::MainDatabase;
    UIHelpers::WaitCursor wait;
    // Emptied first, so that an id found in the map during the rebuild is known to have been
    // loaded by this rebuild.
    m_balances.clear();

    struct Rebuilding
    {
        bool &flag;
        explicit Rebuilding(bool &f) : flag(f) { flag = true; }
        // Cleared on every way out. A flag left set would make later expansions reuse old
        // balances.
        ~Rebuilding() { flag = false; }
    } rebuilding(m_rebuilding);
    // Declared after the flag's guard and so destroyed before it: the list's update ends while
    // m_rebuilding is still true.
    ListUpdate update(m_list);

    m_list.SetColumnCount(2);
    m_list.SetColumnAlignment(1, Qt::AlignRight);
    m_list.SetRelativeColumnWidths(QStringLiteral("65%,35%"));
    m_list.DeleteAllRows();

    // The pages and the reports folder show no balance, so their captions
    // take the whole width however wide the balances make their column.
    m_list.SpanWholeWidth(m_list.AddContentsRow(QStringLiteral("Overview"), ContentsListRowTag::Page(1),
                                                QStringLiteral("overview_16.png"), false));
    m_list.SpanWholeWidth(m_list.AddContentsRow(QStringLiteral("Configuration"), ContentsListRowTag::Page(3),
                                                QStringLiteral("configuration_16.png"), false));

    RecordSetPtr reports = savedReports(db, QStringLiteral("SELECT ID FROM SavedReports ORDER BY UPPER(Name)"));
    // Only whether a row exists matters here; the names are read when the folder is expanded. The
    // pointer is tested as well because a failed select counts as no reports.
    const bool haveReports = reports && !reports->eof();
    reports.reset();
    const int reportsRow = m_list.AddContentsRow(kReports, ContentsListRowTag::Folder(2),
                                                 QStringLiteral("tools_and_reports_16.png"), haveReports);
    m_list.SpanWholeWidth(reportsRow);
    if (haveReports)
        m_list.SetExpanded(reportsRow, Preferences::ReportsExpanded);

    // Every balance of the rebuild comes from one grouped statement rather
    // than a few statements per account.
    const QHash<int, Money> balances = db.GetAccountBalances();
    // Runs across all types, unlike openCount, which starts again for each. With two closed loans
    // and no open one there is no "Loans" folder, but the "Closed" folder appears.
    int closedCount = 0;
    for (int type = kFirstAccountType; type <= kLastAccountType; ++type) {
        int openCount = 0;
        {
            // The inner block releases this record set before a folder is added and expanded,
            // which can run queries of its own.
            RecordSetPtr rs =
                db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Closed FROM Accounts WHERE Type = ?"), {type});
            for (; !rs->eof(); rs->moveNext()) {
                if (rs->field(QStringLiteral("Closed")).booleanValue())
                    ++closedCount;
                else
                    ++openCount;
                const int id = rs->field(QStringLiteral("ID")).integerValue();
                const auto known = balances.constFind(id);
                // Closed accounts are stored too, since their rows under "Closed" show a balance.
                // An account missing from the grouped result is asked for singly.
                if (known != balances.constEnd())
                    m_balances[id] = *known;
                else
                    StoreBalance(id);
            }
        }
        if (openCount > 0) {
            const FolderKind &kind = folderKinds()[type];
            const int row = m_list.AddContentsRow(QLatin1String(kind.caption), ContentsListRowTag::Folder(type),
                                                  QLatin1String(kind.picture), true);
            m_list.SetCellStyle(row, 1, true, false);
            m_list.SetCellUnderlined(row, 1, true);
            // Comes after the row is complete, because the expand handler works from its caption
            // and tag.
            m_list.SetExpanded(row, *kind.expanded);
        }
    }

    if (closedCount > 0) {
        const int row =
            m_list.AddContentsRow(kClosed, ContentsListRowTag::ClosedFolder(), QStringLiteral("Folder_16.png"), true);
        m_list.SetExpanded(row, Preferences::ClosedExpanded);
    }
}

void Sidebar::ContentsList_ExpandRow(int row)
{
    if (!App::MainDatabase)
        return;
    AppDatabase &db = *App::MainDatabase;
    const QString caption = m_list.Cell(row, 0);

    if (caption == kReports) {
        RecordSetPtr rs = savedReports(db, QStringLiteral("SELECT ID, Name FROM SavedReports ORDER BY UPPER(Name)"));
        for (; rs && !rs->eof(); rs->moveNext()) {
            // A saved report has no balance either.
            m_list.SpanWholeWidth(
                m_list.AddChildRow(row, rs->field(QStringLiteral("Name")).stringValue(),
                                   ContentsListRowTag::Report(rs->field(QStringLiteral("ID")).integerValue()),
                                   QStringLiteral("doc_16.png")));
        }
    } else {
        RecordSetPtr rs;
        if (caption == kClosed) {
            rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Closed = '1'"));
        } else {
            // The folder's tag carries the account type, the same number PopulateContentsList
            // passed to Folder(type).
            const int type = ContentsListRowTag::NumberAfter(ContentsListRowTag::Text(m_list.RowTag(row)), 7);
            // A NULL in Closed counts as open. Compared with '0' alone, such an account would be
            // listed neither here nor under "Closed".
            rs = db.SqlSelectFailsafe(
                QStringLiteral("SELECT ID FROM Accounts WHERE (Closed = '0' OR Closed IS NULL) AND Type = ?"), {type});
        }
        // Collected before any row is added, because the order depends on generated names, which
        // the query can't sort by.
        std::vector<std::pair<QString, int>> accounts;
        for (; !rs->eof(); rs->moveNext()) {
            const int id = rs->field(QStringLiteral("ID")).integerValue();
            accounts.emplace_back(db.GenerateAccountName(id, true), id);
            // During a rebuild the balance just loaded is reused, which saves a query per account.
            // When a folder is expanded at another time, each listed account's balance is fetched
            // again.
            if (!m_rebuilding || !m_balances.contains(id))
                StoreBalance(id);
        }
        rs.reset();
        // Ordered by the name and then the id as text, so equal names keep a fixed order.
        std::sort(accounts.begin(), accounts.end(), [](const auto &a, const auto &b) {
            // The comparison is by character code, so capitals come before small letters. Ids
            // compare as text too: of two accounts named "Cash", id 10 comes before id 9, because
            // "1" sorts before "9".
            return a.first + QStringLiteral(";id=") + QString::number(a.second) <
                   b.first + QStringLiteral(";id=") + QString::number(b.second);
        });
        for (const auto &[name, id] : accounts)
            m_list.AddChildRow(row, name, ContentsListRowTag::Account(id), QStringLiteral("doc_16.png"));
    }
    // Fills the new rows, and the folder totals again, since stored balances may have changed
    // above.
    PopulateContentsListBalances();
}

// Has to run while the old rows are still there: PopulateContentsList deletes them and then
// expands the new folders from these preferences. A folder not in the list keeps its stored value.
void Sidebar::RememberContentsListExpanded()
{
    if (!App::MainDatabase)
        return;
    for (int row = 0; row < m_list.RowCount(); ++row) {
        // The tag is tested before the caption, so an account that happens to be named "Loans"
        // can't overwrite the folder's preference.
        if (!ContentsListRowTag::Text(m_list.RowTag(row)).contains(QStringLiteral("folder")))
            continue;
        if (bool *preference = expandedPreference(m_list.Cell(row, 0)))
            *preference = m_list.Expanded(row);
    }
}

void Sidebar::PopulateContentsListBalances()
{
    if (!App::MainDatabase)
        return;
    AppDatabase &db = *App::MainDatabase;
    const QHash<int, AccountCurrency> currencies = accountCurrencies(db);

    std::array<Money, 7> totals{};
    for (auto entry = m_balances.cbegin(); entry != m_balances.cend(); ++entry) {
        const int id = entry.key();
        const Money balance = entry.value();
        const auto found = currencies.constFind(id);
        // A balance whose account is no longer in the table, or has another type, is left out; the
        // test also keeps the index into totals valid.
        if (found == currencies.constEnd() || found->type < kFirstAccountType || found->type > kLastAccountType)
            continue;
        // A folder totals the accounts it lists: closed ones sit under
        // "Closed" and count in no total, as on the overview page.
        if (found->closed)
            continue;
        // Brought back to four decimals after every account, so each total is
        // the sum a user would get converting account by account.
        Money &total = totals[found->type];
        // The rate is units per base unit, hence the division. Two balances of 100 at a rate of 3
        // add 33.3333 each and give 66.6666, where one rounding at the end would give 66.6667.
        total = Money::fromDouble(total.toDouble() + balance.toDouble() / found->rate);
    }

    // Used with no prefix or suffix when no currency is marked as the base.
    int baseDecimals = App::BaseDecimalPlaces;
    QString basePrefix;
    QString baseSuffix;
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Currencies WHERE BaseCurrency = '1'"));
        if (!rs->eof()) {
            baseDecimals = rs->field(QStringLiteral("Decimals")).integerValue();
            basePrefix = rs->field(QStringLiteral("Prefix")).stringValue();
            baseSuffix = rs->field(QStringLiteral("Suffix")).stringValue();
        }
    }

    for (int row = 0; row < m_list.RowCount(); ++row) {
        const QString tag = ContentsListRowTag::Text(m_list.RowTag(row));
        if (tag.contains(QStringLiteral("folder"))) {
            const int type = folderType(m_list.Cell(row, 0));
            if (type >= 0)
                m_list.SetCell(row, 1, UIHelpers::FormatAmount(totals[type], false, baseDecimals, basePrefix, baseSuffix));
        } else if (tag.contains(QStringLiteral("account;"))) {
            // The text "account;" is eight characters long, so the id is read from after it.
            const int id = ContentsListRowTag::NumberAfter(tag, 8);
            const auto found = currencies.constFind(id);
            // Account rows show their own currency, unconverted, while folders show the base
            // currency. An account without an entry gets the defaults: two decimals and no symbol.
            const AccountCurrency currency = found != currencies.constEnd() ? *found : AccountCurrency{};
            m_list.SetCell(row, 1,
                           UIHelpers::FormatAmount(m_balances.value(id), false, currency.decimals, currency.prefix,
                                                   currency.suffix));
            m_list.SetCellStyle(row, 1, true, false);
        }
    }
    // Done last, when the cells it has to fit are all written.
    m_list.FitBalanceColumn();
}

// Works in a fixed order: close what is open on the old page, set the current account and page,
// prepare that page, then show it.
void Sidebar::ContentsList_Change()
{
    if (m_host.NoRefreshRight() || !App::MainDatabase)
        return;
    const int selected = m_list.ListIndex();
    const QString tag = selected < 0 ? QString() : ContentsListRowTag::Text(m_list.RowTag(selected));
    // With no row selected, or one without a tag, the present page stays as it is.
    if (tag.isEmpty())
        return;

    // Called while App still names the old account and page.
    m_host.CloseInlineWindows();
    // Copied now for the window title, which is set only after the host has done its work.
    const QString rowText = m_list.Cell(selected, 0);
    int savedReportId = -1;

    if (tag.contains(QStringLiteral("account"))) {
        App::CurrentAccountID = ContentsListRowTag::NumberAfter(tag, 8);
        App::CurrentPage = 4;
    } else if (tag.contains(QStringLiteral("report"))) {
        App::CurrentAccountID = -1;
        App::CurrentPage = 2;
        savedReportId = ContentsListRowTag::NumberAfter(tag, 7);
    } else if (tag.contains(QStringLiteral("folder"))) {
        // Of the folders only "Reports" switches the page; the account folders
        // prepare the page that is shown once more.
        if (rowText == kReports) {
            // Only the "Reports" folder's number is a page. An account folder's number is a type:
            // taken as a page, "Loans" with 3 would open Configuration.
            App::CurrentAccountID = -1;
            App::CurrentPage = ContentsListRowTag::NumberAfter(tag, 7);
        }
    } else {
        App::CurrentAccountID = -1;
        // A page row's tag is the bare page number.
        App::CurrentPage = m_list.RowTag(selected).toInt();
    }

    m_host.HideSearchField(true);

    switch (App::CurrentPage) {
    case 1:
        // The stored budget is looked up only while none is chosen. A missing row or a number
        // below 1 leaves -1, so the next visit to the overview looks again.
        if (App::CurrentBudgetId == -1) {
            RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
                QStringLiteral("SELECT BudgetId FROM VantrelCoinquill WHERE ID = '1'"));
            const int budget = rs->eof() ? 0 : rs->field(QStringLiteral("BudgetId")).integerValue();
            App::CurrentBudgetId = budget < 1 ? -1 : budget;
        }
        m_host.UpdateOverviewPage();
        break;
    case 2:
        // The lists are made afresh before the saved report is loaded; the other way round, its
        // settings would be wiped again.
        m_host.PopulateReportLists();
        if (savedReportId != -1)
            m_host.LoadSavedReport(savedReportId);
        break;
    case 4: {
        m_host.RefreshPage();
        // Exactly one of the two arguments is true, so an investment account and any other account
        // never get the same buttons.
        const bool investment = App::MainDatabase->GetAccountType(App::CurrentAccountID) == kInvestmentType;
        m_host.ShowRegisterButtons(!investment, investment);
        break;
    }
    case 3:
        m_host.PopulateConfigurationLists();
        break;
    default:
        break;
    }

    m_host.UpdateWindowTitle(rowText);
    m_host.RefreshBalances(true, false);
    // Comes after the preparation above, so the page appears already filled.
    m_host.ShowPage(App::CurrentPage);

    // Only the register has the search field, hidden earlier for every page. The focus is set
    // after ShowPage, when the register is on show.
    if (App::CurrentPage == 4) {
        m_host.HideSearchField(false);
        m_host.ResetSearchField();
        m_host.FocusRegisterList();
    }
}
