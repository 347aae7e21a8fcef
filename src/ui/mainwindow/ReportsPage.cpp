/*
 * Makes the reports of the main window from the ticked choices, drills from a figure down to its
 * transactions and back, and saves, reloads, deletes and prints reports. GenerateReport reads the
 * controls and, once a report is on show, keeps what it was made from in the window and in the
 * m_last and m_all fields; drill-down, refresh and Save work from those, not from the controls.
 * Work that builds or clears a report goes through RunBuild, which runs one build at a time and
 * queues the others. Button and double-click commands go through Guarded or Guarded2, where a
 * database error ends them.
 */
#include "ui/mainwindow/ReportsPage.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/RunningFlag.h"
#include "platform/sql/SqlRecordSet.h"
#include "prefs/Preferences.h"
#include "reports/PieChart.h"
#include "reports/ReportLists.h"
#include "reports/SaveReportWindow.h"
#include "reports/printing/ListPrinting.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "ui/mainwindow/ContentsList.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/DateRangeWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <utility>

using namespace Reporting;

namespace {

// The values of ReportPanel. MainWindow's copy to the spreadsheet tests 1 and 3 as plain numbers,
// so renumbering here has to be followed there.
enum ReportPanelValue { PanelEmpty = 0, PanelSummary = 1, PanelChart = 2, PanelDetails = 3 };

const QString kNoData = QStringLiteral("There is not report data available for the options you specified.");
const QString kAll = QStringLiteral("all");

// The tag of an entry is its place in the list, so the order of the texts fixes the codes: the
// fifth report type gets 4, which GenerateReport takes as the chart. Saved reports store these
// tags, so a text put in the middle would change what they mean.
void fillPopup(QComboBox *popup, const QStringList &texts)
{
    // Without the block, refilling the period popup would raise its change signal for every step.
    QSignalBlocker block(popup);
    popup->clear();
    for (int i = 0; i < texts.size(); ++i)
        popup->addItem(texts[i], i);
    popup->setCurrentIndex(0);
}

// Gives -1 when nothing is selected, which matches no report type.
int selectedTag(const QComboBox *popup)
{
    return popup->currentIndex() < 0 ? -1 : popup->currentData().toInt();
}

// The ids of the ticked rows in list order; the untagged "<All>" row gives 0.
QList<int> tickedIds(const ThemedListBox &list)
{
    // With "<All>" and the rows of ids 3 and 7 ticked, the result is 0, 3, 7. An empty result
    // means that nothing is ticked, which GenerateReport refuses.
    QList<int> ids;
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.CellCheck(row, 0) == Qt::Checked)
            ids.append(list.RowTag(row).isValid() ? list.RowTag(row).toInt() : 0);
    }
    return ids;
}

// Looking at row 0 is enough, as ListCellAction takes the tick from "<All>" as soon as another row
// is acted on.
bool allTicked(const ThemedListBox &list)
{
    return list.RowCount() > 0 && list.CellCheck(0, 0) == Qt::Checked;
}

// The text stored in SavedReports and read back by LoadSavedReport: "all", or the ids with commas
// between them, so 4 and 9 give "4,9".
QString idListText(bool all, const QList<int> &ids)
{
    if (all)
        return kAll;
    QStringList parts;
    for (int id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

// A number at the start of text, 0 when there is none.
int leadingId(const QString &text)
{
    // One sign and then digits are taken: "12 x" gives 12 and "-3" gives -3. A sign alone, or no
    // digit at all, fails to convert and gives 0.
    int end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    while (end < text.size() && text[end].isDigit())
        ++end;
    return text.left(end).toInt();
}

// What a heading's section takes beside its text: the style's margins and
// the room of a sort mark.
int periodHeadingMargins(const ThemedListBox &list)
{
    const QStyle *style = list.horizontalHeader()->style();
    return 2 * style->pixelMetric(QStyle::PM_HeaderMargin) + style->pixelMetric(QStyle::PM_HeaderMarkSize) + 4;
}

} // namespace

// The window is the QObject parent, so Qt deletes the page with it. The window's controls must
// already exist, since they are filled and connected here.
ReportsPage::ReportsPage(MainWindow &window)
    : QObject(&window), m_window(window)
{
    MainWindow &w = m_window;
    fillPopup(w.ReportTypePopup(), {QStringLiteral("Cash Flow (Where money is going/coming from)"),
                                    QStringLiteral("Cash Flow with transaction details"),
                                    QStringLiteral("Tax-Related Cash Flow (for tax returns)"),
                                    QStringLiteral("Tax-Related Cash Flow with transaction details"),
                                    QStringLiteral("Expenses Pie Chart (Spending by category)")});
    fillPopup(w.ReportPeriodPopup(),
              {QStringLiteral("This Month"), QStringLiteral("Last Month"), QStringLiteral("Last 3 Months"),
               QStringLiteral("Last 6 Months"), QStringLiteral("Last 9 Months"), QStringLiteral("Last 12 Months"),
               QStringLiteral("Custom Range")});
    fillPopup(w.ReportSubtotalPopup(),
              {QStringLiteral("Category"), QStringLiteral("Parent Category"), QStringLiteral("Payee")});
    // The totals line is long: in the plain system font it fits beside Save and Delete.
    QFont headingFont = w.ReportHeadingLabel()->font();
    headingFont.setBold(false);
    w.ReportHeadingLabel()->setFont(headingFont);
    connect(w.ReportPeriodPopup(), &QComboBox::currentIndexChanged, this, [this] { ReportPeriodPopup_Change(); });

    for (ThemedListBox *list : {w.ReportAcctList(), w.ReportCatList(), w.ReportPayeeList()}) {
        list->CustomBgColor = QColor(static_cast<QRgb>(Preferences::BackColor));
        list->CustomBgColor2 = QColor(static_cast<QRgb>(Preferences::BackColor2));
        list->CustomTextColor = QColor(static_cast<QRgb>(Preferences::AppTextColor));
        list->CustomGridLineColor = QColor(224, 224, 244);
        // The list box draws a check box alone in its cell: the box gets a
        // narrow column of its own and the name the one beside it.
        list->SetColumnCount(2);
        list->SetHasHeading(false);
        list->SetColumnWidths(QStringLiteral("22,*"));
        // Reached when the user acts on a check box; Space takes the same way through eventFilter,
        // which calls ListCellAction itself.
        connect(list, &ThemedListBox::CellAction, this, [list](int row, int) { ListCellAction(*list, row); });
        list->installEventFilter(this);
    }
    for (ThemedListBox *list : {w.ReportList(), w.ReportListDetails()}) {
        list->CustomBgColor = QColor(static_cast<QRgb>(Preferences::BackColor));
        list->CustomBgColor2 = QColor(static_cast<QRgb>(Preferences::BackColor2));
        list->CustomTextColor = QColor(static_cast<QRgb>(Preferences::AppTextColor));
        list->CustomGridLineColor = QColor(224, 224, 244);
        list->SetDefaultRowHeight(2 * Preferences::GridFontSize);
        list->CustomTextSize = Preferences::GridFontSize;
        InstallAmountColours(*list);
        connect(list, &ThemedListBox::MouseExit, this, [] { UIHelpers::ShowWaitCursor(false); });
        list->installEventFilter(this);
    }
    // Column 1 is the first period's column. Fitting changes only the heading's text and not the
    // width, so this does not set itself off again.
    connect(w.ReportList()->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == 1)
            FitPeriodHeading();
    });
    // Tool tip events of a header go to its viewport, so the filter sits there. The pointer is
    // kept so that eventFilter can compare it without asking the window.
    m_summaryHeaderViewport = w.ReportList()->horizontalHeader()->viewport();
    m_summaryHeaderViewport->installEventFilter(this);
    // The column matters as well as the row: a click on a period's cell narrows the details to
    // that period.
    connect(w.ReportList(), &ThemedListBox::DoubleClick, this, [this] {
        const QModelIndex current = m_window.ReportList()->currentIndex();
        const int column = current.isValid() ? current.column() : 0;
        Guarded2([this, column] { DrillDownFromRow(m_window.ReportList()->ListIndex(), column); });
    });
    connect(w.ReportListDetails(), &ThemedListBox::DoubleClick, this,
            [this] { Guarded(&ReportsPage::OpenDetailTransaction); });
    connect(w.ReportChartCanvas(), &Canvas::MouseDown, this,
            [this](int x, int y) { Guarded2([this, x, y] { DrillDownFromChart(x, y); }); });
    // Repaints come from the recorded picture, so uncovering or redrawing the canvas needs no
    // database read.
    w.ReportChartCanvas()->PaintHandler = [this](QPainter &painter) {
        if (m_window.mReportChartPic)
            painter.drawPicture(0, 0, *m_window.mReportChartPic);
    };
    connect(w.ReportBackButton(), &QPushButton::clicked, this, [this] { Guarded(&ReportsPage::GoBack); });
    connect(w.OkCancelButtonsContainer1(), &OkCancelButtonsContainer::OkAction, this,
            [this] { Guarded(&ReportsPage::Generate); });
    connect(w.OkCancelButtonsContainer1(), &OkCancelButtonsContainer::CancelAction, this,
            [this] { Guarded(&ReportsPage::Clear); });
    // In this container OK stands for Save and Cancel for Delete, which is why the code elsewhere
    // enables and disables its CancelButton.
    connect(w.SaveDeleteContainer(), &OkCancelButtonsContainer::OkAction, this,
            [this] { Guarded(&ReportsPage::Save); });
    connect(w.SaveDeleteContainer(), &OkCancelButtonsContainer::CancelAction, this,
            [this] { Guarded(&ReportsPage::Delete); });
}

ReportsPage::~ReportsPage() = default;

void ReportsPage::Guarded(void (ReportsPage::*command)())
{
    Guarded2([this, command] { (this->*command)(); });
}

// Only DatabaseException ends here; any other exception passes on to the caller.
void ReportsPage::Guarded2(const std::function<void()> &command)
{
    // The failing wrapper has shown the error; the command just ends, and the
    // wait cursor it may have set does not outlive it.
    try {
        command();
    } catch (const DatabaseException &) {
        UIHelpers::ShowWaitCursor(false);
    }
}

// ---- choices -----------------------------------------------------------------

void ReportsPage::PopulateReportLists()
{
    // The choices start afresh: no report of earlier choices stays beside them.
    ClearShownReport();
    // ClearShownReport leaves the panel and the Save and Delete buttons alone, so they are put
    // back here.
    m_window.ReportPanel()->SetValue(PanelEmpty);
    m_window.SaveDeleteContainer()->hide();
    m_window.SaveDeleteContainer()->CancelButton()->setEnabled(false);
    // No popup is passed, only a map to fill: the names and ids are wanted for the tick lists.
    UIHelpers::NameToIdMap accounts;
    UIHelpers::PopulateAccountPopup(nullptr, &accounts);
    FillChoiceList(*m_window.ReportAcctList(), accounts);
    UIHelpers::NameToIdMap categories;
    UIHelpers::PopulateCategoryPopup(nullptr, false, &categories);
    FillChoiceList(*m_window.ReportCatList(), categories);
    UIHelpers::NameToIdMap payees;
    UIHelpers::PopulatePayeePopup(nullptr, &payees);
    FillChoiceList(*m_window.ReportPayeeList(), payees);
}

// Row 0 becomes "<All>" without a tag, and each later row carries its id as tag. tickedIds,
// allTicked and LoadSavedReport all count on this layout.
void ReportsPage::FillChoiceList(ThemedListBox &list, const QHash<QString, int> &nameToId)
{
    // The keys of a hash come in no useful order, hence the sort, which ignores case.
    QStringList names = nameToId.keys();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    list.BeginUpdate();
    list.DeleteAllRows();
    list.SetCellCheck(list.AddRow({QString(), QStringLiteral("<All>")}), 0, Qt::Unchecked);
    for (const QString &name : names) {
        const int row = list.AddRow({QString(), name});
        list.SetRowTag(row, nameToId.value(name));
        list.SetCellCheck(row, 0, Qt::Unchecked);
    }
    list.EndUpdate();
}

// Expects the acted-on row to have its new state already. "<All>" passes its state, ticked or not,
// to all rows below it. An action on another row takes the tick from "<All>", which would no
// longer be true; ticking every row by hand does not tick it again.
void ReportsPage::ListCellAction(ThemedListBox &list, int row)
{
    if (row == 0) {
        const int state = list.CellCheck(0, 0);
        list.BeginUpdate();
        for (int r = 1; r < list.RowCount(); ++r)
            list.SetCellCheck(r, 0, state);
        list.EndUpdate();
    } else if (list.RowCount() > 0 && list.CellCheck(0, 0) == Qt::Checked) {
        list.SetCellCheck(0, 0, Qt::Unchecked);
    }
}

bool ReportsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Compared before anything is asked of the window, whose lists may be
    // going while their last events pass here.
    if (watched == m_summaryHeaderViewport && event->type() == QEvent::ToolTip) {
        QHeaderView *summaryHeader = m_window.ReportList()->horizontalHeader();
        const auto *help = static_cast<QHelpEvent *>(event);
        const int column = summaryHeader->logicalIndexAt(help->pos());
        const QString shown = m_window.ReportList()->Model()->Heading(column);
        // The tip appears only when the heading on show differs from the full dates, that is when
        // FitPeriodHeading had to cut it.
        if (column == 1 && !m_periodHeading.isEmpty() && shown != m_periodHeading)
            QToolTip::showText(help->globalPos(), m_periodHeading, summaryHeader);
        else
            QToolTip::hideText();
        // The event is taken in either case, so the header does not go on to handle the tool tip
        // itself.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        MainWindow &w = m_window;
        auto *list = qobject_cast<ThemedListBox *>(watched);
        // The keyboard's way to tick a choice: Space on the current row.
        if (list && key->key() == Qt::Key_Space &&
            (list == w.ReportAcctList() || list == w.ReportCatList() || list == w.ReportPayeeList())) {
            const int row = list->ListIndex();
            if (row >= 0) {
                // The state is flipped before ListCellAction runs, because for row 0 that method
                // copies the state it finds to the others.
                list->SetCellCheck(row, 0, list->CellCheck(row, 0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                ListCellAction(*list, row);
            }
            return true;
        }
        // Return on a report row drills down or opens, as a double-click does.
        if (list && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (list == w.ReportList() || list == w.ReportListDetails())) {
            // Raises the list's own signal, so the key goes through the same connected handler,
            // with its error guard, as the mouse.
            Q_EMIT list->DoubleClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Only a change to the custom range asks for dates. LoadSavedReport sets mNoCustomDateRangePopup
// round its own change, as the dates then come from the saved row and no dialog may open.
void ReportsPage::ReportPeriodPopup_Change()
{
    MainWindow &w = m_window;
    if (w.ReportPeriodPopup()->currentIndex() < 0 || w.mNoCustomDateRangePopup)
        return;
    if (selectedTag(w.ReportPeriodPopup()) != PeriodCustomRange)
        return;
    // Missing dates become today before the dialog opens and stay so if it is cancelled; valid
    // ones are offered again.
    if (!w.mReportStartDate.isValid())
        w.mReportStartDate = Clock::today();
    if (!w.mReportEndDate.isValid())
        w.mReportEndDate = Clock::today();
    QDate start = w.mReportStartDate;
    QDate end = w.mReportEndDate;
    if (!UIHelpers::OpenDateRangeWindow(start, end)) {
        // Cancelling falls back to "This Month". This raises the change signal once more, and that
        // call returns at the test for the custom range.
        w.ReportPeriodPopup()->setCurrentIndex(0);
        return;
    }
    w.mReportStartDate = start;
    w.mReportEndDate = end;
}

// Rows are only ticked here, never unticked, so the choice lists must come in without ticks, as
// PopulateReportLists leaves them. An id with no saved row changes nothing.
void ReportsPage::LoadSavedReport(int reportId)
{
    RunBuild([this, reportId] {
        MainWindow &w = m_window;
        AppDatabase &db = *App::MainDatabase;
        // The row is read whole and its record set closed before the report is
        // generated: the report's temporary tables cannot be dropped while any
        // statement of the connection is still open.
        int type = 0;
        int subtotal = 0;
        int period = 0;
        QString customRange;
        QString choices[3];
        {
            RecordSetPtr rs =
                db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM SavedReports WHERE ID = ?"), {reportId});
            if (rs->eof())
                return;
            type = rs->field(QStringLiteral("Type")).integerValue();
            subtotal = rs->field(QStringLiteral("Subtotal")).integerValue();
            period = rs->field(QStringLiteral("Period")).integerValue();
            customRange = rs->field(QStringLiteral("CustomDateRange")).stringValue();
            choices[0] = rs->field(QStringLiteral("Accounts")).stringValue();
            choices[1] = rs->field(QStringLiteral("Categories")).stringValue();
            choices[2] = rs->field(QStringLiteral("Payees")).stringValue();
        }
        // Finds the entry by its tag, the code the saved row holds.
        auto select = [](QComboBox *popup, int tag) {
            popup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*popup, tag));
        };
        select(w.ReportTypePopup(), type);
        select(w.ReportSubtotalPopup(), subtotal);
        w.mNoCustomDateRangePopup = true;
        select(w.ReportPeriodPopup(), period);
        w.mNoCustomDateRangePopup = false;
        if (period == PeriodCustomRange) {
            // The stored dates are taken only when both ends can be read; otherwise the window
            // keeps the dates it had.
            if (RangeStart(customRange).isValid() && RangeEnd(customRange).isValid()) {
                w.mReportStartDate = RangeStart(customRange);
                w.mReportEndDate = RangeEnd(customRange);
            }
        }
        ThemedListBox *const lists[] = {w.ReportAcctList(), w.ReportCatList(), w.ReportPayeeList()};
        for (int i = 0; i < 3; ++i) {
            ThemedListBox *list = lists[i];
            const QString &text = choices[i];
            list->BeginUpdate();
            // "all" ticks the rows that exist now, so an account or payee added after the report
            // was saved is included as well.
            if (text == kAll) {
                for (int row = 0; row < list->RowCount(); ++row)
                    list->SetCellCheck(row, 0, Qt::Checked);
            } else {
                // Row 0 is left out because its missing tag would read as id 0. The walk goes
                // upwards so that, if two rows had the same id, the insert for the upper one would
                // come last and win.
                QHash<int, int> rowOfId;
                for (int row = list->RowCount() - 1; row >= 1; --row)
                    rowOfId.insert(list->RowTag(row).toInt(), row);
                for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    bool ok = false;
                    const int id = piece.toInt(&ok);
                    // Pieces that are no number, and ids that have no row in the list any more,
                    // are passed over.
                    if (ok && rowOfId.contains(id))
                        list->SetCellCheck(rowOfId.value(id), 0, Qt::Checked);
                }
            }
            list->EndUpdate();
        }
        // The report on show now has a saved row, so Delete is offered.
        w.SaveDeleteContainer()->CancelButton()->setEnabled(true);
        // Called directly, as this already runs inside RunBuild; Generate would only put the work
        // in the queue.
        GenerateReport();
    });
}

// ---- Generate and Clear ----------------------------------------------------------

void ReportsPage::Generate()
{
    RunBuild([this] { GenerateReport(); });
}

// Must run inside RunBuild. The choices are checked first, so a refused request leaves the earlier
// report on show; then the old report is cleared, the new one built, its panel shown, and what it
// was made from kept for drill-down, refresh and Save.
void ReportsPage::GenerateReport()
{
    MainWindow &w = m_window;
    if (!App::MainDatabase)
        return;
    AppDatabase &db = *App::MainDatabase;
    const int type = selectedTag(w.ReportTypePopup());
    const int period = selectedTag(w.ReportPeriodPopup());
    const int subtotal = selectedTag(w.ReportSubtotalPopup());
    const QList<int> accounts = tickedIds(*w.ReportAcctList());
    const QList<int> categories = tickedIds(*w.ReportCatList());
    const QList<int> payees = tickedIds(*w.ReportPayeeList());
    // "<All>" gives id 0 even in a list with no other row, so ticking it alone is enough to pass
    // these tests.
    if (accounts.isEmpty()) {
        Interaction::current().message(&w, QStringLiteral("Please select the accounts you want to include in the report."));
        w.ReportAcctList()->setFocus();
        return;
    }
    if (payees.isEmpty()) {
        Interaction::current().message(&w, QStringLiteral("Please select the payees you want to include in the report."));
        w.ReportPayeeList()->setFocus();
        return;
    }
    if (categories.isEmpty()) {
        Interaction::current().message(&w,
                                       QStringLiteral("Please select the categories you want to include in the report."));
        w.ReportCatList()->setFocus();
        return;
    }
    const QStringList ranges = ReportDateRanges(period, Clock::today(), w.mReportStartDate, w.mReportEndDate);
    if (ranges.isEmpty())
        return;

    // From here the old report is gone, even if the new one turns out to have no data.
    ClearShownReport();
    w.SaveDeleteContainer()->hide();

    UIHelpers::ShowWaitCursor(true);
    switch (type) {
    case 0:
    case 2:
        CashFlowReport(db, *w.ReportList(), *w.ReportHeadingLabel(), ranges, subtotal, accounts, payees, categories,
                       type == 2);
        break;
    case 1:
    case 3:
        // The choices are captured by value, as m_fillDetails runs this again at each refresh,
        // long after these locals have gone.
        FillDetails([this, ranges, subtotal, accounts, payees, categories, type] {
            CashFlowDetailReport(*App::MainDatabase, *m_window.ReportListDetails(), *m_window.ReportHeadingLabel(),
                                 ranges, subtotal, accounts, payees, categories, {false, type == 3, false});
        });
        break;
    case 4:
        ExpensesChart(db, w.mReportChartPic, w.ReportChartCanvas()->width(), w.ReportChartCanvas()->height(),
                      *w.ReportHeadingLabel(), ranges, subtotal, accounts, payees, categories);
        w.ReportChartCanvas()->update();
        break;
    default:
        break;
    }
    UIHelpers::ShowWaitCursor(false);

    // Types 0 and 2 give the summary, 1 and 3 the details, and 4 the chart.
    const int panel = type == 4 ? PanelChart : (type == 1 || type == 3) ? PanelDetails : PanelSummary;
    w.ReportPanel()->SetValue(panel);
    // Returns before the kept choices are replaced, and the Save and Delete buttons stay hidden,
    // so a report without data cannot be saved.
    if ((panel == PanelSummary && w.ReportList()->RowCount() == 0) || (panel == PanelChart && !w.mReportChartPic)) {
        w.ReportPanel()->SetValue(PanelEmpty);
        Interaction::current().message(&w, kNoData);
        return;
    }
    // Set before ShowCustomRangeHeading, which decides by these two whether the dates go into the
    // heading.
    m_lastType = type;
    m_lastPeriod = period;
    ShowCustomRangeHeading();
    if (w.ReportList()->RowCount() > 0)
        w.ReportList()->SetListIndex(0);
    if (w.ReportListDetails()->RowCount() > 0)
        w.ReportListDetails()->SetListIndex(0);
    w.ReportHeadingLabel()->show();
    // Kept apart from the controls, which the user may change while the report stays on show.
    w.mReportDateRanges = ranges;
    w.mReportSubtotal = subtotal;
    w.mReportAccounts = accounts;
    w.mReportPayees = payees;
    w.mReportCategories = categories;
    // Whether "<All>" was ticked cannot be left to the id list alone: Save uses these flags to
    // write "all" instead of the ids of the day.
    m_allAccounts = allTicked(*w.ReportAcctList());
    m_allCategories = allTicked(*w.ReportCatList());
    m_allPayees = allTicked(*w.ReportPayeeList());
    w.SaveDeleteContainer()->show();
}

// Empties the three kinds of report and what belongs to them, but not the panel's value or the
// Save and Delete buttons, which callers set. Dropping m_fillDetails keeps a later refresh from
// filling the list with the old details, and clearing m_periodHeading stops a column resize from
// writing old dates.
void ReportsPage::ClearShownReport()
{
    MainWindow &w = m_window;
    w.ReportList()->DeleteAllRows();
    w.ReportListDetails()->DeleteAllRows();
    w.mReportChartPic.reset();
    w.ReportHeadingLabel()->hide();
    w.ReportBackButton()->hide();
    w.mBackToOverview = false;
    m_fillDetails = {};
    m_periodHeading.clear();
}

// Applies to the plain cash flow summary (type 0) over a custom range. For anything else
// m_periodHeading stays empty, which also turns off FitPeriodHeading and the tool tip.
void ReportsPage::ShowCustomRangeHeading()
{
    MainWindow &w = m_window;
    m_periodHeading.clear();
    if (m_lastType != 0 || m_lastPeriod != PeriodCustomRange)
        return;
    m_periodHeading = UIHelpers::SafeShortDate(w.mReportStartDate) + QStringLiteral(" - ") +
                      UIHelpers::SafeShortDate(w.mReportEndDate);
    // The column was fitted to the month heading the dates replace: it
    // widens to show them whole.
    ThemedListBox &list = *w.ReportList();
    const int needed = QFontMetrics(list.horizontalHeader()->font()).horizontalAdvance(m_periodHeading) +
                       periodHeadingMargins(list);
    // The column is only ever widened here, so a width that already suffices is kept.
    if (list.columnWidth(1) < needed)
        list.setColumnWidth(1, needed);
    // Needed even after the widening above, because a column that was wide enough raises no resize
    // signal and would keep its old heading.
    FitPeriodHeading();
}

void ReportsPage::FitPeriodHeading()
{
    if (m_periodHeading.isEmpty())
        return;
    // Cut at its end, with a mark, so the start date stays readable; the
    // whole text is the heading's tool tip.
    ThemedListBox &list = *m_window.ReportList();
    // The room left for text: a column of 80 pixels with margins of 24 leaves 56. A column
    // narrower than its margins gives 0 rather than a negative width.
    const int room = std::max(0, list.columnWidth(1) - periodHeadingMargins(list));
    const QFontMetrics metrics(list.horizontalHeader()->font());
    list.SetHeading(1, metrics.horizontalAdvance(m_periodHeading) <= room
                           ? m_periodHeading
                           : metrics.elidedText(m_periodHeading, Qt::ElideRight, room));
}

// The function is kept and then run, so RefreshShownReportOnce can fill the list again in the same
// way. It must own copies of what it uses, since it outlives the caller.
void ReportsPage::FillDetails(std::function<void()> fill)
{
    m_fillDetails = std::move(fill);
    m_fillDetails();
}

// Builds the summary or the chart again from the kept choices, so ticks changed since then have no
// effect. The totals line goes to the label passed in, which lets a refresh behind the details
// keep it off the screen. Types 1 and 3 do nothing here, as m_fillDetails makes them.
void ReportsPage::MakeReportAgain(QLabel &heading)
{
    MainWindow &w = m_window;
    AppDatabase &db = *App::MainDatabase;
    // The list's columns are fitted anew before the dates head one again.
    m_periodHeading.clear();
    switch (m_lastType) {
    case 0:
    case 2:
        CashFlowReport(db, *w.ReportList(), heading, w.mReportDateRanges, w.mReportSubtotal, w.mReportAccounts,
                       w.mReportPayees, w.mReportCategories, m_lastType == 2);
        // Does something for type 0 only; for type 2 it just leaves m_periodHeading empty.
        ShowCustomRangeHeading();
        break;
    case 4:
        ExpensesChart(db, w.mReportChartPic, w.ReportChartCanvas()->width(), w.ReportChartCanvas()->height(), heading,
                      w.mReportDateRanges, w.mReportSubtotal, w.mReportAccounts, w.mReportPayees,
                      w.mReportCategories);
        w.ReportChartCanvas()->update();
        break;
    default:
        break;
    }
}

// The call may return before the build has run, so callers must put whatever depends on the result
// inside the function they pass, and capture by value.
void ReportsPage::RunBuild(const std::function<void()> &build)
{
    // The report's reads let timers and other windows in: a build started
    // meanwhile would change the lists, the chart and the temporary tables
    // under the one still making them. It waits and runs after.
    if (m_building) {
        m_waitingBuilds.append(build);
        return;
    }
    // Covers the loop below too, so a build asked for while a waiting one runs joins the queue
    // instead of starting inside it.
    RunningFlag running(m_building);
    try {
        build();
        // If builds B and C and three refreshes are asked for while A runs, the order is A, B, C
        // and then one refresh. The queue is looked at again after each step, as a step may itself
        // let new requests in.
        for (;;) {
            if (!m_waitingBuilds.isEmpty())
                m_waitingBuilds.takeFirst()();
            else if (std::exchange(m_refreshWaiting, false))
                RefreshShownReportOnce();
            else
                break;
        }
    } catch (...) {
        // A build that failed leaves nothing to take up after it.
        m_waitingBuilds.clear();
        m_refreshWaiting = false;
        // Passed on so that Guarded2, where the command came through it, can end the command and
        // take off the wait cursor.
        throw;
    }
}

void ReportsPage::RefreshShownReport()
{
    // Asked for any number of times while a build runs, it runs once, after
    // the builds asked for meanwhile.
    if (m_building) {
        m_refreshWaiting = true;
        return;
    }
    RunBuild([this] { RefreshShownReportOnce(); });
}

// Makes the report on show again and puts scroll position and selection back. Runs inside
// RunBuild, and does nothing without a database or with an empty panel.
void ReportsPage::RefreshShownReportOnce()
{
    MainWindow &w = m_window;
    if (!App::MainDatabase)
        return;
    const int panel = w.ReportPanel()->Value();
    if (panel == PanelDetails && m_fillDetails) {
        ThemedListBox &list = *w.ReportListDetails();
        const int row = list.ListIndex();
        // The row's tag is remembered because the row may stand elsewhere after the refill.
        const QVariant tag = row >= 0 ? list.RowTag(row) : QVariant();
        const int scroll = list.ScrollPosition();
        m_fillDetails();
        list.SetScrollPosition(scroll);
        int again = -1;
        // The first row with the same tag is taken. A row that had no tag is not looked for.
        for (int r = 0; tag.isValid() && r < list.RowCount() && again < 0; ++r) {
            if (list.RowTag(r) == tag)
                again = r;
        }
        // When the tag is gone the selection stays at the same height, or on the last row: row 5
        // in a list now of 4 rows becomes 3. An empty list gives -1, no selection.
        list.SetListIndex(again >= 0 ? again : std::min(row, list.RowCount() - 1));
        // The report the details were drilled from waits behind them, with
        // its totals line for Go Back.
        if (!w.mBackToOverview && !w.ReportBackButton()->isHidden() && m_lastType != 1 && m_lastType != 3) {
            // A label that is never shown receives the totals, since the visible heading belongs
            // to the details. GoBack puts the text kept here on show.
            QLabel totals;
            MakeReportAgain(totals);
            w.mOldReportHeadingText = totals.text();
        }
    } else if (panel == PanelSummary || panel == PanelChart) {
        ThemedListBox &list = *w.ReportList();
        const int row = list.ListIndex();
        const int scroll = list.ScrollPosition();
        MakeReportAgain(*w.ReportHeadingLabel());
        list.SetScrollPosition(scroll);
        // The summary's selection is kept by position alone, cut to the last row. Behind a chart
        // the list is empty and the result is -1.
        list.SetListIndex(std::min(row, list.RowCount() - 1));
    }
}

// Queued like a build, so it cannot empty the lists under a report still being made. The custom
// dates stay and are offered again the next time.
void ReportsPage::Clear()
{
    RunBuild([this] {
        MainWindow &w = m_window;
        ClearShownReport();
        w.ReportPanel()->SetValue(PanelEmpty);
        for (ThemedListBox *list : {w.ReportAcctList(), w.ReportCatList(), w.ReportPayeeList()}) {
            list->BeginUpdate();
            for (int row = 0; row < list->RowCount(); ++row) {
                if (list->CellCheck(row, 0) == Qt::Checked)
                    list->SetCellCheck(row, 0, Qt::Unchecked);
            }
            list->EndUpdate();
            list->SetListIndex(-1);
        }
        w.ReportSubtotalPopup()->setCurrentIndex(0);
        // Raises the change signal, but the first entry is not the custom range, so no dialog
        // opens.
        w.ReportPeriodPopup()->setCurrentIndex(0);
        w.ReportTypePopup()->setCurrentIndex(0);
        w.SaveDeleteContainer()->hide();
    });
}

// ---- drill-down and Go Back ----------------------------------------------------------

QList<int> ReportsPage::CategoriesUnder(int parent) const
{
    // Narrows the report's own categories to the parent and its direct children. With 5, 8 and 9
    // in the report, 8 under 5 and 9 under 7, parent 5 gives 5 and 8. Id 0 is not looked up for a
    // parent and is included only when it is itself the key.
    AppDatabase &db = *App::MainDatabase;
    QList<int> result;
    // Lets events in during a long walk. The caller's RunBuild keeps other builds waiting, so
    // mReportCategories is not replaced under the loop.
    EventYield yield;
    for (int c : m_window.mReportCategories) {
        if (c == parent || (c != 0 && db.GetParentCategory(c) == parent && c != parent))
            result.append(c);
        yield();
    }
    return result;
}

// Fills the details behind a clicked figure, for callers already inside RunBuild. The kept choices
// of the report stay untouched, so Go Back and a refresh can still use them.
void ReportsPage::ShowDetails(const QStringList &ranges, const QList<int> &payees, const QList<int> &categories,
                              bool expensesOnly, bool payeelessOnly)
{
    MainWindow &w = m_window;
    // Must be read before the fill, which writes the details' own text into the same label.
    w.mOldReportHeadingText = w.ReportHeadingLabel()->text();
    UIHelpers::ShowWaitCursor(true);
    // The same filters as the figure clicked, so the details add up to it.
    const CashFlowOptions options{expensesOnly, m_lastType == 2 || m_lastType == 3, payeelessOnly};
    // The accounts are copied from the report on show, so ticks changed since then do not alter
    // the details, now or at a refresh.
    FillDetails([this, ranges, payees, categories, options, accounts = w.mReportAccounts] {
        CashFlowDetailReport(*App::MainDatabase, *m_window.ReportListDetails(), *m_window.ReportHeadingLabel(), ranges,
                             SubtotalCategory, accounts, payees, categories, options);
    });
    if (w.ReportListDetails()->RowCount() > 0)
        w.ReportListDetails()->SetListIndex(0);
    w.ReportPanel()->SetValue(PanelDetails);
    w.ReportBackButton()->show();
    // The details drilled to are not what Save would store; GoBack shows the buttons again.
    w.SaveDeleteContainer()->hide();
    UIHelpers::ShowWaitCursor(false);
}

// Starts from the report's own payees and categories and narrows one of them by the row's tag,
// such as "category:12" or "payee:0".
void ReportsPage::DrillDownFromRow(int row, int column)
{
    RunBuild([this, row, column] {
        MainWindow &w = m_window;
        // Tested inside the build, because this may have waited in the queue while the list was
        // made again with fewer rows.
        if (row < 0 || row >= w.ReportList()->RowCount())
            return;
        const QString tag = w.ReportList()->RowTag(row).toString();
        // A row without a tag, or with one of another kind, has no details to show.
        if (tag.isEmpty())
            return;
        QList<int> payees = w.mReportPayees;
        QList<int> categories = w.mReportCategories;
        bool payeeless = false;
        if (tag.startsWith(QStringLiteral("category:"))) {
            // 9 is the length of "category:", so "category:12" gives 12; the numbers 7 and 6 below
            // go with their prefixes in the same way.
            categories = {leadingId(tag.mid(9))};
        } else if (tag.startsWith(QStringLiteral("parent:"))) {
            categories = CategoriesUnder(leadingId(tag.mid(7)));
        } else if (tag.startsWith(QStringLiteral("payee:"))) {
            payees = {leadingId(tag.mid(6))};
            // Key 0 is also the id of "<All>", so the flag is needed to ask for transactions
            // without a payee instead of all of them.
            payeeless = payees.first() == 0;
        } else {
            return;
        }
        // A month cell stands for that month alone; the name column for the whole report.
        QStringList ranges = w.mReportDateRanges;
        // Column 1 belongs to the first range. With three ranges, column 2 gives the second one
        // alone, while column 0, column 4 or an empty cell keeps all three.
        if (column >= 1 && column <= ranges.size() && !w.ReportList()->Cell(row, column).isEmpty())
            ranges = {ranges[column - 1]};
        ShowDetails(ranges, payees, categories, false, payeeless);
    });
}

// The chart's counterpart of DrillDownFromRow. A sector's key is a category, a parent or a payee,
// depending on the subtotal the chart was made with, not on what the popup says now.
void ReportsPage::DrillDownFromChart(int x, int y)
{
    RunBuild([this, x, y] {
        MainWindow &w = m_window;
        if (!w.mReportChartPic)
            return;
        const int sector = FindPieChartSector(x, y);
        // A click beside the pie, or a sector without a key, does nothing.
        if (sector < 0 || sector >= PieChartSectorIds.size())
            return;
        const int key = PieChartSectorIds[sector];
        QList<int> payees = w.mReportPayees;
        QList<int> categories = w.mReportCategories;
        bool payeeless = false;
        if (w.mReportSubtotal == SubtotalCategory) {
            categories = {key};
        } else if (w.mReportSubtotal == SubtotalParentCategory) {
            categories = CategoriesUnder(key);
        } else {
            payees = {key};
            payeeless = key == 0;
        }
        // The chart shows spending only, so the details are limited to expenses to match it.
        ShowDetails(w.mReportDateRanges, payees, categories, true, payeeless);
    });
}

// The rows of the details carry the id of their transaction as tag; a row without one opens
// nothing.
void ReportsPage::OpenDetailTransaction()
{
    MainWindow &w = m_window;
    const int row = w.ReportListDetails()->ListIndex();
    if (row < 0 || !w.ReportListDetails()->RowTag(row).isValid())
        return;
    const int id = w.ReportListDetails()->RowTag(row).toInt();
    int account = -1;
    {
        // Read and closed before the form opens: the refresh after it makes
        // the report again, whose temporary tables cannot be dropped while a
        // statement of the connection is still open.
        RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
            QStringLiteral("SELECT AccountID FROM Transactions WHERE ID = ?"), {id});
        if (rs->eof())
            return; // deleted since the report was made
        account = rs->fieldAt(0).integerValue();
    }
    UIHelpers::OpenItemArgs args;
    args.accountId = account;
    args.parentWindow = &w;
    args.forceWindow = true;
    // An existing transaction looked at from a report: no new one from here.
    args.hideAddMore = true;
    UIHelpers::OpenItemWindow(QString::number(id), ItemKindTransaction, args);
}

// Returns to where the details were opened from: the overview after ShowBudgetDetails, otherwise
// the report behind them, which was never cleared.
void ReportsPage::GoBack()
{
    RunBuild([this] {
        MainWindow &w = m_window;
        if (w.mBackToOverview) {
            w.mBackToOverview = false;
            w.SwitchPage(MainWindow::PageOverview, -1);
        } else {
            // Each new report starts by dropping the picture, so one that exists means that the
            // details came from a chart.
            w.ReportPanel()->SetValue(w.mReportChartPic ? PanelChart : PanelSummary);
            // The details wrote their own text into the heading; this is the totals line saved by
            // ShowDetails or renewed by a refresh.
            w.ReportHeadingLabel()->setText(w.mOldReportHeadingText);
            w.SaveDeleteContainer()->show();
        }
        w.ReportBackButton()->hide();
    });
}

// Opens the transactions behind a budget on the reports page without a report of its own behind
// them, so the kept choices and m_lastType are not set.
void ReportsPage::ShowBudgetDetails(const QList<int> &categories, const QDate &start, const QDate &end)
{
    RunBuild([this, categories, start, end] {
        MainWindow &w = m_window;
        AppDatabase &db = *App::MainDatabase;
        QList<int> accounts;
        // Accounts of type 10 are left out. The record set lives only as long as the loop and is
        // therefore closed before the details are built, whose temporary tables need that.
        for (RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type <> ?"), {10});
             !rs->eof(); rs->moveNext())
            accounts.append(rs->fieldAt(0).integerValue());
        // The page is shown first: showing it starts its choices afresh.
        w.SwitchPage(MainWindow::PageToolsAndReports, -1);
        UIHelpers::ShowWaitCursor(true);
        // Every payee, and transactions without one, through the "<All>" id.
        FillDetails([this, accounts, categories, range = DateRangeText(start, end)] {
            CashFlowDetailReport(*App::MainDatabase, *m_window.ReportListDetails(), *m_window.ReportHeadingLabel(),
                                 {range}, SubtotalCategory, accounts, {kAllRowId}, categories, {});
        });
        if (w.ReportListDetails()->RowCount() > 0)
            w.ReportListDetails()->SetListIndex(0);
        w.ReportPanel()->SetValue(PanelDetails);
        w.ReportBackButton()->show();
        // The fresh start of the page hid the heading, so it has to be shown again.
        w.ReportHeadingLabel()->show();
        // Set after the switch of pages, because ClearShownReport resets it when the page starts
        // afresh.
        w.mBackToOverview = true;
        w.SaveDeleteContainer()->hide();
        UIHelpers::ShowWaitCursor(false);
    });
}

// ---- saved reports -------------------------------------------------------------------

void ReportsPage::Save()
{
    MainWindow &w = m_window;
    SaveReportWindow dialog(&w);
    if (UIHelpers::OpenWindow(&dialog, true, true, &w) != ButtonResultOk)
        return;
    AppDatabase &db = *App::MainDatabase;
    const QString name = dialog.Name();
    // What the report on show was made from, not what the choices say now.
    const QString categories = idListText(m_allCategories, w.mReportCategories);
    const QString accounts = idListText(m_allAccounts, w.mReportAccounts);
    const QString payees = idListText(m_allPayees, w.mReportPayees);
    // Only a custom range stores its dates, as the text of the report's first range. Other periods
    // store null and are worked out from the current day at each load.
    const QVariant customRange =
        m_lastPeriod == PeriodCustomRange && !w.mReportDateRanges.isEmpty() ? QVariant(w.mReportDateRanges.first())
                                                                            : QVariant();
    // Names are compared without regard to case, so saving "Food" when "food" exists overwrites
    // that report and takes the new spelling.
    RecordSetPtr existing =
        db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM SavedReports WHERE UPPER(Name) = UPPER(?)"), {name});
    qint64 id = 0;
    if (!existing->eof()) {
        id = existing->fieldAt(0).int64Value();
        // The id has been copied out, so the record set can be closed before the table is written.
        existing.reset();
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE SavedReports SET Name = ?, Type = ?, Subtotal = ?, Categories = ?, "
                                             "Accounts = ?, Payees = ?, Period = ?, CustomDateRange = ? WHERE ID = ?"),
                              {name, m_lastType, w.mReportSubtotal, categories, accounts, payees, m_lastPeriod,
                               customRange, id},
                              true);
    } else {
        existing.reset();
        db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO SavedReports (Name, Type, Subtotal, Categories, Accounts, "
                                             "Payees, Period, CustomDateRange) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                              {name, m_lastType, w.mReportSubtotal, categories, accounts, payees, m_lastPeriod,
                               customRange},
                              true);
        // Read straight after the insert, before another insert on the connection could change it.
        id = db.LastRowId();
    }
    // The sidebar is brought up to date first, so that the new or renamed report has its row to be
    // found below.
    w.RefreshWindowContents(true, false);
    ThemedListBox *sidebar = w.ContentsList();
    const QString reportsTag = ContentsListRowTag::Folder(2);
    for (int row = 0; row < sidebar->RowCount(); ++row) {
        if (sidebar->RowTag(row).toString() == reportsTag) {
            // Opens the folder of reports, so the row selected next does not stay hidden inside
            // it.
            if (!sidebar->Expanded(row))
                sidebar->SetExpanded(row, true);
            break;
        }
    }
    const QString tag = ContentsListRowTag::Report(static_cast<int>(id));
    for (int row = 0; row < sidebar->RowCount(); ++row) {
        if (sidebar->RowTag(row).toString() == tag) {
            // Set only while the code moves the selection: the saved report is already on show and
            // need not be loaded again.
            w.mNoRefreshRight = true;
            sidebar->SetListIndex(row);
            w.SaveDeleteContainer()->CancelButton()->setEnabled(true);
            w.mNoRefreshRight = false;
            break;
        }
    }
}

// Deletes the report selected in the sidebar, which need not be the one on show. Without a
// selection the tag is empty and the command ends.
void ReportsPage::Delete()
{
    MainWindow &w = m_window;
    const int row = w.ContentsList()->ListIndex();
    const QString tag = row < 0 ? QString() : w.ContentsList()->RowTag(row).toString();
    // Only a saved report's row can be deleted from here.
    if (!tag.startsWith(QStringLiteral("report;")))
        return;
    const int answer = Interaction::current().ask(&w, QStringLiteral("Are you sure you want to delete this saved report?"),
                                                  QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1,
                                                  QStringLiteral("Delete Saved Report"));
    // Answer 0 is the first button, Yes; any other answer leaves the report alone.
    if (answer != 0)
        return;
    AppDatabase &db = *App::MainDatabase;
    // 7 is the length of "report;", so "report;12" gives 12.
    const int id = ContentsListRowTag::NumberAfter(tag, 7);
    std::unique_ptr<sqldb::RecordSet> rs = db.select(QStringLiteral("SELECT ID FROM SavedReports WHERE ID = ?"), {id});
    // A failed read or a row that is already gone ends the command without a message and without
    // touching the sidebar.
    if (!rs || rs->eof())
        return;
    // Closed before the delete, so no open statement stands on the table being changed.
    rs.reset();
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM SavedReports WHERE ID = ?"), {id}, true);
    w.RefreshWindowContents(true, false);
    w.SwitchPage(MainWindow::PageToolsAndReports, -1);
}

// ---- printing ------------------------------------------------------------------------

void ReportsPage::PrintReport()
{
    MainWindow &w = m_window;
    switch (w.ReportPanel()->Value()) {
    case PanelEmpty:
        Interaction::current().message(&w, QStringLiteral("There is nothing to print. Please generate a report first."));
        break;
    case PanelSummary:
        PrintThemedListBox::Print(*w.ReportList(), nullptr);
        break;
    case PanelDetails:
        PrintThemedListBox::Print(*w.ReportListDetails(), nullptr);
        break;
    // Reached with the chart panel. The picture is printed within its own bounds, and nothing
    // happens when there is none.
    default:
        if (w.mReportChartPic)
            PrintThemedListBox::PrintPicture(*w.mReportChartPic, w.mReportChartPic->boundingRect(), nullptr);
        break;
    }
}

// The page is made at the first call and the same one returned afterwards. As the constructor
// reaches for the window's controls, the first call must come after they were built.
ReportsPage &MainWindow::Reports()
{
    if (!mReportsPage)
        mReportsPage = new ReportsPage(*this);
    return *mReportsPage;
}
