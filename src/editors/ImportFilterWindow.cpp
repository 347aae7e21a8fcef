/*
 * Edits one row of the ImportFilters table. The values arrive either from the constructor that
 * takes an id, which reads the row, or from OpenFilterWindow, which copies them into the public
 * members. Event_Open then fills both combo boxes and selects the rows that carry those ids, so
 * the members must be set before the window opens. OK checks the entries, settles category and
 * payee, and hands them to StoreRule, where ID decides between insert and update. The window
 * closes only after the commit, so a database error leaves the entries on screen.
 */
#include "editors/ImportFilterWindow.h"

#include "core/App.h"
#include "editors/EditorSupport.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

ImportFilterWindow::ImportFilterWindow()
    : ButtonResultWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                      | Qt::WindowCloseButtonHint)
{
    CreateControls();
}

ImportFilterWindow::ImportFilterWindow(int id)
    : ImportFilterWindow()
{
    // Set before the read and kept even when the read fails, because Event_Open and StoreRule both
    // branch on it.
    ID = id;
    if (!App::MainDatabase)
        return;
    try {
        RecordSetPtr rs =
            App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT * FROM ImportFilters WHERE ID = ?"), {id});
        if (!rs->eof()) {
            SearchText = rs->field(QStringLiteral("SearchText")).stringValue();
            CategoryID = rs->field(QStringLiteral("CategoryID")).integerValue();
            PayeeID = rs->field(QStringLiteral("PayeeID")).integerValue();
        }
        rs->close();
    } catch (const DatabaseException &) {
        // Already shown; the form starts empty.
    }
}

ImportFilterWindow::~ImportFilterWindow() = default;

void ImportFilterWindow::CreateControls()
{
    setWindowTitle(tr("Import Filter"));
    // The labels need no member: the window is their parent and deletes them.
    auto label = [this](const QString &text, int top) {
        auto *l = new QLabel(text, this);
        l->setGeometry(20, top, 518, 20);
    };
    // Created in tab order.
    label(tr("Search Text:"), 14);
    SearchTextField = new QLineEdit(this);
    SearchTextField->setGeometry(20, 38, 518, 22);
    label(tr("Set category to:"), 71);
    CategoryCombo = new CategoryComboBox(this);
    CategoryCombo->setGeometry(20, 95, 518, 22);
    label(tr("Set payee to:"), 130);
    PayeeCombo = MakeCompletingCombo(this);
    PayeeCombo->setGeometry(20, 154, 518, 22);
    HelpButtonControl = new HelpButton(this);
    HelpButtonControl->setToolTip(tr("Help"));
    HelpButtonControl->setHelpTopic(QStringLiteral("Import%20Filters.html"));
    HelpButtonControl->setGeometry(20, 194, 22, 22);
    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    const QSize bar = OkCancelButtonsContainer1->sizeHint();
    // Right-aligned to the fields, whose right edge is 20 + 518 = 538, and centred in a 32 pixel
    // strip that starts at 189. A bar 22 high lands at 189 + (32 - 22) / 2 = 194, level with the
    // help button.
    OkCancelButtonsContainer1->setGeometry(538 - bar.width(), 189 + (32 - bar.height()) / 2, bar.width(),
                                           bar.height());
    setFixedSize(554, 236);

    // Both boxes report their events to eventFilter, which needs the focus loss to settle typed
    // text.
    CategoryCombo->installEventFilter(this);
    PayeeCombo->installEventFilter(this);
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
}

void ImportFilterWindow::Event_Open()
{
    try {
        UIHelpers::PopulateCategoryPopup(CategoryCombo, true);
        UIHelpers::PopulatePayeePopup(PayeeCombo, nullptr);
    } catch (const DatabaseException &) {
        // Already shown; the boxes keep the rows read so far.
    }
    // QComboBox makes the first row added to an empty box current. Without this reset a new rule
    // could open with a category and payee nobody chose.
    CategoryCombo->setCurrentIndex(-1);
    CategoryCombo->setEditText(QString());
    PayeeCombo->setCurrentIndex(-1);
    PayeeCombo->setEditText(QString());
    // -1 marks a new rule, so the other members are ignored in that case, whatever the opener put
    // there.
    if (ID != -1) {
        // The stored id is looked up among the row tags, which is why the boxes are filled first.
        // A negative row leaves the box blank, and OK then asks for an entry.
        const int category = UIHelpers::GetPopupRowFromTag(*CategoryCombo, QVariant(CategoryID));
        CategoryCombo->setCurrentIndex(category);
        if (category >= 0)
            CategoryCombo->setEditText(CategoryCombo->itemText(category));
        const int payee = UIHelpers::GetPopupRowFromTag(*PayeeCombo, QVariant(PayeeID));
        PayeeCombo->setCurrentIndex(payee);
        if (payee >= 0)
            PayeeCombo->setEditText(PayeeCombo->itemText(payee));
        SearchTextField->setText(SearchText);
    }
    SearchTextField->setFocus();
}

bool ImportFilterWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The cast holds because only the two combo boxes get past the comparison. The event still
    // goes on to the base class, so normal focus handling is not lost.
    if (event->type() == QEvent::FocusOut && (watched == CategoryCombo || watched == PayeeCombo))
        UIHelpers::EnsureComboSelection(*static_cast<QComboBox *>(watched));
    return ButtonResultWindow::eventFilter(watched, event);
}

void ImportFilterWindow::OkCancelButtonsContainer1_OkAction()
{
    // Returns nothing, so the checks below can show the message, move the focus and leave in a
    // single return statement.
    auto refuse = [this](const QString &message, QWidget *focus) {
        EditorSupport::Tell(this, message);
        focus->setFocus();
    };
    const QString searchText = SearchTextField->text().trimmed();
    if (searchText.isEmpty())
        return refuse(tr("Please enter the search text."), SearchTextField);
    if (CategoryCombo->currentText().trimmed().isEmpty())
        return refuse(tr("Please enter a category."), CategoryCombo);
    if (PayeeCombo->currentText().trimmed().isEmpty())
        return refuse(tr("Please enter a payee."), PayeeCombo);
    if (!App::MainDatabase)
        return;

    // Repeated here because OK may run before the box has lost the focus, in which case
    // eventFilter has not yet settled the typed text.
    UIHelpers::EnsureComboSelection(*CategoryCombo);
    try {
        // Runs before StoreRule begins its transaction, so a category created here is not part of
        // that transaction and a later rollback there does not cover it.
        if (!UIHelpers::ValidateCategoryCombo(*CategoryCombo, true))
            return;
    } catch (const DatabaseException &) {
        return;
    }
    const int categoryId = CategoryCombo->itemData(CategoryCombo->currentIndex()).toInt();

    UIHelpers::EnsureComboSelection(*PayeeCombo);
    // No current row means the typed name belongs to no listed payee. For a new "Bakery", payeeId
    // is -1 and the name is passed on; StoreRule then replaces -1 with the id the database gives,
    // say 42. For a listed payee the name goes in empty, which tells StoreRule to create nothing.
    const bool newPayee = PayeeCombo->currentIndex() < 0;
    const QString payeeName = PayeeCombo->currentText().trimmed();
    const int payeeId = newPayee ? -1 : PayeeCombo->itemData(PayeeCombo->currentIndex()).toInt();
    if (!StoreRule(searchText, categoryId, payeeId, newPayee ? payeeName : QString()))
        return;
    ButtonResult = ButtonResultOk;
    close();
}

bool ImportFilterWindow::StoreRule(const QString &searchText, int categoryId, int payeeId,
                                   const QString &newPayeeName)
{
    // The caller must have checked that a database is open; the pointer is dereferenced without a
    // test.
    AppDatabase &db = *App::MainDatabase;
    auto rollback = [&db] {
        db.RollbackAfterFailure();
    };
    try {
        db.BeginTransactionFailsafe();
        if (!newPayeeName.isEmpty()) {
            // The payee comes first because the rule stores its id. Failure is reported here by -1
            // and not by an exception, so this path needs its own rollback.
            payeeId = db.AddPayeeToDb(newPayeeName, false);
            if (payeeId == -1) { // the error has been shown
                rollback();
                return false;
            }
        }
        if (ID == -1) {
            sqldb::DatabaseRecord record;
            record.setText(QStringLiteral("SearchText"), searchText);
            record.setInteger(QStringLiteral("CategoryID"), categoryId);
            record.setInteger(QStringLiteral("PayeeID"), payeeId);
            db.InsertRecordFailsafe(QStringLiteral("ImportFilters"), record, false);
        } else {
            // Reads the row again inside the transaction, and EditFailsafe has to precede the
            // setField calls that UpdateFailsafe then writes.
            RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM ImportFilters WHERE ID = ?"), {ID});
            if (!rs->eof()) {
                DataHelpers::EditFailsafe(*rs, db);
                rs->setField(QStringLiteral("SearchText"), searchText);
                rs->setField(QStringLiteral("CategoryID"), categoryId);
                rs->setField(QStringLiteral("PayeeID"), payeeId);
                DataHelpers::UpdateFailsafe(*rs, db, false);
            }
            rs->close();
        }
        // Inside the try block, so a failing commit is rolled back like any failing write.
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        rollback();
        return false;
    }
    // Done only after the commit, so a payee that was rolled back never shows up in the box. With
    // three rows present the new one gets index 4 - 1 = 3.
    if (!newPayeeName.isEmpty()) {
        PayeeCombo->setCurrentIndex(-1);
        PayeeCombo->addItem(newPayeeName, QVariant(payeeId));
        PayeeCombo->setCurrentIndex(PayeeCombo->count() - 1);
    }
    return true;
}

void ImportFilterWindow::OkCancelButtonsContainer1_CancelAction()
{
    // ButtonResult is left as it was, so the opener does not see an OK.
    close();
}

namespace UIHelpers {

void OpenFilterWindow(int id, const QString &searchText, int categoryId, int payeeId)
{
    // Lives on the stack, so OpenWindow has to be modal here: the window is destroyed as soon as
    // the call returns.
    ImportFilterWindow window;
    window.ID = id;
    window.SearchText = searchText;
    window.CategoryID = categoryId;
    window.PayeeID = payeeId;
    OpenWindow(&window, true, false, nullptr);
}

} // namespace UIHelpers
