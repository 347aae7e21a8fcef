/*
 * Collects the choices for a check run and hands them to Checks::Print as one PrintRequest.
 * Event_Open fills the controls from Preferences and the data file, the button handlers read them
 * back at each click, and Event_Close writes four of them to Preferences. TransactionIds carries
 * the picks between SelectButton_Action, which replaces them, and the print handler, which filters
 * the waiting checks by them. The account ties it together: changing it drops the picks and
 * fetches a new first number. FilePrintChecksAction owns the window and reads ButtonResult once it
 * has closed.
 */
#include "checks/PrintChecksWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "checks/CalibrateChecksWindow.h"
#include "checks/CheckLists.h"
#include "checks/CheckPrintRun.h"
#include "checks/SelectChecksWindow.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/Pictures.h"
#include "store/EventYield.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace {

// The GetAccountType value for which Event_Open does not preselect the current account; the popup
// then starts on its first row.
constexpr int kInvestmentAccount = 6;

// A sheet of paper standing or lying, for the orientation buttons.
QIcon orientationIcon(bool landscape)
{
    return QIcon(landscape ? Pictures::CheckLandscape_24() : Pictures::CheckPortrait_24());
}

// Places a label at fixed coordinates; the parent owns it, so callers can ignore the returned
// pointer. With right set, the text ends beside the field to its right.
ColonLabel *makeLabel(const QString &words, const QRect &place, QWidget *parent, bool right)
{
    auto *label = new ColonLabel(words, parent);
    label->setGeometry(place);
    if (right)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The number a field's text begins with; 0 when it begins with none.
int leadingNumber(const QString &text)
{
    // Parses by hand so that trailing text is ignored and large input cannot overflow: "1001a"
    // gives 1001, "-5" gives -5, and "abc" or an empty field gives 0.
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        i = 1;
    qint64 value = 0;
    // The loop stops at the first value above INT_MAX, which a qint64 still holds easily. For
    // 99999999999 it stops at 9999999999, and the clamp below turns that into 2147483647.
    for (; i < text.size() && text[i].isDigit() && value <= INT_MAX; ++i)
        value = value * 10 + text[i].digitValue();
    return static_cast<int>(std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX));
}

} // namespace

// Builds the controls and connects them, but leaves everything that depends on the data file or
// Preferences to Event_Open. Every control has this window as its parent, which deletes it, so the
// destructor has nothing to do.
PrintChecksWindow::PrintChecksWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_accountPopup(new SafePopupMenu(this))
    , m_allRadio(new QRadioButton(QStringLiteral("Print all checks"), this))
    , m_selectedRadio(new QRadioButton(QStringLiteral("Print selected checks"), this))
    , m_addressCheck(new QCheckBox(QStringLiteral("Print payee addresses"), this))
    , m_selectButton(new QPushButton(QStringLiteral("Select Checks..."), this))
    , m_firstNumberField(new QLineEdit(this))
    , m_firstPagePopup(new SafePopupMenu(this))
    , m_typePopup(new SafePopupMenu(this))
    , m_portraitButton(new QToolButton(this))
    , m_landscapeButton(new QToolButton(this))
    , m_helpButton(new HelpButton(this))
    , m_buttons(new OkCancelButtonsContainer(this))
{
    setWindowTitle(QStringLiteral("Print Checks"));
    // The children sit at absolute coordinates with no layout behind them, so the size has to stay
    // fixed.
    setFixedSize(337, 491);

    makeLabel(QStringLiteral("Account"), QRect(21, 14, 306, 20), this, false);
    m_accountPopup->setObjectName(QStringLiteral("AccountPopup"));
    m_accountPopup->setGeometry(21, 37, 306, 24);

    m_allRadio->setObjectName(QStringLiteral("AllRadio"));
    m_allRadio->setGeometry(21, 69, 160, 20);
    // This happens before toggled is connected, so no handler runs; the Select Checks button is
    // therefore disabled by hand below to match.
    m_allRadio->setChecked(true);
    m_selectedRadio->setObjectName(QStringLiteral("SelectedRadio"));
    m_selectedRadio->setGeometry(21, 93, 180, 20);
    m_addressCheck->setObjectName(QStringLiteral("AddressCheck"));
    m_addressCheck->setGeometry(21, 126, 180, 20);
    m_selectButton->setObjectName(QStringLiteral("SelectButton"));
    m_selectButton->setGeometry(203, 92, 124, 24);
    m_selectButton->setEnabled(false);
    m_selectButton->setAutoDefault(false);

    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(21, 158, 306, 4);

    makeLabel(QStringLiteral("First check number"), QRect(21, 174, 172, 20), this, true);
    m_firstNumberField->setObjectName(QStringLiteral("FirstCheckNumberField"));
    m_firstNumberField->setGeometry(203, 172, 100, 24);

    makeLabel(QStringLiteral("Checks on first page"), QRect(21, 206, 172, 20), this, true);
    m_firstPagePopup->setObjectName(QStringLiteral("FirstPagePopup"));
    m_firstPagePopup->setGeometry(203, 204, 100, 24);
    // The row text is the value itself: ChecksOnSheet parses it and Event_Open finds the stored
    // count by it, so a new row must be a plain number.
    for (const char *count : {"1", "2", "3"})
        m_firstPagePopup->AddRow(QString::fromLatin1(count));

    makeLabel(QStringLiteral("Check Type"), QRect(21, 238, 172, 20), this, true);
    m_typePopup->setObjectName(QStringLiteral("TypePopup"));
    m_typePopup->setGeometry(203, 236, 100, 24);
    // Here the row index is the value. It goes to CheckLayout::FromPreferences, to the Calibrate
    // window and into Preferences::CheckType, so reordering the names changes what a stored choice
    // means.
    for (const QString &name : CheckTypeNames())
        m_typePopup->AddRow(name);

    makeLabel(QStringLiteral("Page Orientation"), QRect(21, 270, 172, 20), this, true);
    auto *orientation = new QButtonGroup(this);
    for (QToolButton *button : {m_portraitButton, m_landscapeButton}) {
        const bool landscape = button == m_landscapeButton;
        button->setObjectName(landscape ? QStringLiteral("LandscapeButton") : QStringLiteral("PortraitButton"));
        button->setGeometry(landscape ? 237 : 203, 268, 30, 30);
        button->setIcon(orientationIcon(landscape));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"));
        button->setCheckable(true);
        // Reachable by Tab (Space presses), so the window works from the keyboard.
        button->setFocusPolicy(Qt::TabFocus);
        orientation->addButton(button);
    }
    // Exactly one of the two stays pressed once Event_Open has checked one, which is why the other
    // methods read only the landscape button.
    orientation->setExclusive(true);

    auto *note = new NoteLabel(QStringLiteral("Print a test check on regular paper before printing your actual checks. "
                                              "This will allow you to see how the check will come out, and will allow "
                                              "you to make any necessary adjustments. To do this, click the "
                                              "\"Calibrate\" button and then click the \"Print Test\" button"),
                               this);
    note->setObjectName(QStringLiteral("NoteLabel1"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setGeometry(21, 334, 306, 103);

    m_helpButton->setObjectName(QStringLiteral("HelpButton"));
    m_helpButton->setGeometry(21, 449, 22, 22);
    m_helpButton->setToolTip(QStringLiteral("Help"));
    m_helpButton->setHelpTopic(QStringLiteral("Printing%20Checks.html"));

    m_buttons->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    m_buttons->setGeometry(106, 445, 221, 32);

    // The array sets the keyboard order, each entry linked to the one before it. A new control
    // belongs here at its place on screen; the help button is left out of the chain.
    QWidget *order[] = {m_accountPopup,   m_allRadio,       m_selectedRadio, m_addressCheck,
                        m_selectButton,   m_firstNumberField, m_firstPagePopup, m_typePopup,
                        m_portraitButton, m_landscapeButton, m_buttons->OkButton(), m_buttons->CancelButton()};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The two radio buttons exclude each other as children of one parent, so watching this one
    // covers both directions.
    connect(m_allRadio, &QRadioButton::toggled, this, [this](bool on) { m_selectButton->setEnabled(!on); });
    connect(m_selectButton, &QPushButton::clicked, this, &PrintChecksWindow::SelectButton_Action);
    // OkAction prints and CancelAction calibrates, as the captions set in Event_Open say. Neither
    // handler closes the window.
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, &PrintChecksWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &PrintChecksWindow::OkCancelButtonsContainer1_CancelAction);
}

PrintChecksWindow::~PrintChecksWindow() = default;

// Fills the controls in a fixed order: the account first, because the next check number is looked
// up for the chosen account, and the account signal last, so that filling the popup does not set
// off AccountChanged.
void PrintChecksWindow::Event_Open()
{
    m_buttons->OkButton()->setText(QStringLiteral("&Print"));
    m_buttons->CancelButton()->setText(QStringLiteral("Calibrate"));

    UIHelpers::PopulateAccountPopup(m_accountPopup, nullptr, false, false, false, false);
    AppDatabase *db = App::MainDatabase.get();
    int row = 0;
    // With no data file, no current account (-1) or an investment account, row 0 stands. A lookup
    // that finds no row is raised to 0 too.
    if (db && App::CurrentAccountID != -1 && db->GetAccountType(App::CurrentAccountID) != kInvestmentAccount)
        row = std::max(UIHelpers::GetPopupRowFromTag(*m_accountPopup, App::CurrentAccountID), 0);
    if (m_accountPopup->count() > 0)
        m_accountPopup->setCurrentIndex(row);

    // A stored type outside the list is pulled to the nearest end: with four types, 9 selects row
    // 3 and -1 selects row 0.
    m_typePopup->setCurrentIndex(std::clamp(Preferences::CheckType, 0, m_typePopup->count() - 1));
    // Looks up the count by its text, so a stored 2 selects the second row; a count with no row
    // falls back to the first, one check.
    m_firstPagePopup->setCurrentIndex(
        std::max(UIHelpers::GetPopupRowFromText(*m_firstPagePopup, QString::number(Preferences::ChecksFirstPage)), 0));
    if (db)
        m_firstNumberField->setText(QString::number(db->GetNextCheckNum(ChosenAccountId())));
    (Preferences::CheckLandscape ? m_landscapeButton : m_portraitButton)->setChecked(true);
    m_addressCheck->setChecked(Preferences::CheckAddress);

    // Another account has other checks and its own next number; picks of the
    // old account would only ever be filtered away.
    connect(m_accountPopup, &QComboBox::currentIndexChanged, this, &PrintChecksWindow::AccountChanged);
    m_accountPopup->setFocus();
}

// Gives the id stored with the chosen row, or -1 when there is no row to take it from.
int PrintChecksWindow::ChosenAccountId() const
{
    const QVariant tag = m_accountPopup->currentData();
    return tag.isValid() ? tag.toInt() : -1;
}

int PrintChecksWindow::ChecksOnSheet() const
{
    return m_firstPagePopup->currentText().toInt();
}

// Replaces whatever was typed as the first number, since a number typed for one account means
// nothing in another.
void PrintChecksWindow::AccountChanged()
{
    TransactionIds.clear();
    if (AppDatabase *db = App::MainDatabase.get())
        m_firstNumberField->setText(QString::number(db->GetNextCheckNum(ChosenAccountId())));
}

// Hands over the present picks so that they appear ticked again. Cancel leaves them as they were;
// OK replaces them, even with an empty list when nothing is ticked.
void PrintChecksWindow::SelectButton_Action()
{
    SelectChecksWindow window;
    window.Populate(ChosenAccountId(), TransactionIds);
    if (UIHelpers::OpenWindow(&window, true, false, this) == ButtonResultOk)
        TransactionIds = window.TransactionIds;
}

// Reads the waiting checks afresh, narrows them to the picks if asked, prints, then prepares the
// window for another run. Each early return leaves the picks, the first number and ButtonResult
// untouched.
void PrintChecksWindow::OkCancelButtonsContainer1_OkAction()
{
    AppDatabase *db = App::MainDatabase.get();
    if (!db)
        return;
    const int checkType = m_typePopup->currentIndex();
    const int accountId = ChosenAccountId();
    QList<int> ids = Checks::WaitingChecks(*db, accountId);
    const bool selected = m_selectedRadio->isChecked();
    if (!selected && ids.isEmpty()) {
        Interaction::current().message(this, QStringLiteral("There are no checks to print in this account."));
        return;
    }
    if (selected) {
        // The picks keep the date order of the waiting checks, not the order picked.
        EventYield yield;
        // Removing from the waiting list, rather than looping over the picks, also drops picks
        // that are no longer waiting. With 4, 7, 9 waiting and picks 9, 4, 12, the run gets 4, 9.
        ids.removeIf([this, &yield](int id) {
            yield();
            return !TransactionIds.contains(id);
        });
        if (ids.isEmpty()) {
            Interaction::current().message(this, QStringLiteral("You have not selected any checks to print."));
            return;
        }
    }

    // The test flag keeps its default of false, so this is always a real run that gives out
    // numbers.
    Checks::PrintRequest request;
    request.ids = ids;
    request.firstNumber = leadingNumber(m_firstNumberField->text());
    request.checksOnFirstPage = ChecksOnSheet();
    request.landscape = m_landscapeButton->isChecked();
    request.layout = CheckLayout::FromPreferences(checkType);
    request.printAddress = m_addressCheck->isChecked();
    // No window is passed, so the verification that follows is application-modal. By the time this
    // returns, the user may already have put checks back in the queue.
    const Checks::PrintResult result = Checks::Print(request);
    // A cancelled dialog and a run that drew nothing both keep the picks, so the user can simply
    // press Print again.
    if (!result.confirmed || result.checksDrawn == 0)
        return;
    // The picks have been used; keeping them would select again any check that the verification
    // put back.
    if (selected)
        TransactionIds.clear();
    // Nothing here sets this back, so a later cancelled run does not hide an earlier one from
    // FilePrintChecksAction.
    ButtonResult = ButtonResultOk;
    // The numbers of this run are given out, kept or not: the next run starts
    // after them even when the verification put checks back in the queue.
    const qint64 afterRun = qint64(request.firstNumber) + result.checksDrawn;
    // Takes the larger of the two. Starting at 101 with 3 checks drawn, afterRun is 104: a
    // database answer of 102 gives 104, an answer of 120 gives 120. The sum is made in 64 bits so
    // that a first number near INT_MAX cannot overflow.
    const qint64 next = std::max<qint64>(db->GetNextCheckNum(accountId), afterRun);
    m_firstNumberField->setText(QString::number(std::min<qint64>(next, INT_MAX)));
}

// Gives the Calibrate window the choices as they stand on screen, not the stored ones, which
// change only on closing. Nothing is read back from it afterwards.
void PrintChecksWindow::OkCancelButtonsContainer1_CancelAction()
{
    CalibrateChecksWindow window;
    window.Populate(m_typePopup->currentIndex());
    window.ChecksFirstPage = ChecksOnSheet();
    window.Landscape = m_landscapeButton->isChecked();
    window.PayeeAddress = m_addressCheck->isChecked();
    UIHelpers::OpenWindow(&window, true, false, this);
}

// Stores the choices before the base class handles the event, while the controls still hold them.
void PrintChecksWindow::closeEvent(QCloseEvent *event)
{
    Event_Close();
    ButtonResultWindow::closeEvent(event);
}

void PrintChecksWindow::Event_Close()
{
    // A second close event finds the flag set and does not save again.
    if (m_closed)
        return;
    m_closed = true;
    Preferences::ChecksFirstPage = ChecksOnSheet();
    Preferences::CheckType = m_typePopup->currentIndex();
    Preferences::CheckLandscape = m_landscapeButton->isChecked();
    Preferences::CheckAddress = m_addressCheck->isChecked();
    // Must follow the four assignments, or the choices just made would miss the save.
    Preferences::SaveOptions();
}

namespace Checks {

// Returns true in every case, also when no data file is open and nothing was shown.
bool FilePrintChecksAction()
{
    if (!App::MainDatabase)
        return true;
    PrintChecksWindow window;
    const int result = UIHelpers::OpenWindow(&window, true, true, nullptr);
    // The register is refreshed only if a run drew checks and an account's register is the current
    // page, as its rows may show the new numbers.
    if (result == ButtonResultOk && App::CurrentPage == MainWindow::PageRegister && App::CurrentAccountID != -1) {
        if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
            main->RefreshWindowContents(false, true);
    }
    return true;
}

} // namespace Checks
