#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class MainWindow;
class QLabel;
class ThemedListBox;

// The tools-and-reports page over the main window's controls: the report
// choices, Generate and Clear, the report area with its drill-downs and Go
// Back, saved reports (Save, Delete, loading one from the sidebar) and File >
// Print of the report on show. Every command that makes or changes the report
// on show runs one at a time: asked for while another runs, it runs after it,
// never inside it. Database errors have been shown by the fail-safe wrappers;
// the commands end quietly on them.
class ReportsPage final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportsPage)

public:
    explicit ReportsPage(MainWindow &window);
    ~ReportsPage() override;

    // The sidebar's preparation of the page: the three choice lists afresh,
    // nothing ticked, Delete disabled.
    void PopulateReportLists();
    // Puts a saved report's settings into the page and generates it.
    void LoadSavedReport(int reportId);

    void Generate();
    void Clear();
    void Save();
    void Delete();
    void GoBack();

    // The transactions of the given categories in every account and for every
    // payee over start..end, on the details panel with Go Back leading to the
    // overview; then switches to this page. For the overview's budget list.
    void ShowBudgetDetails(const QList<int> &categories, const QDate &start, const QDate &end);

    // File > Print on this page: the list or the chart on show.
    void PrintReport();

    // The drill-downs, as the double-click and the chart click run them.
    // column is the summary column clicked (0 or past the last: the whole report).
    void DrillDownFromRow(int row, int column);
    void DrillDownFromChart(int x, int y);
    void OpenDetailTransaction();

    // After transactions were written: the report on show, and the report
    // behind a details list, are made again from what they were made of,
    // keeping the selected row and the scroll position. Asked for while a
    // build of the page runs, it runs once after it, never inside it.
    void RefreshShownReport();

    // The "<All>" row and the other rows of a choice list stay consistent.
    static void ListCellAction(ThemedListBox &list, int row);

    // The last Generate's type and period, and for each list whether "<All>"
    // was ticked; Save stores these.
    int LastReportType() const { return m_lastType; }
    int LastReportPeriod() const { return m_lastPeriod; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Empties both report lists and the chart, and hides the heading and Go Back.
    void ClearShownReport();
    void ReportPeriodPopup_Change();
    void FillChoiceList(ThemedListBox &list, const QHash<QString, int> &nameToId);
    void ShowDetails(const QStringList &ranges, const QList<int> &payees, const QList<int> &categories,
                     bool expensesOnly, bool payeelessOnly);
    // The categories of mReportCategories that make up a parent row's figure:
    // the parent itself and its direct subcategories, one level as the engine keys them.
    QList<int> CategoriesUnder(int parent) const;
    // Fills the details list and keeps how, for RefreshShownReport.
    void FillDetails(std::function<void()> fill);
    // The summary list or the chart of the last Generate made again, its
    // totals line into heading.
    void MakeReportAgain(QLabel &heading);
    // A Custom Range summary's one period column is headed by its dates.
    void ShowCustomRangeHeading();
    // Shows the period heading whole, or cut with a mark where its column is
    // narrower.
    void FitPeriodHeading();
    void RefreshShownReportOnce();
    // Runs build, then the builds asked for while it ran in their order, then
    // a refresh asked for meanwhile, once; asked for while a build runs, it
    // only waits for its turn.
    void RunBuild(const std::function<void()> &build);
    void GenerateReport();
    void Guarded(void (ReportsPage::*command)());
    void Guarded2(const std::function<void()> &command);

    MainWindow &m_window;
    int m_lastType = 0;
    int m_lastPeriod = 0;
    bool m_allAccounts = false;
    bool m_allCategories = false;
    bool m_allPayees = false;
    std::function<void()> m_fillDetails;
    // A Custom Range summary's whole period heading; empty for other reports.
    QString m_periodHeading;
    QPointer<QWidget> m_summaryHeaderViewport;
    bool m_building = false;
    QList<std::function<void()>> m_waitingBuilds;
    bool m_refreshWaiting = false;
};
