/*
 * Shows the open file's currencies with their rates, changes the base currency, and downloads
 * rates or takes typed ones. A rate counts units of a currency per one unit of the base, so the
 * base itself stands at 1 and a change of base rescales the stored rates. The popup holds the
 * current base: the list's heading, the row it leaves out and the text in the Set Rate dialog all
 * follow it, so it must be filled and selected before the list. Changes go to the database at
 * once, and the list is then rebuilt from there. Typed and downloaded rates must pass the same
 * validity test before they are stored.
 */
#include "currencies/CurrencyWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "investments/QuoteClient.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cmath>

namespace {

const QString kSelectBase = QStringLiteral("SELECT * FROM Currencies WHERE BaseCurrency = '1'");
const QString kInvalidRate = QStringLiteral("Please enter a rate greater than zero.");
// %1 takes the locale's decimal mark and %2 a sample rate in the same notation, so a locale with a
// decimal comma shows "," and 1,25.
const QString kUnreadableRate = QStringLiteral("Please enter the rate as a number with \"%1\" as its decimal mark "
                                               "and no thousands separators, such as %2.");

// Holds the replacement source for the whole process. An empty function means that none is set and
// the quote service is asked.
CurrencyWindow::RateSource &rateSource()
{
    static CurrencyWindow::RateSource source;
    return source;
}

} // namespace

// Infinity would pass the comparison alone, hence the finiteness test; NaN fails both.
bool IsValidCurrencyRate(double rate)
{
    return std::isfinite(rate) && rate > 0;
}

// Ten significant digits are kept, so 0.3333333333333 shows as 0.3333333333. The text can
// therefore be less exact than the stored number, which the Set Rate dialog allows for.
QString RateText(double rate)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(rate, 'g', 10);
}

// Blanks around the number are ignored. On failure the caller's rate is left untouched. Zero and
// negative numbers are read successfully, so the caller has to test the range itself.
bool ReadRate(const QString &text, double &rate)
{
    // Grouping is refused: under a locale whose decimal mark is "," a "."
    // would otherwise read as a thousands separator (0.925 as 925).
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        return false;
    rate = value;
    return true;
}

// The inner try undoes a half-done change, while the outer one catches errors raised outside it,
// such as a transaction that cannot begin. The division, the move of the flag and the new base's
// rate of 1 belong together: with just some of them stored, rates and base would contradict each
// other.
bool ChangeBaseCurrency(AppDatabase &db, int newBaseId)
{
    try {
        db.BeginTransactionFailsafe();
        try {
            RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT Rate, BaseCurrency FROM Currencies WHERE ID = ?"),
                                                   {newBaseId});
            // An unknown id, such as that of an empty popup selection, ends here without a message
            // and without a change.
            if (rs->eof()) {
                db.RollbackTransactionFailsafe();
                return false;
            }
            // Choosing the present base again skips the division and the rate check, but still
            // writes its flag and a rate of 1.
            const bool alreadyBase = rs->field(QStringLiteral("BaseCurrency")).booleanValue();
            // The divisor has to be read before the updates, because they overwrite this very
            // rate.
            const double oldRate = rs->field(QStringLiteral("Rate")).doubleValue();
            rs.reset();
            if (!alreadyBase && !IsValidCurrencyRate(oldRate)) {
                // Nothing sensible to divide by: keep the file as it is.
                db.RollbackTransactionFailsafe();
                Interaction::current().message(
                    nullptr, QStringLiteral("This currency has no valid rate, so it cannot become the base currency."),
                    QStringLiteral("Set or download its rate first."));
                return false;
            }
            // Example: A is the base at 1, B stands at 1.25 and C at 2.5. Making B the base
            // divides by 1.25, which gives A 0.8, B 1 and C 2. Rates of zero or below are skipped
            // and stay unusable.
            if (!alreadyBase) {
                // Rates are units per one unit of the base: against the new
                // base each is divided by the new base's rate against the old.
                db.SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = Rate / ? WHERE Rate > 0"), {oldRate},
                                      false);
            }
            // The old flag is cleared before the new one is set. In the reverse order this
            // statement would clear the new flag too and leave the file without a base.
            db.SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET BaseCurrency = ? WHERE BaseCurrency = '1'"),
                                  {false}, false);
            // The rate is written as exactly 1, whatever the division left in this row.
            db.SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET BaseCurrency = ?, Rate = ? WHERE ID = ?"),
                                  {true, 1.0, newBaseId}, false);
            db.CommitTransactionFailsafe();
        } catch (const DatabaseException &) {
            db.RollbackTransactionFailsafe();
            return false;
        }
        // The number of decimals for base amounts is kept application-wide, so it has to follow
        // the new base once the change is committed.
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT Decimals FROM Currencies WHERE BaseCurrency = '1'"));
        if (!rs->eof())
            App::BaseDecimalPlaces = int(rs->fieldAt(0).int64Value());
    } catch (const DatabaseException &) {
        return false;
    }
    return true;
}

CurrencyWindow::CurrencyWindow(AppDatabase &database, QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_db(database)
    , m_baseCurrencyPopup(new QComboBox(this))
    , m_currencyList(new ThemedListBox(this))
    , m_downloadRatesButton(new QPushButton(QStringLiteral("Download Rates"), this))
    , m_setRateButton(new QPushButton(QStringLiteral("Set Rate..."), this))
{
    setWindowTitle(QStringLiteral("Currencies"));
    setFixedSize(635, 501);

    auto *baseText = new ColonLabel(QStringLiteral("Base Currency"), this);
    baseText->setObjectName(QStringLiteral("BaseCurrencyText"));
    baseText->setGeometry(20, 16, 594, 20);
    baseText->setBuddy(m_baseCurrencyPopup);

    m_baseCurrencyPopup->setObjectName(QStringLiteral("BaseCurrencyPopup"));
    m_baseCurrencyPopup->setGeometry(20, 38, 594, 22);

    m_currencyList->setObjectName(QStringLiteral("CurrencyList"));
    m_currencyList->setGeometry(20, 80, 594, 360);
    m_currencyList->SetColumnCount(3);
    m_currencyList->SetColumnWidths(QStringLiteral("40%,20%,40%"));
    m_currencyList->SetHeading(0, QStringLiteral("Currency"));
    m_currencyList->SetHeading(1, QStringLiteral("Code"));
    m_currencyList->SetHeading(2, QStringLiteral("Rate"));
    m_currencyList->SetHasHeading(true);
    m_currencyList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_currencyList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_currencyList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_currencyList->SelectionBold = true;
    m_currencyList->ShadeSelection = true;

    m_downloadRatesButton->setObjectName(QStringLiteral("DownloadRatesButton"));
    m_downloadRatesButton->setGeometry(20, 459, 158, 22);
    m_setRateButton->setObjectName(QStringLiteral("SetRateButton"));
    m_setRateButton->setGeometry(512, 459, 102, 22);

    setTabOrder(m_baseCurrencyPopup, m_currencyList);
    setTabOrder(m_currencyList, m_downloadRatesButton);
    setTabOrder(m_downloadRatesButton, m_setRateButton);

    // The signal also fires when code fills the popup or moves its selection. Without the
    // m_opening test, merely opening the window could rebase the file.
    connect(m_baseCurrencyPopup, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_opening)
            BaseCurrencyPopup_Change();
    });
    connect(m_currencyList, &ThemedListBox::DoubleClick, this, &CurrencyWindow::CurrencyList_DoubleClick);
    connect(m_downloadRatesButton, &QPushButton::clicked, this, &CurrencyWindow::DownloadRatesButton_Action);
    connect(m_setRateButton, &QPushButton::clicked, this, &CurrencyWindow::SetRateButton_Action);
    // The rates are numbers shown as text: sorting them by text would mislead.
    m_currencyList->SetHeaderPressedHandler([](int column) { return column == 2; });
}

CurrencyWindow::~CurrencyWindow() = default;

// Passing an empty function brings the quote service back, since the download tests whether a
// source is set.
void CurrencyWindow::SetRateSource(RateSource source)
{
    rateSource() = std::move(source);
}

// Does nothing while no file is open. The window is deleted here after the modal call has
// returned, and refresh may be empty.
void CurrencyWindow::OpenFromMenu(const std::function<void()> &refresh)
{
    if (!App::MainDatabase)
        return;
    auto *window = new CurrencyWindow(*App::MainDatabase);
    // Not 0 when a Currencies window already on screen was only brought forward.
    const int result = UIHelpers::OpenWindow(window, true, true, nullptr);
    delete window;
    if (result == ButtonResultOk && refresh)
        refresh();
}

// Moves the popup to the base stored in the file without starting a change of base. With no base
// stored, the selection stays as it is.
void CurrencyWindow::SelectStoredBase()
{
    RecordSetPtr rs = m_db.SqlSelectFailsafe(kSelectBase);
    if (rs->eof())
        return;
    const int row = UIHelpers::GetPopupRowFromTag(*m_baseCurrencyPopup, int(rs->field(QStringLiteral("ID")).int64Value()));
    // Raised only after the query and the row lookup, so a database error there cannot leave the
    // flag set and the popup ignored.
    m_opening = true;
    m_baseCurrencyPopup->setCurrentIndex(row);
    m_opening = false;
}

// The order matters: the popup is filled, the stored base selected, and only then the list built,
// because the list reads the base from the popup.
void CurrencyWindow::Event_Open()
{
    try {
        // Filling the popup can change its index, which must not pass for the user's choice. The
        // catch below lowers the flag as well, or a failed fill would leave the popup without
        // effect.
        m_opening = true;
        UIHelpers::PopulateCurrencyPopup(*m_baseCurrencyPopup);
        m_opening = false;
        SelectStoredBase();
        // Sets the initial sort by name, which PopulateCurrencyList reads back and applies again
        // after adding the rows.
        m_currencyList->SortByColumn(0, Qt::AscendingOrder);
        PopulateCurrencyList();
    } catch (const DatabaseException &) {
        // Already reported; the window keeps what was filled.
        m_opening = false;
    }
}

// Every change is already stored by now, so there is nothing to cancel. Each close reports OK,
// which makes OpenFromMenu refresh the main window.
void CurrencyWindow::closeEvent(QCloseEvent *event)
{
    ButtonResult = ButtonResultOk;
    event->accept();
}

// Rebuilds the list from the database. Database errors pass through to the caller, so each caller
// catches them.
void CurrencyWindow::PopulateCurrencyList()
{
    m_currencyList->DeleteAllRows();
    m_currencyList->SetColumnCount(3);
    m_currencyList->SetHeading(2, QStringLiteral("Rate/") + m_baseCurrencyPopup->currentText());
    const int baseId = m_baseCurrencyPopup->currentData().toInt();
    RecordSetPtr rs = m_db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Name, Code, Rate FROM Currencies"));
    m_currencyList->BeginUpdate();
    for (; !rs->eof(); rs->moveNext()) {
        const int id = int(rs->field(QStringLiteral("ID")).int64Value());
        // The base is left out because its rate against itself is 1 by definition.
        if (id == baseId)
            continue;
        const int row = m_currencyList->AddRow({rs->field(QStringLiteral("Name")).stringValue(),
                                                rs->field(QStringLiteral("Code")).stringValue(),
                                                RateText(rs->field(QStringLiteral("Rate")).doubleValue())});
        // The id travels with the row as a tag on the Code cell. Row numbers change with sorting,
        // so the download and the Set Rate command identify a currency by this tag.
        m_currencyList->SetCellTag(row, 1, id);
    }
    m_currencyList->EndUpdate();
    // Keeps a sort by code across the rebuild; anything else falls back to the name, as the rate
    // column is not sortable.
    const int column = m_currencyList->SortedColumn() == 1 ? 1 : 0;
    m_currencyList->SortByColumn(column, m_currencyList->ColumnSortDirection());
}

// Runs when the user picks another base. A refused or failed change puts the popup back, so it
// does not show a base the file does not have.
void CurrencyWindow::BaseCurrencyPopup_Change()
{
    const int newBaseId = m_baseCurrencyPopup->currentData().toInt();
    if (!ChangeBaseCurrency(m_db, newBaseId)) {
        // Show the base the file still has.
        try {
            // This moves the popup under m_opening, so going back does not count as another change
            // of base.
            SelectStoredBase();
        } catch (const DatabaseException &) {
        }
        return;
    }
    try {
        // A new base alters the heading, the row left out and the rates, so the whole list is
        // rebuilt.
        PopulateCurrencyList();
    } catch (const DatabaseException &) {
    }
}

void CurrencyWindow::CurrencyList_DoubleClick()
{
    m_setRateButton->click();
}

// Works in two phases: it collects the answers for the listed currencies, then writes the usable
// ones in one transaction. The unusable ones are named in a message at the end.
void CurrencyWindow::DownloadRatesButton_Action()
{
    // A replaced source needs no configured quote service, so this check applies only without one.
    if (!rateSource() && !QuoteService::IsConfigured()) {
        Interaction::current().message(this, QuoteService::NotConfiguredMessage());
        return;
    }
    UIHelpers::ShowWaitCursor(true);
    // "Name (CODE)" of each currency no usable rate came for: no answer, or
    // one that is no rate (zero, negative, not a number).
    QStringList withoutRate;
    int asked = 0;
    try {
        RecordSetPtr base = m_db.SqlSelectFailsafe(kSelectBase);
        const QString baseCode = base->eof() ? QString() : base->field(QStringLiteral("Code")).stringValue();
        base.reset();
        // Every rate is asked for before anything is written: no database
        // transaction stays open while the service is waited on, and a
        // cancelled download writes nothing.
        QList<std::pair<int, double>> rates;
        bool cancelled = false;
        {
            // The block ends the progress display before anything is written or reported. Its
            // objects go in reverse order, so the waiting exchange is gone before the abort object
            // its callback refers to.
            ProgressWindow progress(QStringLiteral("Downloading rates, please wait..."), this);
            QuoteService::FetchAbort abort;
            const ProgressWindow::WaitingExchange waiting(progress, [&abort] { abort.Abort(); });
            // The default source captures the abort object by reference, so cancelling can
            // interrupt a request under way. It must not outlive this block.
            const RateSource download =
                rateSource() ? rateSource() : RateSource([&abort](const QString &from, const QString &to) {
                    return UIHelpers::DownloadRateCancellable(from, to, abort);
                });
            const int rows = m_currencyList->RowCount();
            progress.SetTotal(rows);
            for (int row = 0; row < rows; ++row) {
                progress.SetValue(row);
                const int id = m_currencyList->CellTag(row, 1).toInt();
                const QString code = m_currencyList->Cell(row, 1);
                const double rate = download(baseCode, code);
                // Tested before the answer is judged, so that an aborted request does not count as
                // a currency without a rate.
                if (progress.CancelRequested()) {
                    cancelled = true;
                    break;
                }
                ++asked;
                if (IsValidCurrencyRate(rate))
                    rates.append({id, rate});
                else
                    withoutRate << m_currencyList->Cell(row, 0) + QStringLiteral(" (") + code + u')';
            }
        }
        if (cancelled) {
            // The wait cursor goes before the message appears, since from then on the program
            // waits for the user.
            UIHelpers::ShowWaitCursor(false);
            Interaction::current().message(this, QStringLiteral("The download was cancelled. No rate was changed."));
            return;
        }
        m_db.BeginTransactionFailsafe();
        try {
            // Currencies without a usable answer are not in this list, so their stored rates
            // survive. An error on one update rolls back the others too.
            for (const auto &[id, rate] : rates)
                m_db.SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = ? WHERE ID = ?"), {rate, id},
                                        false);
            m_db.CommitTransactionFailsafe();
        } catch (const DatabaseException &) {
            m_db.RollbackTransactionFailsafe();
            UIHelpers::ShowWaitCursor(false);
            return;
        }
        PopulateCurrencyList();
    } catch (const DatabaseException &) {
    }
    UIHelpers::ShowWaitCursor(false);
    if (withoutRate.isEmpty())
        return;
    // With most of the list failing there are dozens of names: a few stand
    // in the message, all of them in its scrolling detail.
    const Interaction::ListInBrief names = Interaction::Brief(withoutRate);
    // The counts tell total from partial failure: with 30 asked, 30 names mean that no rate came,
    // while 3 names mean that 27 did.
    Interaction::current().messageWithDetail(
        this,
        withoutRate.size() == asked ? QStringLiteral("No rate could be downloaded.")
                                    : QStringLiteral("Some rates could not be downloaded."),
        QStringLiteral("The quote service gave no usable rate for:\n") + names.brief
            + QStringLiteral("\n\nTheir rates were left as they were."),
        names.detail);
}

// Looks up the selected currency afresh, lets the user edit its rate in a modal dialog and stores
// the result if it is valid.
void CurrencyWindow::SetRateButton_Action()
{
    const QList<int> selected = m_currencyList->SelectedRows();
    if (selected.isEmpty()) {
        Interaction::current().message(
            this, QStringLiteral("Please select the currency from the list that you wish to set the rate for."));
        return;
    }
    // The list allows several selected rows, but one rate is set at a time: the first selected row
    // counts.
    const int id = m_currencyList->CellTag(selected.first(), 1).toInt();
    try {
        RecordSetPtr rs =
            m_db.SqlSelectFailsafe(QStringLiteral("SELECT Rate, Name, Code FROM Currencies WHERE ID = ?"), {id});
        if (rs->eof())
            return;
        SetRateWindow dialog;
        dialog.SetRate(rs->field(QStringLiteral("Rate")).doubleValue());
        dialog.SetCurrency(QStringLiteral("%1 (%2) per %3")
                               .arg(rs->field(QStringLiteral("Name")).stringValue(),
                                    rs->field(QStringLiteral("Code")).stringValue(),
                                    m_baseCurrencyPopup->currentText()));
        // Name, code and rate have been copied into the dialog, so no query result stays open
        // while the user types.
        rs.reset();
        UIHelpers::OpenWindow(&dialog, true, false, this);
        // OK closes the dialog only on a valid rate; Cancel, Escape or the
        // window system leave the stored rate alone.
        if (!IsValidCurrencyRate(dialog.Rate()))
            return;
        m_db.SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = ? WHERE ID = ?"), {dialog.Rate(), id}, true);
        PopulateCurrencyList();
    } catch (const DatabaseException &) {
    }
}

SetRateWindow::SetRateWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_rateField(new QLineEdit(this))
    , m_currencyLabel(new QLabel(this))
    , m_okButton(new QPushButton(QStringLiteral("OK"), this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Set Rate"));
    setFixedSize(209, 153);

    auto *label = new ColonLabel(QStringLiteral("Rate"), this);
    label->setObjectName(QStringLiteral("RateLabel"));
    label->setGeometry(20, 14, 169, 20);
    label->setBuddy(m_rateField);

    m_rateField->setObjectName(QStringLiteral("RateField"));
    m_rateField->setGeometry(20, 35, 169, 22);

    m_currencyLabel->setObjectName(QStringLiteral("CurrencyLabel"));
    m_currencyLabel->setGeometry(20, 62, 169, 42);
    m_currencyLabel->setWordWrap(true);
    m_currencyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_currencyLabel->setTextFormat(Qt::PlainText);

    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(20, 111, 80, 22);

    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(109, 111, 80, 22);
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);

    setTabOrder(m_rateField, m_cancelButton);
    setTabOrder(m_cancelButton, m_okButton);
    connect(m_okButton, &QPushButton::clicked, this, &SetRateWindow::OKButton_Action);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { close(); });
    // Return in the field acts as OK. keyPressEvent then swallows the same key, so that one press
    // does not run OK twice.
    connect(m_rateField, &QLineEdit::returnPressed, this, &SetRateWindow::OKButton_Action);
}

SetRateWindow::~SetRateWindow() = default;

// Keeps both the exact number and the text shown for it, so OKButton_Action can tell an untouched
// field from an edited one.
void SetRateWindow::SetRate(double rate)
{
    m_Rate = rate;
    m_shownRate = RateText(rate);
    m_rateField->setText(m_shownRate);
}

void SetRateWindow::SetCurrency(const QString &currency)
{
    m_currencyLabel->setText(currency);
}

// Closes the dialog only with a valid rate. Otherwise it says what is wrong and selects the text,
// so the next keystroke replaces it.
void SetRateWindow::OKButton_Action()
{
    double rate = 0;
    // The text as it was filled in stands for the stored rate itself, which
    // may carry more digits than are shown.
    if (m_rateField->text().trimmed() == m_shownRate && IsValidCurrencyRate(m_Rate)) {
        // Must be set before close(), because closeEvent resets the rate to 0 without it. An
        // untouched 0.3333333333 thus keeps a stored 0.3333333333333.
        m_accepted = true;
        close();
        return;
    }
    if (!ReadRate(m_rateField->text(), rate)) {
        const QLocale locale;
        Interaction::current().message(this, kUnreadableRate.arg(locale.decimalPoint(), RateText(1.25)));
        m_rateField->setFocus();
        m_rateField->selectAll();
        return;
    }
    if (!IsValidCurrencyRate(rate)) {
        // Every conversion divides by the rate: zero, negative or no number
        // would corrupt every converted total.
        Interaction::current().message(this, kInvalidRate);
        m_rateField->setFocus();
        m_rateField->selectAll();
        return;
    }
    m_Rate = rate;
    m_accepted = true;
    close();
}

void SetRateWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape is Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Closing goes through closeEvent, which drops the rate because OK was not pressed.
        close();
        return;
    }
    // Return in the field has pressed OK already (the field's returnPressed);
    // passed on, the dialog would press its default button a second time.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == m_rateField) {
        event->accept();
        return;
    }
    HighContrastFriendlyWindow::keyPressEvent(event);
}

// A dialog left without OK answers 0. That is never a valid rate, so SetRateButton_Action stores
// nothing.
void SetRateWindow::closeEvent(QCloseEvent *event)
{
    if (m_accepted) {
        event->accept();
        return;
    }
    // Only OK sets a rate; any other way out keeps the stored one.
    m_Rate = 0;
    event->accept();
}
