/*
 * Lets the user sort the checks of a finished run into good and bad, and puts the bad ones back in
 * the queue. The numbers were given out while drawing, so accepting a check writes nothing; only
 * PutBackInQueue changes data. Populate must run before the window is shown, because both buttons
 * take their ids from the rows of the list and not from a separate copy.
 */
#include "checks/VerifyChecksWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "checks/CheckLists.h"
#include "store/AppDatabase.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"

// Sets up the list columns here, so Populate only adds rows. The base class has no ButtonResult,
// and a caller learns nothing from the window about which button was used.
VerifyChecksWindow::VerifyChecksWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_checkList(new ThemedListBox(this))
    , m_buttons(new OkCancelButtonsContainer(this))
{
    setWindowTitle(QStringLiteral("Verify Checks"));
    setFixedSize(505, 411);

    auto *label = new ColonLabel(QStringLiteral("Please select which checks have been printed successfully so that "
                                                "Coinquill can update the corresponding transactions with their newly "
                                                "assigned check numbers"),
                                 this);
    label->setObjectName(QStringLiteral("SelectWhichChecksPrintedLabel"));
    label->setWordWrap(true);
    label->setGeometry(20, 14, 465, 50);

    m_checkList->setObjectName(QStringLiteral("CheckList"));
    m_checkList->setGeometry(20, 66, 465, 239);
    Checks::SetUpCheckList(*m_checkList, {QStringLiteral("#"), QStringLiteral("Date"), QStringLiteral("Payee"),
                                          QStringLiteral("Amount")},
                           QStringLiteral("30,70,100,*,100"));

    auto *note = new NoteLabel(QStringLiteral("If this was a test print, click the Cancel button to skip this step"),
                               this);
    note->setObjectName(QStringLiteral("NoteLabel1"));
    note->setGeometry(20, 317, 465, 20);

    m_buttons->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    m_buttons->setGeometry(264, 359, 221, 32);
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, &VerifyChecksWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &VerifyChecksWindow::OkCancelButtonsContainer1_CancelAction);
    setTabOrder(m_checkList, m_buttons->OkButton());
    m_checkList->setFocus();
}

VerifyChecksWindow::~VerifyChecksWindow() = default;

// Ticks every row, so a run that came out well needs only OK. The list is not cleared first, so
// this is meant to be called once on a new window.
void VerifyChecksWindow::Populate(const QList<int> &transactionIds)
{
    AppDatabase *db = App::MainDatabase.get();
    if (!db)
        return;
    EventYield yield;
    for (const int id : transactionIds) {
        // The last argument is true here and false in the Select Checks window; this list has the
        // extra # column.
        Checks::AddCheckRow(*m_checkList, *db, id, true, true);
        yield();
    }
    if (m_checkList->RowCount() > 0)
        m_checkList->SetListIndex(0);
}

// Passes on only the unticked rows. If checks 101, 102 and 103 were printed and 102 is unticked,
// 102 goes back and the other two keep their numbers.
void VerifyChecksWindow::OkCancelButtonsContainer1_OkAction()
{
    if (AppDatabase *db = App::MainDatabase.get())
        Checks::PutBackInQueue(*db, Checks::RowTagsWithTick(*m_checkList, false));
    close();
}

void VerifyChecksWindow::OkCancelButtonsContainer1_CancelAction()
{
    // Cancel undoes the numbering of the whole run, the good checks too, which
    // is right only after a test on plain paper: ask first.
    const QList<int> all = Checks::RowTags(*m_checkList);
    // With no rows there is nothing to undo, so the window closes without asking.
    if (!all.isEmpty()) {
        const int answer = Interaction::current().ask(
            this, QStringLiteral("Do you want to put every check of this print run back to be printed again?"),
            QStringLiteral("The checks lose their new numbers, the ticked ones too. Do this only when nothing was "
                           "printed on real checks."),
            {QStringLiteral("&Put Back"), QStringLiteral("Cancel")}, 1, 1);
        // Only the first button, Put Back, answers 0. After any other answer the window stays open
        // with its ticks, and the user can still choose OK.
        if (answer != 0)
            return;
    }
    // Uses the ids collected before the question, whatever their ticks. The data file is looked up
    // again here, and without one the window just closes.
    if (AppDatabase *db = App::MainDatabase.get())
        Checks::PutBackInQueue(*db, all);
    close();
}
