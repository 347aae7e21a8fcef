/*
 * Asks for an account and an end date, then shows that account's register with the coming reminder
 * occurrences stacked on top and a balance carried through them. The request window only collects
 * and checks the input. Open() copies its results into a forecast window, which rebuilds its list
 * when it is created and again on Refresh. A rebuild projects the reminders, fills the register
 * rows, then inserts the projections above them one at a time. The count of projected rows is the
 * one piece of state that rebuilding, painting and printing share: rows above that boundary are
 * bold.
 */
#include "reminders/BalanceForecast.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "prefs/Preferences.h"
#include "reminders/ReminderProjection.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QHeaderView>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>

namespace {

// Account -1 selects the first entry, or nothing when the popup is empty. Another ID is looked up
// by its tag, so the popup must be filled before the row is asked for.
void fillAccountPopup(SafePopupMenu &popup, int accountId)
{
    popup.clear();
    UIHelpers::PopulateAccountPopup(&popup, nullptr);
    popup.setCurrentIndex(accountId == -1 ? (popup.count() > 0 ? 0 : -1)
                                          : UIHelpers::GetPopupRowFromTag(popup, QVariant(accountId)));
}

} // namespace

// ---- The request -------------------------------------------------------------

BalanceForecastWindow::BalanceForecastWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Balance Forecast"));
    auto *description = new QLabel(tr("The Balance Forecast tool allows you to see an account's balance into the "
                                      "future by calculating your future transaction reminders."),
                                   this);
    description->setWordWrap(true);
    description->setTextFormat(Qt::PlainText);
    description->setGeometry(11, 14, 306, 60);
    auto *futureLabel = new ColonLabel(tr("Future Date"), this);
    futureLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    futureLabel->setGeometry(11, 86, 125, 20);
    EndDate = new CustomDateControl(this);
    EndDate->setGeometry(148, 84, 169, 24);
    auto *accountLabel = new ColonLabel(tr("Account"), this);
    accountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    accountLabel->setGeometry(11, 130, 125, 20);
    AccountPopup = new SafePopupMenu(this);
    AccountPopup->setGeometry(148, 128, 169, 24);
    HelpButtonControl = new HelpButton(this);
    HelpButtonControl->setToolTip(tr("Help"));
    HelpButtonControl->setHelpTopic(QStringLiteral("Balance%20Forecast.html"));
    // Keeps the help button out of the Tab order; it still answers to the mouse.
    HelpButtonControl->setFocusPolicy(Qt::NoFocus);
    HelpButtonControl->setGeometry(11, 185, 22, 22);
    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    OkCancelButtonsContainer1->OkButton()->setText(tr("&Continue"));
    OkCancelButtonsContainer1->OkButton()->setDefault(true);
    // Measured only after the button text is set, because the text can change the width the bar
    // needs.
    const QSize bar = OkCancelButtonsContainer1->sizeHint();
    // Right-aligns the bar with a margin of 20: a bar 180 wide starts at 337 - 20 - 180 = 137. The
    // window height on the next line follows the bar's height in the same way, so a bar 32 high
    // gives 178 + 32 + 10 = 220.
    OkCancelButtonsContainer1->setGeometry(337 - 20 - bar.width(), 178, bar.width(), bar.height());
    setFixedSize(337, 178 + bar.height() + 10);
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this, [this] { close(); });
}

BalanceForecastWindow::~BalanceForecastWindow() = default;

// Sets m_start, which the Continue handler compares the end date with, so this has to run before
// the user can answer.
void BalanceForecastWindow::Event_Open()
{
    const QDate today = Clock::today();
    m_start = QDate(today.year(), today.month(), 1);
    // The suggested end is the first day of next month: opened on 17 May, the period runs from 1
    // May to 1 June.
    EndDate->SetDateValue(m_start.addMonths(1));
    try {
        fillAccountPopup(*AccountPopup, App::CurrentAccountID);
    } catch (const DatabaseException &) {
        // Already shown; the popup stays as far as it was filled.
    }
    EndDate->SetDateControlFocus();
}

void BalanceForecastWindow::OkCancelButtonsContainer1_OkAction()
{
    const QDate end = EndDate->DateValue();
    // An end equal to the start is accepted and gives a period of one day. A refusal returns
    // without closing, so the user's input stays in place.
    if (end < m_start) {
        Interaction::current().message(this, tr("The end date cannot be before the start date. Please change the "
                                                "end date."));
        EndDate->SetDateControlFocus();
        return;
    }
    // The index is -1 when the popup is empty or nothing is chosen. Without this check itemData()
    // would answer an invalid value, which toInt() turns into account 0.
    if (AccountPopup->currentIndex() < 0) {
        Interaction::current().message(this, tr("Please choose the account whose balance you want to forecast."));
        AccountPopup->setFocus();
        return;
    }
    // The results are stored before the window closes, because Open() reads them as soon as the
    // request returns.
    StartD = m_start;
    EndD = end;
    AccountID = AccountPopup->itemData(AccountPopup->currentIndex()).toInt();
    ButtonResult = ButtonResultOk;
    close();
}

// ---- The forecast ------------------------------------------------------------

BalanceForecastWindow2::BalanceForecastWindow2(int accountId, const QDate &startDate, const QDate &endDate,
                                               QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Window)
    , mAccountId(accountId)
    , mStartDate(startDate)
    , mEndDate(endDate)
{
    // The window deletes itself when closed, so it must be created with new, and a pointer to it
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Balance Forecast"));
    // The window is still hidden here, so Qt holds the resize event back until it is shown.
    // LayOut() therefore does not run before the controls it moves exist.
    resize(900, 535);
    setMinimumSize(600, 300);
    // Keyboard order: end date, account, Refresh, Print, the list.
    HelpButtonControl = new HelpButton(this);
    HelpButtonControl->setToolTip(tr("Help"));
    HelpButtonControl->setHelpTopic(QStringLiteral("Balance%20Forecast.html"));
    HelpButtonControl->setFocusPolicy(Qt::NoFocus);
    EndDate = new CustomDateControl(this);
    EndDate->SetDateValue(mEndDate);
    AccountPopup = new SafePopupMenu(this);
    RefreshButton = new QPushButton(tr("Refresh"), this);
    PrintButton = new QPushButton(tr("&Print"), this);
    ForecastList = new RegisterListBox(this);
    ForecastList->setSelectionMode(QAbstractItemView::SingleSelection);
    ForecastList->HasCustomHorizontalGridLines = true;
    ForecastList->HasCustomVerticalGridLines = true;
    ForecastList->SelectionBold = true;
    ForecastList->ShadeSelection = true;
    ForecastList->ApplyPreferenceLook();
    // The projected rows stand above the register rows: a heading click must
    // not sort them in among each other.
    ForecastList->SetHeaderPressedHandler([](int) { return true; });
    ForecastList->SetRegisterTextPaintHandler([this](CellPaint &cell) {
        // The row count is read at paint time, so the bold rows follow each rebuild without a mark
        // being stored in the rows.
        if (cell.row < m_projectedRows)
            cell.bold = true;
    });
    LayOut();

    try {
        fillAccountPopup(*AccountPopup, mAccountId);
    } catch (const DatabaseException &) {
        // Already shown.
    }
    // Connected only after the popup is filled, since filling changes the current index and would
    // overwrite mAccountId. A choice made here is just remembered; the list keeps showing the
    // previous account until Refresh.
    connect(AccountPopup, &QComboBox::currentIndexChanged, this, [this](int row) {
        // Row -1 means no selection, and the last account is then kept.
        if (row >= 0)
            mAccountId = AccountPopup->itemData(row).toInt();
    });
    connect(RefreshButton, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButton_Action(); });
    // Comes last because it needs the finished list and, through mAccountId, mStartDate and
    // mEndDate, the period.
    PopulateTransactionGrid();
}

BalanceForecastWindow2::~BalanceForecastWindow2() = default;

void BalanceForecastWindow2::resizeEvent(QResizeEvent *event)
{
    HighContrastFriendlyWindow::resizeEvent(event);
    LayOut();
}

// Gives the list the whole width and all but the bottom 54 pixels, which hold the row of controls.
// At a height of 535 the list is 481 high and the controls start at 493.
void BalanceForecastWindow2::LayOut()
{
    const int w = width();
    const int h = height();
    ForecastList->setGeometry(0, 0, w, h - 54);
    const int row = h - 42;
    HelpButtonControl->setGeometry(20, row, 22, 22);
    EndDate->setGeometry(54, row - 1, 150, 24);
    AccountPopup->setGeometry(216, row - 1, 266, 24);
    RefreshButton->setGeometry(494, row - 1, 90, 24);
    PrintButton->setGeometry(w - 125, row - 1, 105, 24);
}

void BalanceForecastWindow2::PushButton1_Action()
{
    // The date control is read only here, so an edited date has no effect before Refresh. The
    // start date stays as the request gave it; an end before it yields no projected rows.
    mEndDate = EndDate->DateValue();
    PopulateTransactionGrid();
}

void BalanceForecastWindow2::PopulateTransactionGrid()
{
    // The local shared pointer keeps the database alive until the rebuild is done.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    m_projectedRows = 0;
    if (!db)
        return;
    // Column positions come from the preferences, so they are read anew for each rebuild and cells
    // are addressed through them, not by fixed numbers.
    const RegisterColumns c = RegisterColumns::FromPreferences();
    try {
        const QList<ReminderProjection::ProjectedRow> projected =
            ReminderProjection::Project(*db, mStartDate, mEndDate, mAccountId);
        ForecastList->DeleteAllRows();
        // Newest first, so that the projected rows can continue the register upwards from row 0.
        ForecastList->SortByColumn(c.date, Qt::DescendingOrder);
        UIHelpers::PopulateRegisterList(mAccountId, -1, -1, *ForecastList, mStartDate, mEndDate, false, false, true,
                                        true, false, false, false, false);
        UIHelpers::PopulateRegisterListBalances(mAccountId, *ForecastList);

        // The balance at the end of the period before any reminder: the same
        // as the newest register row shows, and right also when the period
        // holds no register row at all.
        Money balance = db->GetAccountBalance(mAccountId, false, mEndDate);
        const int decimals = db->GetAccountDecimalPlaces(mAccountId);
        const auto money = [decimals](Money amount) { return UIHelpers::FormatAmount(amount, false, decimals); };
        // The texts are written by column index, and an index past the end of the list would be an
        // error. At least ten entries means that indexes 0 to 9 exist whatever the list reports.
        const int columns = std::max(ForecastList->ColumnCount(), 10);
        ForecastList->BeginUpdate();
        // The projection arrives oldest first, and each row goes in at the top, so the latest ends
        // up in row 0. The amount is added before the row is written, so a row shows the balance
        // after itself. From 100.00, a deposit of 50.00 and then a withdrawal of 30.00 give 150.00
        // and, above it, 120.00.
        for (const ReminderProjection::ProjectedRow &row : projected) {
            balance += row.amount;
            QStringList texts(columns);
            texts[c.date] = UIHelpers::SafeShortDate(row.date);
            texts[c.number] = row.number;
            texts[c.payee] = row.payee;
            texts[c.category] = row.category;
            texts[c.memo] = row.memo;
            // A zero amount goes to the credit column. The tag set further down uses the same
            // test, so text and tag land in the same column.
            if (row.amount < Money())
                texts[c.debit] = money(row.amount);
            else
                texts[c.credit] = money(row.amount);
            texts[c.balance] = money(balance);
            ForecastList->InsertRow(0, texts);
            ForecastList->SetCellTag(0, c.date, UIHelpers::SafeSqlDate(row.date));
            ForecastList->SetCellTag(0, row.amount < Money() ? c.debit : c.credit, row.amount.toDouble());
            // Moves the boundary between projected and register rows along with the insertion.
            ++m_projectedRows;
        }
        ForecastList->EndUpdate();
    } catch (const DatabaseException &) {
        // Already shown; the list keeps what it holds.
    }
    // Projected rows get no text in these two columns.
    for (const int hidden : {c.cleared, c.clearedBalance}) {
        ForecastList->setColumnHidden(hidden, true);
    }
    ForecastList->SetScrollPosition(0);
    // Bold depends on m_projectedRows, which the list knows nothing about, so a repaint is asked
    // for explicitly.
    ForecastList->viewport()->update();
}

void BalanceForecastWindow2::PrintTo(QPrinter &printer) const
{
    const RegisterColumns c = RegisterColumns::FromPreferences();
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    // Remembers which columns got a heading, so that the body rows below print exactly the same
    // ones in the same order.
    QList<int> shown;
    for (int column = 0; column < ForecastList->ColumnCount(); ++column) {
        if (ForecastList->isColumnHidden(column) || column == c.cleared || column == c.clearedBalance)
            continue;
        const QString heading = ForecastList->model()->headerData(column, Qt::Horizontal).toString();
        if (heading.isEmpty())
            continue;
        shown << column;
        html += QStringLiteral("<th>") + heading.toHtmlEscaped() + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr>");
    for (int row = 0; row < ForecastList->RowCount(); ++row) {
        html += QStringLiteral("<tr>");
        for (const int column : std::as_const(shown)) {
            // Escaped because the cells hold user text: a payee such as "A & B <C>" must print as
            // written and not be read as markup.
            const QString text = ForecastList->Cell(row, column).toHtmlEscaped();
            // Uses the same boundary as the paint handler, so paper and screen show the same rows
            // in bold.
            html += row < m_projectedRows ? QStringLiteral("<td><b>") + text + QStringLiteral("</b></td>")
                                          : QStringLiteral("<td>") + text + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    QTextDocument document;
    document.setHtml(html);
    document.print(&printer);
}

void BalanceForecastWindow2::PrintButton_Action()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the printer is chosen, so landscape is only the starting point.
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!Interaction::current().choosePrinter(&printer, this))
        return;
    PrintTo(printer);
}

namespace BalanceForecast {

BalanceForecastWindow2 *Open()
{
    if (!App::MainDatabase)
        return nullptr;
    BalanceForecastWindow request;
    if (UIHelpers::OpenWindow(&request, true, false, nullptr) != ButtonResultOk)
        return nullptr;
    // The values are copied out of the request, which lives on the stack and ends with this
    // function. The forecast window gets no parent and owns itself.
    auto *window = new BalanceForecastWindow2(request.AccountID, request.StartD, request.EndD);
    UIHelpers::OpenWindow(window, false, false, nullptr);
    return window;
}

} // namespace BalanceForecast
