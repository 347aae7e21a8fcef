/*
 * Shows the portfolio list and the dialogs opened from it: the security editor and the share
 * split. The portfolio finds securities by the id tagged on each row, hands that id to a dialog
 * before showing it, and rebuilds the whole list when the dialog closes, whatever its outcome.
 * Reading and writing go through InvestmentStore or the open database, and the handlers that
 * change data catch DatabaseException, which has already been shown to the user. The portfolio
 * reports OK on every close, and OpenPortfolio uses that to decide whether the register behind it
 * needs redrawing.
 */
#include "investments/PortfolioWindows.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "investments/InvestmentMath.h"
#include "investments/InvestmentStore.h"
#include "investments/QuoteClient.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>

#include <memory>

namespace {

// Returns the pointer it was given with its concrete type, so a control can be created, positioned
// and stored in its member in one expression.
template<typename Widget>
Widget *place(Widget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton *button(const QString &caption, QWidget *parent, int left, int top, int width)
{
    auto *b = place(new QPushButton(caption, parent), left, top, width, 22);
    // In a QDialog, an auto-default button takes over the Enter key when it gets the focus.
    // Switching that off leaves Enter to the button marked with setDefault.
    b->setAutoDefault(false);
    return b;
}

// The program's windows swallow Escape; a dialog with a Cancel button lets
// Escape press it.
void cancelOnEscape(QWidget *dialog, QPushButton *cancel)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), dialog);
    QObject::connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
}

// Serves prices, quantities, totals and gains alike, so the list columns and the editor's price
// field show the same number of decimals.
QString fourDecimals(Money amount)
{
    return UIHelpers::FormatAmount(amount, true, 4);
}

void say(QWidget *parent, const QString &text, const QString &explanation = QString())
{
    Interaction::current().message(parent, text, explanation);
}

// Runs a window modally through the interaction seam and forgets it afterwards.
void runModal(QWidget *window, QWidget *parent)
{
    // The window also has a Qt parent, but without this owner each closed dialog would live on as
    // a child of the portfolio. It is deleted on return and on a throw, so callers must not touch
    // it afterwards, and such a window must not delete itself on close.
    const std::unique_ptr<QWidget> owned(window);
    UIHelpers::OpenWindow(window, true, false, parent);
}

} // namespace

// ---- Portfolio ---------------------------------------------------------------------------

InvestmentManagerWindow::InvestmentManagerWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("InvestmentManagerWindow"));
    setWindowTitle(QStringLiteral("Portfolio"));
    setFixedSize(635, 548);
    m_investmentList = place(new ThemedListBox(this), 20, 14, 594, 426);
    // Several rows can be selected. Delete and Download act on all of them, Edit and Split on the
    // first one only.
    m_investmentList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_investmentList->SetHasHeading(true);
    m_investmentList->ShadeSelection = true;
    m_investmentList->SelectionBold = true;
    m_investmentList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_downloadButton = button(QStringLiteral("Download Prices"), this, 54, 506, 125);
    m_splitButton = button(QStringLiteral("Split Shares"), this, 191, 506, 125);
    m_editButton = button(QStringLiteral("Edit"), this, 362, 506, 76);
    m_deleteButton = button(QStringLiteral("Delete"), this, 450, 506, 76);
    m_addButton = button(QStringLiteral("Add"), this, 538, 506, 76);
    auto *help = place(new HelpButton(this), 20, 506, 22, 22);
    help->setToolTip(QStringLiteral("Help"));
    help->setHelpTopic(QStringLiteral("Managing%20Investments.html"));
    auto *showLabel = place(new QLabel(QStringLiteral("Show Investments:"), this), 310, 452, 152, 20);
    showLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_showPopup = place(new SafePopupMenu(this), 474, 452, 140, 20);
    // The order of these two rows matters: PopulateInvestmentList tests for index 1 to show the
    // entire list.
    m_showPopup->AddRow(QStringLiteral("In Portfolio"));
    m_showPopup->AddRow(QStringLiteral("Entire List"));
    // Set before currentIndexChanged is connected further down, so opening the window fills the
    // list once, not twice.
    m_showPopup->setCurrentIndex(0);
    setTabOrder(m_investmentList, m_downloadButton);
    setTabOrder(m_downloadButton, m_splitButton);
    setTabOrder(m_splitButton, m_addButton);
    setTabOrder(m_addButton, m_editButton);
    setTabOrder(m_editButton, m_deleteButton);
    setTabOrder(m_deleteButton, m_showPopup);

    // Only the symbol heading sorts.
    m_investmentList->SetHeaderPressedHandler([](int column) { return column != 0; });
    connect(m_addButton, &QPushButton::clicked, this, &InvestmentManagerWindow::AddButton_Action);
    connect(m_editButton, &QPushButton::clicked, this, &InvestmentManagerWindow::EditButton_Action);
    connect(m_deleteButton, &QPushButton::clicked, this, &InvestmentManagerWindow::DeleteButton_Action);
    connect(m_downloadButton, &QPushButton::clicked, this, &InvestmentManagerWindow::DownloadButton_Action);
    connect(m_splitButton, &QPushButton::clicked, this, &InvestmentManagerWindow::SplitButton_Action);
    // A double click goes through the same path as the Edit button, so it opens the first selected
    // row.
    connect(m_investmentList, &ThemedListBox::DoubleClick, this, &InvestmentManagerWindow::EditButton_Action);
    connect(m_showPopup, &QComboBox::currentIndexChanged, this, &InvestmentManagerWindow::PopulateInvestmentList);
    // A DatabaseException here leaves the constructor, so OpenPortfolio never gets as far as
    // showing the window.
    PopulateInvestmentList();
}

InvestmentManagerWindow::~InvestmentManagerWindow() = default;

void InvestmentManagerWindow::closeEvent(QCloseEvent *event)
{
    // Every way of closing counts as OK, because changes are stored as they are made and there is
    // nothing to cancel. OpenPortfolio skips its refresh on any other result.
    ButtonResult = ButtonResultOk;
    ButtonResultWindow::closeEvent(event);
}

// False can also mean that no data file is open, not just that the security has no transactions.
bool InvestmentManagerWindow::CheckInvestmentInUse(int id)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    return db && InvestmentStore::CheckInvestmentInUse(*db, id);
}

// Rebuilds everything from the database rather than patching rows, so the previous selection is
// lost. The headings are set before the database test, so they appear even when there is nothing
// to list.
void InvestmentManagerWindow::PopulateInvestmentList()
{
    ThemedListBox &list = *m_investmentList;
    list.DeleteAllRows();
    list.SetColumnCount(6);
    const QStringList headings = {QStringLiteral("Symbol"), QStringLiteral("Name"), QStringLiteral("Price"),
                                  QStringLiteral("Qty"),    QStringLiteral("Total"), QStringLiteral("Gain")};
    for (int c = 0; c < headings.size(); ++c)
        list.SetHeading(c, headings.at(c));
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // The flag is true for "In Portfolio" and false only for index 1, "Entire List". Loading comes
    // before BeginUpdate, so a throw here cannot leave the list stuck in the middle of an update.
    const QList<InvestmentStore::PortfolioRow> rows =
        InvestmentStore::LoadPortfolio(*db, m_showPopup->currentIndex() != 1);
    list.BeginUpdate();
    for (const InvestmentStore::PortfolioRow &row : rows) {
        const int r = list.AddRow({row.symbol, row.name, fourDecimals(Money::fromDouble(row.price)),
                                   fourDecimals(row.holding.quantity), fourDecimals(row.holding.total),
                                   fourDecimals(row.holding.gain)});
        // The id travels on the name cell (column 1), where SelectedIds looks for it. Row numbers
        // cannot serve as identity because the list is sorted right after filling and again by the
        // user.
        list.SetCellTag(r, 1, row.id);
    }
    list.EndUpdate();
    list.SortByColumn(0, Qt::AscendingOrder);
}

// Reads the tags that PopulateInvestmentList set; the two must agree on the column. With no
// selection the result is empty, and each handler tests for that before it calls first().
QList<int> InvestmentManagerWindow::SelectedIds() const
{
    QList<int> ids;
    for (int row : m_investmentList->SelectedRows())
        ids.append(m_investmentList->CellTag(row, 1).toInt());
    return ids;
}

void InvestmentManagerWindow::OpenEditor(int id)
{
    auto *editor = new InvestmentWindow(this);
    // The id has to be set before Initialize, which uses it to choose the title and to load the
    // record.
    editor->ID = id;
    editor->Initialize();
    runModal(editor, this);
    // Runs after Cancel too; the editor's result is not looked at.
    PopulateInvestmentList();
}

void InvestmentManagerWindow::AddButton_Action()
{
    OpenEditor(-1);
}

void InvestmentManagerWindow::EditButton_Action()
{
    const QList<int> ids = SelectedIds();
    if (ids.isEmpty()) {
        say(this, QStringLiteral("Please select the investment from the list that you wish to edit."));
        return;
    }
    // With several rows selected, only the first in list order is edited.
    OpenEditor(ids.first());
}

void InvestmentManagerWindow::DeleteButton_Action()
{
    const QList<int> ids = SelectedIds();
    if (ids.isEmpty()) {
        say(this, QStringLiteral("Please select the items you want to delete from the list."));
        return;
    }
    const int answer = Interaction::current().ask(
        this, QStringLiteral("Are you sure you want to delete the selected item(s)?"), QString(),
        {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1, QStringLiteral("Delete Item(s)?"));
    // The answer is an index into the button list: 0 is Yes, and anything else leaves the data
    // alone.
    if (answer != 0)
        return;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // Holds the name of a security that still has transactions, or nothing when none stood in the
    // way.
    std::optional<QString> inUse;
    try {
        inUse = InvestmentStore::DeleteInvestments(*db, ids);
    } catch (const DatabaseException &) {
        return; // Shown and rolled back; the list stays as it was.
    }
    if (inUse)
        say(this, QStringLiteral("The investment '") + *inUse
                      + QStringLiteral("' is in use and cannot be deleted.\n\nYou must first delete any transactions "
                                       "belonging to this investment before you can delete the investment itself."));
    // Runs after the "in use" message as well, so the list shows what the database holds in either
    // case.
    PopulateInvestmentList();
}

void InvestmentManagerWindow::DownloadButton_Action()
{
    // The checks run from cheap to costly: selection, quote service setup, database. Each returns
    // before the wait cursor is switched on, so none of them has to restore it.
    const QList<int> ids = SelectedIds();
    if (ids.isEmpty()) {
        say(this, QStringLiteral("Please select your desired investments from the list to update."));
        return;
    }
    if (!QuoteService::IsConfigured()) {
        say(this, QuoteService::NotConfiguredMessage());
        return;
    }
    // The local shared_ptr keeps the database object alive for the whole download, even if
    // App::MainDatabase is replaced meanwhile.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    UIHelpers::ShowWaitCursor(true);
    bool completed = false;
    QStringList withoutPrice; // "Name (SYMBOL)" of each security no price came for
    try {
        // Lives inside the try block, so the progress window is gone before any of the messages
        // below appears, and also before the catch block runs.
        ProgressWindow progress(QStringLiteral("Downloading prices, please wait..."), this);
        progress.SetTotal(static_cast<int>(ids.size()));
        QuoteService::FetchAbort abort;
        // Cancelling while a request is waiting calls Abort, so the user need not sit out a slow
        // reply. It is declared after abort and therefore destroyed first, which keeps the
        // captured reference valid for as long as it can be used.
        const ProgressWindow::WaitingExchange waiting(progress, [&abort] { abort.Abort(); });
        int asked = 0;
        const InvestmentStore::QuoteFetcher fetch = [&](const QString &symbol) {
            // Shows how many requests came before this one: for three requests the bar goes to 0,
            // 1 and 2, so it does not claim a price that is still on its way.
            progress.SetValue(asked++);
            return UIHelpers::DownloadInvestmentPriceCancellable(symbol, abort);
        };
        QList<int> missing;
        // DownloadPrices calls fetch for the quotes and checks for cancelling through CancelCheck.
        // False means the user cancelled; securities that got no price do not make it false, they
        // are collected in missing.
        completed = InvestmentStore::DownloadPrices(*db, ids, Clock::today(), fetch, progress.CancelCheck(), &missing);
        for (const int id : std::as_const(missing)) {
            // The lookups stay inside the try block, so a database error here ends like one during
            // the download. A security named Acme with symbol ACM is listed as "Acme (ACM)"; with
            // a blank symbol it is just "Acme", without empty brackets.
            const QString symbol = db->GetInvestmentSymbol(id).trimmed();
            const QString name = db->GetInvestmentName(id);
            withoutPrice << (symbol.isEmpty() ? name : name + QStringLiteral(" (") + symbol + u')');
        }
    } catch (const DatabaseException &) {
        // Both ways out of the try block must switch the wait cursor off; this one does it for the
        // failure, the call below for the normal end.
        UIHelpers::ShowWaitCursor(false);
        return;
    }
    UIHelpers::ShowWaitCursor(false);
    if (!completed) {
        say(this, QStringLiteral("The download was cancelled. No price was changed."));
        return;
    }
    // Refilled before the message, so the new prices are already visible behind it.
    PopulateInvestmentList();
    if (withoutPrice.isEmpty())
        return;
    // The wording depends on whether anything succeeded: three selected and three missing gives
    // "No price", three selected and one missing gives "Some prices".
    say(this,
        withoutPrice.size() == ids.size() ? QStringLiteral("No price could be downloaded.")
                                          : QStringLiteral("Some prices could not be downloaded."),
        QStringLiteral("The quote service gave no usable price for:\n") + withoutPrice.join(u'\n')
            + QStringLiteral("\n\nTheir prices were left as they were."));
}

void InvestmentManagerWindow::SplitButton_Action()
{
    const QList<int> ids = SelectedIds();
    if (ids.isEmpty()) {
        say(this, QStringLiteral("Please select the investment from the list that you wish to split."));
        return;
    }
    auto *split = new StockSplitWindow(this);
    // Only the first selected security is split. StockSplitWindow reads SecurityID when its OK is
    // pressed, so it has to be set before the dialog runs.
    split->SecurityID = ids.first();
    runModal(split, this);
    PopulateInvestmentList();
}

// ---- Security editor ------------------------------------------------------------------------

InvestmentWindow::InvestmentWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("InvestmentWindow"));
    setFixedSize(554, 513);
    place(new QLabel(QStringLiteral("Name:"), this), 20, 14, 372, 20);
    m_nameField = place(new QLineEdit(this), 20, 38, 372, 22);
    place(new QLabel(QStringLiteral("Ticker Symbol:"), this), 404, 14, 134, 20);
    m_symbolField = place(new QLineEdit(this), 404, 38, 134, 22);
    place(new QLabel(QStringLiteral("Currency:"), this), 20, 71, 518, 20);
    m_currencyPopup = place(new SafePopupMenu(this), 20, 95, 518, 20);
    place(new QLabel(QStringLiteral("Price:"), this), 20, 127, 215, 20);
    // An AmountField kept in a QLineEdit pointer, which is why the LostFocus connection below has
    // to cast it back.
    m_priceField = place(new AmountField(this), 20, 150, 215, 22);
    place(new QLabel(QStringLiteral("Price Date:"), this), 247, 127, 291, 20);
    m_priceDate = place(new CustomDateControl(this), 247, 150, 291, 22);
    m_priceHistoryText = place(new QLabel(QStringLiteral("Price History:"), this), 20, 189, 397, 20);
    m_clearHistoryButton = button(QStringLiteral("Clear History"), this, 429, 184, 109);
    m_priceHistoryList = place(new ThemedListBox(this), 20, 216, 518, 100);
    m_priceHistoryList->SetColumnCount(2);
    m_priceHistoryList->SetHasHeading(true);
    m_priceHistoryList->SetHeading(0, QStringLiteral("Date"));
    m_priceHistoryList->SetHeading(1, QStringLiteral("Price"));
    m_priceHistoryList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_priceHistoryList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    place(new QLabel(QStringLiteral("Notes:"), this), 20, 328, 518, 20);
    m_notesArea = place(new QPlainTextEdit(this), 20, 351, 518, 74);
    // Lets Tab leave the notes for the OK button instead of typing a tab character into them.
    m_notesArea->setTabChangesFocus(true);
    m_okButton = place(new QPushButton(QStringLiteral("OK"), this), 458, 471, 80, 22);
    m_okButton->setDefault(true);
    m_cancelButton = button(QStringLiteral("Cancel"), this, 369, 471, 80);
    cancelOnEscape(this, m_cancelButton);

    setTabOrder(m_nameField, m_symbolField);
    setTabOrder(m_symbolField, m_currencyPopup);
    setTabOrder(m_currencyPopup, m_priceField);
    setTabOrder(m_priceField, m_priceDate->Date_Control1());
    setTabOrder(m_priceDate->Date_Control1(), m_clearHistoryButton);
    setTabOrder(m_clearHistoryButton, m_priceHistoryList);
    setTabOrder(m_priceHistoryList, m_notesArea);
    setTabOrder(m_notesArea, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

    // Preselects the base currency, which is what a new security starts with. For an existing one,
    // Initialize selects the stored currency instead.
    if (App::MainDatabase) {
        UIHelpers::PopulateCurrencyPopup(*m_currencyPopup);
        RecordSetPtr rs =
            App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency = 1"));
        if (!rs->eof())
            m_currencyPopup->setCurrentIndex(
                UIHelpers::GetPopupRowFromTag(*m_currencyPopup, rs->field(QStringLiteral("ID")).integerValue()));
    }
    connect(m_symbolField, &QLineEdit::textChanged, this, &InvestmentWindow::SymbolField_TextChange);
    connect(qobject_cast<AmountField *>(m_priceField), &AmountField::LostFocus, this,
            &InvestmentWindow::PriceField_LostFocus);
    connect(m_clearHistoryButton, &QPushButton::clicked, this, &InvestmentWindow::ClearHistoryButton_Action);
    connect(m_okButton, &QPushButton::clicked, this, &InvestmentWindow::OKButton_Action);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

InvestmentWindow::~InvestmentWindow() = default;

void InvestmentWindow::Initialize()
{
    // Today is the starting value for a new security; for an existing one the stored price date
    // replaces it below. Together with m_oldPrice it records the state before editing, which
    // OKButton_Action passes to UpdateSecurity beside the new values.
    m_oldDate = Clock::today();
    setWindowTitle(QStringLiteral("%1 Investment").arg(ID == -1 ? QStringLiteral("Add") : QStringLiteral("Edit")));
    if (ID == -1) {
        // A security that is yet to be added has no price history to show or clear.
        for (QWidget *w : std::initializer_list<QWidget *>{m_priceHistoryList, m_clearHistoryButton,
                                                           m_priceHistoryText})
            w->setEnabled(false);
        return;
    }
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Investments WHERE ID = ?"), {ID});
    if (rs->eof())
        return;
    m_oldPrice = Money::fromDouble(rs->field(QStringLiteral("Price")).doubleValue());
    m_oldDate = rs->field(QStringLiteral("PriceDate")).dateValue();
    m_nameField->setText(rs->field(QStringLiteral("Name")).stringValue());
    // Setting the text fires SymbolField_TextChange, so a symbol stored in lower case appears in
    // capitals and is saved that way on OK.
    m_symbolField->setText(rs->field(QStringLiteral("Symbol")).stringValue());
    m_notesArea->setPlainText(rs->field(QStringLiteral("Notes")).stringValue());
    m_priceField->setText(fourDecimals(m_oldPrice));
    // Without a valid stored date the control keeps the date it already shows, while m_oldDate
    // stays invalid.
    if (m_oldDate.isValid())
        m_priceDate->SetDateValue(m_oldDate);
    m_currencyPopup->setCurrentIndex(
        UIHelpers::GetPopupRowFromTag(*m_currencyPopup, rs->field(QStringLiteral("CurrencyID")).integerValue()));
    const QString history = rs->field(QStringLiteral("PriceHistory")).stringValue();
    // The history is kept as one text in the record and split into entries here. The sort below
    // orders the rows by the date column, so their order in the text does not matter.
    for (const InvestmentMath::PriceHistoryEntry &entry : InvestmentMath::ParsePriceHistory(history))
        m_priceHistoryList->AddRow({entry.date, fourDecimals(entry.price)});
    m_priceHistoryList->SortByColumn(0, Qt::AscendingOrder);
}

// Forces capitals while typing. The setText call fires textChanged again and re-enters this
// method; the second call finds nothing left to change and returns, which ends the recursion.
void InvestmentWindow::SymbolField_TextChange()
{
    const QString upper = m_symbolField->text().toUpper();
    if (upper == m_symbolField->text())
        return;
    // setText moves the caret to the end. Typing b between A and C gives "AbC" with the caret at
    // 2; after the change to "ABC" it would jump to 3, so it is put back to 2.
    const int caret = m_symbolField->cursorPosition();
    m_symbolField->setText(upper);
    m_symbolField->setCursorPosition(caret);
}

void InvestmentWindow::PriceField_LostFocus()
{
    // An empty field stays empty rather than being filled with a formatted number; any other entry
    // is read and rewritten with four decimals.
    if (!m_priceField->text().isEmpty())
        m_priceField->setText(fourDecimals(EntryAmounts::ReadAmount(m_priceField->text())));
}

void InvestmentWindow::ClearHistoryButton_Action()
{
    const int answer = Interaction::current().ask(this, QStringLiteral("Are you sure you want to clear the price history?"),
                                                  QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1,
                                                  QStringLiteral("Clear Price History"));
    if (answer == 1)
        return;
    // Only a note for later: the stored history is untouched until OK passes this flag to
    // UpdateSecurity. Cancel discards it, although the list on screen has already been emptied.
    m_clearPriceHistory = true;
    m_priceHistoryList->DeleteAllRows();
}

void InvestmentWindow::OKButton_Action()
{
    // A name of blanks alone counts as empty. The trimmed text serves only this test; the name is
    // stored as typed.
    if (m_nameField->text().trimmed().isEmpty()) {
        say(this, QStringLiteral("Please enter a name."));
        m_nameField->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // Tested only when adding, since an edited security would find its own symbol in the database.
    if (ID == -1 && InvestmentStore::SymbolExists(*db, m_symbolField->text())) {
        say(this, QStringLiteral("An investment with this symbol already exists."));
        m_symbolField->setFocus(Qt::OtherFocusReason);
        return;
    }
    InvestmentStore::Security security;
    security.name = m_nameField->text();
    security.symbol = m_symbolField->text();
    security.notes = m_notesArea->toPlainText();
    // With no currency selected, the id -1 is stored.
    security.currencyId = m_currencyPopup->currentIndex() >= 0
                              ? m_currencyPopup->itemData(m_currencyPopup->currentIndex()).toInt()
                              : -1;
    security.price = EntryAmounts::ReadAmount(m_priceField->text().trimmed());
    security.priceDate = m_priceDate->DateValue();
    try {
        // Begun inside the try block, so a failure to begin, write or commit ends in the same
        // rollback.
        db->BeginTransactionFailsafe();
        if (ID == -1)
            InvestmentStore::InsertSecurity(*db, security);
        else
            InvestmentStore::UpdateSecurity(*db, ID, security, m_clearPriceHistory, m_oldDate, m_oldPrice);
        db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        db->RollbackAfterFailure();
        // The dialog stays open with everything the user typed, so OK can be tried again.
        return;
    }
    close();
}

// ---- Share split ----------------------------------------------------------------------------

StockSplitWindow::StockSplitWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("StockSplitWindow"));
    setWindowTitle(QStringLiteral("Split Shares"));
    setFixedSize(209, 115);
    // Admits up to ten digits but no sign or decimal point, so a ratio of 1.5 has to be entered as
    // 3 for 2. An empty field also passes, so OKButton_Action has to catch that.
    const QRegularExpression digits(QStringLiteral("\\d{0,10}"));
    // Both fields start at 1, so OK on an untouched dialog asks for a split of 1 for 1.
    m_newSharesField = place(new QLineEdit(QStringLiteral("1"), this), 18, 24, 65, 22);
    m_newSharesField->setValidator(new QRegularExpressionValidator(digits, m_newSharesField));
    auto *forLabel = place(new QLabel(QStringLiteral("for"), this), 93, 26, 24, 20);
    forLabel->setAlignment(Qt::AlignCenter);
    m_oldSharesField = place(new QLineEdit(QStringLiteral("1"), this), 127, 24, 65, 22);
    m_oldSharesField->setValidator(new QRegularExpressionValidator(digits, m_oldSharesField));
    m_okButton = place(new QPushButton(QStringLiteral("OK"), this), 110, 73, 80, 22);
    m_okButton->setDefault(true);
    m_cancelButton = button(QStringLiteral("Cancel"), this, 18, 73, 80);
    cancelOnEscape(this, m_cancelButton);
    setTabOrder(m_newSharesField, m_oldSharesField);
    setTabOrder(m_oldSharesField, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    connect(m_okButton, &QPushButton::clicked, this, &StockSplitWindow::OKButton_Action);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

StockSplitWindow::~StockSplitWindow() = default;

void StockSplitWindow::OKButton_Action()
{
    // Ten digits can reach 9999999999, more than a 32-bit int holds, hence the 64-bit value. Empty
    // text converts to 0 and is turned away together with a typed 0.
    const qint64 newShares = m_newSharesField->text().toLongLong();
    if (newShares <= 0) {
        say(this, QStringLiteral("Please enter the ratio of new shares."));
        m_newSharesField->setFocus(Qt::OtherFocusReason);
        return;
    }
    const qint64 oldShares = m_oldSharesField->text().toLongLong();
    // Zero must not get through here, as this is the "for" side of the ratio: 3 for 2 passes
    // newShares 3 and oldShares 2.
    if (oldShares <= 0) {
        say(this, QStringLiteral("Please enter the ratio of old shares."));
        m_oldSharesField->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (const std::shared_ptr<AppDatabase> db = App::MainDatabase) {
        try {
            InvestmentStore::ApplyShareSplit(*db, SecurityID, newShares, oldShares, Clock::today());
        } catch (const DatabaseException &) {
            // Shown and rolled back; the dialog closes as after a success.
        }
    }
    close();
}

// ---- Opening ----------------------------------------------------------------------------------

namespace UIHelpers {

void OpenPortfolio()
{
    InvestmentManagerWindow window;
    // OK comes from the portfolio's closeEvent, so normally every close continues below.
    if (OpenWindow(&window, true, true, nullptr) != ButtonResultOk)
        return;
    // Fetched only after the modal window has closed, so the test sees the data file and account
    // that are current now.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    // Tested from left to right: the account type is looked up only when an account is selected
    // and a database is open.
    if (App::CurrentPage != 4 || App::CurrentAccountID == -1 || !db || db->GetAccountType(App::CurrentAccountID) != 6)
        return;
    // Yields null when there is no main window or the pointer refers to another kind of object;
    // then nothing is redrawn.
    if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
        main->RefreshWindowContents(false, true);
}

} // namespace UIHelpers
