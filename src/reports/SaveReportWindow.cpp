/*
 * Collects a name for a report and hands it back through Name() and ButtonResult, without writing
 * to the database itself. The OK handler checks the field, looks for a saved report of that name
 * and asks before it may be overwritten; only then does it store the name and close. Cancel and
 * Escape close without storing anything.
 */
#include "reports/SaveReportWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "platform/sql/SqlRecordSet.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"

#include <QKeyEvent>
#include <QLineEdit>

SaveReportWindow::SaveReportWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_RateText(new ColonLabel(QStringLiteral("Name"), this))
    , m_nameField(new QLineEdit(this))
    , m_buttons(new OkCancelButtonsContainer(this))
{
    setObjectName(QStringLiteral("SaveReportWindow"));
    setWindowTitle(QStringLiteral("Save Report"));
    setFixedSize(353, 122);
    m_RateText->setGeometry(20, 14, 81, 20);
    m_RateText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_nameField->setGeometry(113, 14, 220, 22);
    m_nameField->setObjectName(QStringLiteral("NameField"));
    m_buttons->setGeometry(112, 70, 221, 32);
    setTabOrder(m_nameField, m_buttons);
    m_nameField->setFocus();
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
}

SaveReportWindow::~SaveReportWindow() = default;

// Presets the stored name along with the field, so Name() returns this text even after a cancel;
// callers have to look at ButtonResult first.
void SaveReportWindow::SetName(const QString &name)
{
    m_Name = name.trimmed();
    m_nameField->setText(m_Name);
}

void SaveReportWindow::OkCancelButtonsContainer1_OkAction()
{
    // Trimming comes before the check, so a name of blanks alone is refused as empty.
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        Interaction::current().message(this, QStringLiteral("You must enter a name for the saved report."));
        m_nameField->setFocus();
        return;
    }
    // Without a database there is nothing to look up, and the name is accepted as it is.
    if (App::MainDatabase) {
        // Both sides through the engine's UPPER, so the comparison is the one
        // Save's own lookup makes.
        RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
            QStringLiteral("SELECT ID FROM SavedReports WHERE UPPER(Name) = UPPER(?)"), {name});
        // A name preset through SetName gets no exemption: keeping it unchanged also asks if it is
        // already saved.
        if (!rs->eof()) {
            const int answer = Interaction::current().ask(
                this, QStringLiteral("A saved report already exists with that name, do you want to overwrite it?"),
                QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1, QStringLiteral("Overwrite Saved Report"));
            // The answer is the index of the chosen button, 0 being Yes. Otherwise the window
            // stays open with the name selected, so typing replaces it.
            if (answer != 0) {
                m_nameField->selectAll();
                m_nameField->setFocus();
                return;
            }
        }
    }
    // Name and result are set before close(), so both are in place once the window has closed.
    m_Name = name;
    ButtonResult = ButtonResultOk;
    close();
}

void SaveReportWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}

void SaveReportWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape together with a modifier key goes on to the base class like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OkCancelButtonsContainer1_CancelAction();
        return;
    }
    ButtonResultWindow::keyPressEvent(event);
}
