/*
 * Leads the user through a CSV import, from choosing the file to the closing status. Continue
 * drives it: the file page leads to the structure page, then a bank file goes on to the filter
 * page while a file from another package is imported directly. The controls hold all the answers
 * until RunImport gathers them into CsvImport::Settings and hands them to the engine, with
 * GuiImportQuestions to answer what it asks on the way. RunImport ends on the progress page with
 * Close enabled and an OK result, which makes OpenImportCsvWindow refresh the main window.
 */
#include "importexport/assistants/ImportCsvWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "importexport/assistants/DuplicateTransactionsWindow.h"
#include "importexport/assistants/GuiImportQuestions.h"
#include "importexport/assistants/ImportAssistantParts.h"
#include "importexport/assistants/ImportFilterPage.h"
#include "importexport/assistants/PreviewCsvWindow.h"
#include "importexport/engines/CsvImport.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

constexpr int kFullHeight = 380;
// Leaves the panel 60 high, enough for the status text, which ends at 50.
constexpr int kProgressHeight = 200;

QLabel *label(const QString &name, const QString &text, QWidget *parent, const QRect &geometry, bool wrap = false)
{
    return ImportAssistants::MakeLabel(name, text, parent, geometry, wrap);
}

// Ignore takes row 0, so a row's index equals its column number and column can be used directly as
// the starting selection: 3 selects "Column 3", 0 selects "Ignore".
SafePopupMenu *columnPopup(const QString &name, QWidget *parent, const QRect &geometry, int column)
{
    auto *popup = new SafePopupMenu(parent);
    popup->setObjectName(name);
    popup->AddRow(QStringLiteral("Ignore"));
    for (int i = 1; i <= 20; ++i)
        popup->AddRow(QStringLiteral("Column %1").arg(i));
    popup->setCurrentIndex(column);
    popup->setGeometry(geometry);
    return popup;
}

// The number a text begins with; 0 when it begins with none.
int leadingNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed.at(i) == u'-' || trimmed.at(i) == u'+'))
        ++i;
    qsizetype digits = i;
    // Only ASCII digits count, as isDigit also accepts those of other scripts. Stopping after nine
    // keeps the value within an int: "12ab" gives 12, "-3" gives -3, and "1234567890" gives
    // 123456789.
    while (digits < trimmed.size() && trimmed.at(digits).isDigit() && trimmed.at(digits).unicode() < 128 &&
           digits - i < 9)
        ++digits;
    if (digits == i)
        return 0;
    return trimmed.left(digits).toInt();
}

} // namespace

// The order of the page names matters: the base class expects the progress page at 1 and the
// filter page at 2, so the structure page comes last although it is shown second.
ImportCsvWindow::ImportCsvWindow(QWidget *parent)
    : ImportAssistantWindow(parent, QStringLiteral("CSV Import"),
                            {QStringLiteral("FilePage"), QStringLiteral("ProgressPage"), QStringLiteral("FilterPage"),
                             QStringLiteral("StructurePage")})
{
    BuildFilePage(PageWidget(FilePage));
    const ImportAssistants::ProgressControls progress = ImportAssistants::BuildProgressPage(PageWidget(ProgressPage));
    m_wheel = progress.wheel;
    m_status = progress.status;
    BuildStructurePage(PageWidget(StructurePage));

    BuildFrameFooter(
        QStringLiteral("*It is highly recommended that you read the help manual regarding CSV imports for some very "
                       "important notes."),
        QStringLiteral("Online%20Banking.html"), kRaisedNote);
    m_preview = new QPushButton(QStringLiteral("Preview CSV File"), this);
    m_preview->setObjectName(QStringLiteral("PushButton1"));
    m_preview->setAutoDefault(false);
    // Between the help button and the button bar, where it stands.
    QWidget::setTabOrder(m_footer.help, m_preview);
    QWidget::setTabOrder(m_preview, m_buttons->CancelButton());

    m_panel->setCurrentIndex(FilePage);
    // Calls PlaceOwnParts, which moves m_preview, so the preview button must have been created by
    // now.
    SetWindowHeight(kFullHeight);

    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseButton_Action(); });
    connect(m_amountCheck, &QCheckBox::toggled, this, [this] { AmountCheck_Action(); });
    connect(m_preview, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    // Both the combo box and the line edit inside it are watched, so that Return and the loss of
    // focus are noticed whichever of the two receives the event. The filter uses m_buttons, which
    // BuildFrameFooter has set above.
    for (QComboBox *combo : {m_startingRow, static_cast<QComboBox *>(m_creditWord)}) {
        combo->installEventFilter(this);
        combo->lineEdit()->installEventFilter(this);
    }
    m_filename->setFocus();
}

ImportCsvWindow::~ImportCsvWindow() = default;

// The shared controls end at 164 with a welcome text 52 high, so the row with the delimiter and
// the starting row begins at 184. A taller welcome text would need these fixed positions moved
// down too.
void ImportCsvWindow::BuildFilePage(QWidget *page)
{
    const ImportAssistants::SourceControls source = ImportAssistants::BuildSourceControls(
        page,
        QStringLiteral("Welcome to the CSV Import Assistant, which will aide you in importing data contained in CSV "
                       "files from your bank or another financial package."),
        52);
    m_filename = source.filename;
    m_browse = source.browse;
    m_bank = source.bank;
    m_package = source.package;
    label(QStringLiteral("Label12"), QStringLiteral("Column Delimiter:"), page, {0, 184, 150, 20});
    m_delimiter = new SafePopupMenu(page);
    m_delimiter->setObjectName(QStringLiteral("DelimiterPopup"));
    // The row's text itself is what RunImport passes to the engine as the delimiter, so these
    // words are values and not just captions.
    for (const char *row : {",", "tab", "space", ";", "|"})
        m_delimiter->AddRow(QString::fromLatin1(row));
    m_delimiter->setCurrentIndex(0);
    m_delimiter->setGeometry(0, 206, 150, 26);
    label(QStringLiteral("Label11"), QStringLiteral("Starting Row:"), page, {170, 184, 120, 20});
    m_startingRow = new QComboBox(page);
    m_startingRow->setObjectName(QStringLiteral("StartingRowCombo"));
    // Editable, so a file whose data begins below row 20 can be imported as well. What is typed is
    // checked by StartingRowCombo_LostFocus.
    m_startingRow->setEditable(true);
    m_startingRow->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 1; i <= 20; ++i)
        m_startingRow->addItem(QString::number(i));
    m_startingRow->setCurrentIndex(0);
    m_startingRow->setGeometry(170, 206, 100, 26);
}

// The starting choices describe a file laid out as date, number, amount, payee, memo and category,
// in columns 1 to 6. Debit and Credit both start at column 3, the single amount column of such a
// file.
void ImportCsvWindow::BuildStructurePage(QWidget *page)
{
    label(QStringLiteral("Label4"), QStringLiteral("Please define the structure of the CSV data:"), page,
          {0, 0, 404, 20});
    // Three columns of 128 with gaps of 10 fill the page: 276 + 128 = 404.
    const int x[] = {0, 138, 276};
    constexpr int w = 128;
    label(QStringLiteral("Label5"), QStringLiteral("Date:"), page, {x[0], 28, w, 18});
    m_date = columnPopup(QStringLiteral("DatePopup"), page, {x[0], 46, w, 26}, 1);
    label(QStringLiteral("Label6"), QStringLiteral("Number"), page, {x[1], 28, w, 18});
    m_number = columnPopup(QStringLiteral("NumberPopup"), page, {x[1], 46, w, 26}, 2);
    label(QStringLiteral("Label8"), QStringLiteral("Payee:"), page, {x[2], 28, w, 18});
    m_payee = columnPopup(QStringLiteral("PayeePopup"), page, {x[2], 46, w, 26}, 4);
    label(QStringLiteral("Label9"), QStringLiteral("Memo:"), page, {x[0], 80, w, 18});
    m_memo = columnPopup(QStringLiteral("MemoPopup"), page, {x[0], 98, w, 26}, 5);
    m_categoryText = label(QStringLiteral("CategoryText"), QStringLiteral("Category:"), page, {x[1], 80, w, 18});
    m_category = columnPopup(QStringLiteral("CategoryPopup"), page, {x[1], 98, w, 26}, 6);
    auto *separator = new QFrame(page);
    separator->setObjectName(QStringLiteral("Separator2"));
    separator->setFrameShape(QFrame::HLine);
    separator->setGeometry(0, 132, 404, 4);
    label(QStringLiteral("Label7"), QStringLiteral("Debit:"), page, {x[0], 142, w, 18});
    m_withdrawal = columnPopup(QStringLiteral("WithdrawalPopup"), page, {x[0], 160, w, 26}, 3);
    label(QStringLiteral("Label13"), QStringLiteral("Credit:"), page, {x[1], 142, w, 18});
    m_deposit = columnPopup(QStringLiteral("DepositPopup"), page, {x[1], 160, w, 26}, 3);
    m_amountCheck = new QCheckBox(QStringLiteral("Is a credit if Number column contains: (Or else is a debit)"), page);
    m_amountCheck->setObjectName(QStringLiteral("AmountCheck"));
    m_amountCheck->setGeometry(0, 192, 404, 20);
    m_creditWord = new QComboBox(page);
    m_creditWord->setObjectName(QStringLiteral("Number2Combo"));
    m_creditWord->setEditable(true);
    m_creditWord->setInsertPolicy(QComboBox::NoInsert);
    // The word is matched against the file's own text, so what is typed is
    // what counts: completing "C" to "Credit" would turn credits into debits.
    m_creditWord->setCompleter(nullptr);
    m_creditWord->addItem(QStringLiteral("Credit"));
    m_creditWord->addItem(QStringLiteral("Deposit"));
    m_creditWord->setCurrentIndex(0);
    // Matches the unticked check box; AmountCheck_Action enables it when the box is ticked.
    m_creditWord->setEnabled(false);
    m_creditWord->setGeometry(20, 214, 200, 26);
}

// The button spans 50 to 190, between the help button, which ends at 42, and the button bar, which
// starts at 203.
void ImportCsvWindow::PlaceOwnParts(int height)
{
    m_preview->setGeometry(50, height - 46, 140, 26);
}

// Handles two things for the watched combo boxes: it corrects the starting row when the focus
// leaves it, and it turns Return into a press of Continue. Other events, and Return while Continue
// is disabled, go on to the base class.
bool ImportCsvWindow::eventFilter(QObject *watched, QEvent *event)
{
    const bool startingRow = watched == m_startingRow || watched == m_startingRow->lineEdit();
    if (event->type() == QEvent::FocusOut && startingRow)
        StartingRowCombo_LostFocus();
    // An editable combo box keeps Return to itself; in this assistant Return
    // presses Continue wherever the focus is.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_buttons->OkButton()->isEnabled()) {
            // Pressing Return does not move the focus, so the starting row has to be corrected
            // here before Continue acts on it.
            if (startingRow)
                StartingRowCombo_LostFocus();
            m_buttons->OkButton()->click();
            // The key is used up, so the combo box does not handle it a second time.
            return true;
        }
    }
    return ButtonResultWindow::eventFilter(watched, event);
}

void ImportCsvWindow::BrowseButton_Action()
{
    ImportAssistants::BrowseForFile(this, MainFileTypes::CSV(), m_filename);
}

// Replaces a text with no usable row number by 1: "", "abc", "0" and "-4" all become "1". A text
// such as "5x" stays as typed, and RunImport reads it as 5.
void ImportCsvWindow::StartingRowCombo_LostFocus()
{
    if (leadingNumber(m_startingRow->currentText()) < 1)
        m_startingRow->setEditText(QStringLiteral("1"));
}

void ImportCsvWindow::AmountCheck_Action()
{
    m_creditWord->setEnabled(m_amountCheck->isChecked());
    if (m_amountCheck->isChecked())
        m_creditWord->setFocus();
}

// Needs only a file name, so the user can look at the file before choosing its source or its
// columns.
void ImportCsvWindow::PushButton1_Action()
{
    if (m_filename->text().trimmed().isEmpty()) {
        Interaction::current().message(this, QStringLiteral("Please select a CSV file"));
        return;
    }
    // A child of the assistant, so its text can be scrolled while the modal
    // assistant is open; it closes with the assistant.
    auto *preview = new PreviewCsvWindow(this);
    preview->Populate(m_filename->text());
    UIHelpers::OpenWindow(preview, false, false);
}

// Carries the visible row texts, such as "Ignore" or "Column 3", and not their indexes. It is
// built afresh for the check on the structure page and again for the import, so both see the
// current choices.
CsvImport::ColumnMap ImportCsvWindow::ColumnMap() const
{
    CsvImport::ColumnMap map;
    map.date = m_date->currentText();
    map.number = m_number->currentText();
    map.withdrawal = m_withdrawal->currentText();
    map.deposit = m_deposit->currentText();
    map.payee = m_payee->currentText();
    map.memo = m_memo->currentText();
    map.category = m_category->currentText();
    map.creditByNumber = m_amountCheck->isChecked();
    map.creditWord = m_creditWord->currentText();
    return map;
}

// The trailing 0 fills the bottom field, which CheckSource does not read.
bool ImportCsvWindow::CheckCommon()
{
    return ImportAssistants::CheckSource(this, {m_filename, m_browse, m_bank, m_package, 0},
                                         QStringLiteral("ImportCsvWindow.OKButton.Action"));
}

// One handler serves all pages, choosing the step by the page on show. The file and source are
// checked again each time, though they are entered on the first page only. There is no step back,
// so the bank setting made on leaving the file page stays for the rest of the run.
void ImportCsvWindow::OkCancelButtonsContainer1_OkAction()
{
    if (!CheckCommon())
        return;
    switch (m_panel->currentIndex()) {
    case FilePage:
        // Row 0 is "Ignore"; disabling the popup keeps the user from choosing a category column
        // again.
        if (m_bank->isChecked()) {
            // The import rules give a bank file's categories.
            m_category->setCurrentIndex(0);
            m_category->setEnabled(false);
            m_categoryText->setEnabled(false);
        }
        m_panel->setCurrentIndex(StructurePage);
        SetWindowHeight(kFullHeight);
        m_date->setFocus();
        return;
    case StructurePage: {
        // An empty text means the columns can be used; otherwise the user is told why and stays on
        // this page to correct them.
        const QString problem = CsvImport::CheckColumnMap(ColumnMap());
        if (!problem.isEmpty()) {
            Interaction::current().message(this, problem);
            return;
        }
        if (m_bank->isChecked()) {
            ShowFilterPage(kFullHeight);
            return;
        }
        RunImport();
        return;
    }
    case FilterPage:
        RunImport();
        return;
    default:
        return;
    }
}

// Runs the import from start to end in one call. The settings are complete before the engine
// starts, except for the progress and cancel callbacks, which RunUnderProgress adds. Exceptions of
// the two caught kinds end in a status text and do not leave this method.
void ImportCsvWindow::RunImport()
{
    ShowProgressPage(kProgressHeight);

    const CsvImport::ColumnMap map = ColumnMap();
    CsvImport::Settings settings;
    settings.bank = m_bank->isChecked();
    settings.delimiter = m_delimiter->currentText();
    settings.columnRoles = map.Roles();
    // Read through leadingNumber again because the box may hold text after the number.
    settings.startingRow = leadingNumber(m_startingRow->currentText());
    settings.oneAmountColumn = map.OneAmountColumn();
    settings.creditByNumber = map.creditByNumber;
    settings.creditWord = map.creditWord.trimmed();
    const QString point = App::GetDecimalPoint();
    // A comma is used only if the application's own decimal point is a comma; whatever else it
    // returns gives a period.
    settings.fallbackDecimalMark = point == QLatin1String(",") ? QChar(u',') : QChar(u'.');

    // This text stays when the file is refused, when no data file is open, or when an exception
    // other than a DatabaseException comes before the import has returned.
    QString status = QStringLiteral("The file was not imported.");
    bool imported = false;
    // Whatever happens below, the assistant ends with a working Close button.
    try {
        if (App::MainDatabase) {
            AppDatabase &db = *App::MainDatabase;
            GuiImportQuestions questions(this);
            // The progress window goes before the duplicate review.
            const CsvImport::Result result = ImportAssistants::RunUnderProgress(
                this, m_status->text(), settings,
                [&] { return CsvImport::ImportCsv(m_filename->text(), db, questions, settings); });
            switch (result.outcome) {
            case CsvImport::Result::Outcome::Imported:
                // Set before the follow-up steps, so that a DatabaseException thrown by one of
                // them leaves the status at "Finished" and does not report that nothing was
                // imported.
                imported = true;
                status = QStringLiteral("Finished");
                if (!result.notes.isEmpty())
                    Interaction::current().message(this, result.notes.join(u'\n'));
                // Only a bank import has its new transactions reviewed for duplicates. The
                // balances are stored after the review, for the one account the file went into.
                if (settings.bank) {
                    ImportAssistants::ReviewDuplicates(result.newTransactionIds, result.accountId, this);
                    MainWindow::StoreAccountBalances(db, {result.accountId});
                }
                break;
            case CsvImport::Result::Outcome::Cancelled:
                status = ImportAssistants::CancelledText();
                break;
            // ShowRefusal has told the user the reason, so the general starting status is left in
            // place.
            case CsvImport::Result::Outcome::Refused:
                ImportAssistants::ShowRefusal(this, result.message, result.errorCode, CsvImport::CannotOpenMessage(),
                                              QStringLiteral("ImportCsv"));
                break;
            case CsvImport::Result::Outcome::DatabaseError:
                status = ImportAssistants::FailedText();
                break;
            }
        }
    } catch (const DatabaseException &) {
        // Shown by the failing step. The rows are stored; only the review
        // after them failed.
        if (!imported)
            status = ImportAssistants::FailedText();
    } catch (const std::exception &exception) {
        App::Event_UnhandledException(&exception);
    }
    // The main window is refreshed whatever the outcome: the account chooser
    // may have added an account before the file was refused or cancelled.
    ButtonResult = ButtonResultOk;
    // Stands after the try block so that it also runs when one of the handlers above has caught an
    // exception; without it Close would stay disabled.
    ImportAssistants::ShowFinished(m_buttons, {m_wheel, m_status}, status);
}

namespace UIHelpers {

// With bank set, the bank source is already chosen when the window opens. RunImport is what sets
// the OK result here, so closing the assistant before an import has run leaves the main window as
// it is.
void OpenImportCsvWindow(bool bank)
{
    ImportCsvWindow window;
    if (bank)
        window.BankRadio()->setChecked(true);
    if (OpenWindow(&window, true, true, nullptr) != ButtonResultOk)
        return;
    // The cast gives null when there is no main window of this type, and the refresh is then
    // skipped.
    if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
        main->RefreshWindowContents(true, true);
}

} // namespace UIHelpers
