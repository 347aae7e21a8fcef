/*
 * Shows an account's waiting checks as a tick list and turns the ticks back into ids. The caller
 * creates the window, calls Populate and only then opens it; after OK it reads TransactionIds,
 * which stays empty otherwise. A second button bar above the list reuses the OK and Cancel signals
 * to tick or clear every row without closing.
 */
#include "checks/SelectChecksWindow.h"

#include "core/App.h"
#include "checks/CheckLists.h"
#include "store/AppDatabase.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

SelectChecksWindow::SelectChecksWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_buttons(new OkCancelButtonsContainer(this))
    , m_allClear(new OkCancelButtonsContainer(this))
    , m_checkList(new ThemedListBox(this))
{
    setWindowTitle(QStringLiteral("Select Checks"));
    setFixedSize(505, 411);

    m_allClear->setObjectName(QStringLiteral("OkCancelButtonsContainer2"));
    m_allClear->setGeometry(264, 6, 221, 32);
    // "All" stays the right-hand button but must not take Return from OK;
    // a dialog has one default button, and the second bar claimed it last.
    m_allClear->OkButton()->setDefault(false);
    // Must follow the line that takes the default from the other bar, so that Return ends on this
    // button.
    m_buttons->OkButton()->setDefault(true);

    m_checkList->setObjectName(QStringLiteral("CheckList"));
    m_checkList->setGeometry(20, 50, 465, 307);

    m_buttons->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    m_buttons->setGeometry(264, 369, 221, 32);

    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, &SelectChecksWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &SelectChecksWindow::OkCancelButtonsContainer1_CancelAction);
    connect(m_allClear, &OkCancelButtonsContainer::OkAction, this, &SelectChecksWindow::OkCancelButtonsContainer2_OkAction);
    connect(m_allClear, &OkCancelButtonsContainer::CancelAction, this,
            &SelectChecksWindow::OkCancelButtonsContainer2_CancelAction);

    // The list first, so Space ticks at once; then All and Clear, then OK and Cancel.
    setTabOrder(m_checkList, m_allClear->OkButton());
    setTabOrder(m_allClear->OkButton(), m_allClear->CancelButton());
    setTabOrder(m_allClear->CancelButton(), m_buttons->OkButton());
    setTabOrder(m_buttons->OkButton(), m_buttons->CancelButton());
    m_checkList->setFocus();
}

SelectChecksWindow::~SelectChecksWindow() = default;

// Relabels the upper bar to fit what its signals do here; the lower bar keeps its captions.
void SelectChecksWindow::Event_Open()
{
    m_allClear->OkButton()->setText(QStringLiteral("All"));
    m_allClear->CancelButton()->setText(QStringLiteral("&Clear"));
}

// Sets up the columns first, so without a data file the window still shows an empty list with its
// headings.
void SelectChecksWindow::Populate(int accountId, const QList<int> &ticked)
{
    Checks::SetUpCheckList(*m_checkList, {QStringLiteral("Date"), QStringLiteral("Payee"), QStringLiteral("Amount")},
                           QStringLiteral("30,110,*,110"));
    AppDatabase *db = App::MainDatabase.get();
    if (!db)
        return;
    EventYield yield;
    // Only checks still waiting get a row, so outdated ids in ticked disappear. With 4 and 7
    // waiting and 7 and 12 ticked, only 7 is ticked and OK returns just 7.
    for (const int id : Checks::WaitingChecks(*db, accountId)) {
        Checks::AddCheckRow(*m_checkList, *db, id, ticked.contains(id), false);
        yield();
    }
    // Selects a row for the keyboard to start from; an empty list has no row 0.
    if (m_checkList->RowCount() > 0)
        m_checkList->SetListIndex(0);
}

// Stores the ids and the result before closing, since the caller reads both once the window is
// gone from the screen.
void SelectChecksWindow::OkCancelButtonsContainer1_OkAction()
{
    TransactionIds = Checks::RowTagsWithTick(*m_checkList, true);
    ButtonResult = ButtonResultOk;
    close();
}

// Leaves ButtonResult and TransactionIds alone, so the Print Checks window keeps its earlier
// picks.
void SelectChecksWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}

void SelectChecksWindow::OkCancelButtonsContainer2_OkAction()
{
    Checks::TickAll(*m_checkList, true);
}

void SelectChecksWindow::OkCancelButtonsContainer2_CancelAction()
{
    Checks::TickAll(*m_checkList, false);
}
