/*
 * Builds the category form, fills it from the Accounts table, checks what was typed and writes the
 * row back. Opening the window loads the parent list and then either the defaults and proposed
 * name of a new category or the stored values of an existing one. Recording asks about a changed
 * type, validates, and then inserts a row or updates it in a transaction. The window closes with
 * ButtonResultOk only once that write has succeeded; a refusal or database error leaves it open
 * with the input intact. An mItemId of -1 marks a new category and selects the branch taken along
 * the way.
 */
#include "editors/CategoryWindow.h"

#include "core/App.h"
#include "editors/EditorSupport.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr int kWidth = 635;
constexpr int kHeight = 196;
constexpr int kLabelLeft = 12;
constexpr int kLabelWidth = 140;
constexpr int kFieldLeft = 160;
constexpr int kFieldWidth = 455;

// One untranslated text serves both the first popup row and the reserved-name check in
// ValidateCategoryInput, so the two cannot drift apart.
const QString &noParentText()
{
    static const QString text = QStringLiteral("No Parent Category");
    return text;
}

} // namespace

CategoryWindow::CategoryWindow(int itemId, const QString &proposedName, QWidget *parent)
    : RecordEditorWindow(parent)
    , mItemId(itemId)
    , mInitialName(proposedName)
{
    setWindowTitle(tr("Category"));
    // The window owns the labels as their parent, so no pointer to them is kept.
    auto label = [this](const QString &words, int top) {
        auto *l = new ColonLabel(words, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(kLabelLeft, top, kLabelWidth, 20);
    };
    // Created in tab order.
    label(tr("Category Name"), 16);
    NameField = new QLineEdit(this);
    NameField->setGeometry(kFieldLeft, 15, kFieldWidth, 22);
    label(tr("Parent Category"), 48);
    ParentPopup = new SafePopupMenu(this);
    ParentPopup->setGeometry(kFieldLeft, 47, kFieldWidth, 22);
    label(tr("Type"), 80);
    ExpenseRadio = new QRadioButton(tr("&Expense"), this);
    ExpenseRadio->setGeometry(kFieldLeft, 80, 200, 20);
    // A new category starts as an expense unless a chosen parent changes that.
    ExpenseRadio->setChecked(true);
    IncomeRadio = new QRadioButton(tr("&Income"), this);
    IncomeRadio->setGeometry(kFieldLeft, 104, 200, 20);
    auto *group = new QButtonGroup(this);
    group->addButton(ExpenseRadio);
    group->addButton(IncomeRadio);
    MakeHelpButton(QStringLiteral("Adding%20Categories.html"));
    MakeRecordButtons();
    TaxCheck = new QCheckBox(tr("Tax-Related"), this);
    TaxCheck->adjustSize();
    // Needs the width that adjustSize has just set: the box ends flush with the fields, at 160 +
    // 455 = 615.
    TaxCheck->move(kFieldLeft + kFieldWidth - TaxCheck->width(), 104);
    setFixedSize(kWidth, kHeight);
    PlaceFooter();

    // Connected after the radio buttons exist, because the handler sets them. The signal also
    // fires for index changes made in code, so selecting a parent while a new category's form is
    // being filled already applies that parent's type.
    connect(ParentPopup, &QComboBox::currentIndexChanged, this, [this] { ParentPopup_Change(); });
}

CategoryWindow::~CategoryWindow() = default;

void CategoryWindow::Event_Open()
{
    setWindowTitle((mItemId == -1 ? tr("Add ") : tr("Edit ")) + tr("Category"));
    try {
        PopulateCategoryFields();
    } catch (const DatabaseException &) {
        // Already shown; the form keeps what was filled before the failure.
    }
}

int CategoryWindow::SelectedParent() const
{
    // Row 0 is taken to be the no-parent row, which PopulateCategoryFields adds before the
    // categories. Changing that order would make a real category read as "no parent".
    const int row = ParentPopup->currentIndex();
    if (row <= 0)
        return -1;
    return ParentPopup->itemData(row).toInt();
}

void CategoryWindow::PopulateCategoryFields()
{
    ParentPopup->AddRow(noParentText());
    ParentPopup->setCurrentIndex(0);
    UIHelpers::PopulateCategoryPopup(ParentPopup, false);
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;

    if (mItemId == -1) {
        // Adding several categories in a row offers the parent of the last one added, which the
        // record action stores here.
        if (App::LastParentCategoryID != -1)
            ParentPopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*ParentPopup, QVariant(App::LastParentCategoryID)));
        if (!mInitialName.isEmpty()) {
            // A proposed name overrides the remembered parent, so the popup first goes back to "No
            // Parent Category".
            ParentPopup->setCurrentIndex(0);
            // "Dining" simply becomes the name. "Food:Dining" selects Food and leaves "Dining" as
            // the name if a top-level Food exists; otherwise the whole text goes into the field,
            // where validation refuses the colon until the user sorts it out.
            const QStringList parts = mInitialName.split(QLatin1Char(':'));
            if (parts.size() == 1) {
                NameField->setText(mInitialName);
            } else if (parts.size() == 2) {
                // Rows hold full paths, so only a top-level category can match.
                int match = -1;
                for (int row = 0; row < ParentPopup->count() && match < 0; ++row) {
                    if (ParentPopup->itemText(row).compare(parts[0], Qt::CaseInsensitive) == 0)
                        match = row;
                }
                if (match >= 0) {
                    NameField->setText(parts[1]);
                    // Moving the index runs ParentPopup_Change, so the new category also takes the
                    // matched parent's type.
                    ParentPopup->setCurrentIndex(match);
                } else {
                    NameField->setText(mInitialName);
                }
            }
        }
        return;
    }

    if (!db)
        return;
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Accounts WHERE ID = ?"), {mItemId});
    // If the row is gone the form keeps its defaults; the record action looks for the row again
    // and reports it missing there.
    if (!rs->eof()) {
        NameField->setText(rs->field(QStringLiteral("Name")).stringValue());
        const sqldb::Field parent = rs->field(QStringLiteral("ParentCategoryID"));
        // A NULL parent means a top-level category, for which row 0 is already selected.
        if (!parent.isNull())
            ParentPopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*ParentPopup, QVariant(parent.integerValue())));
        if (rs->field(QStringLiteral("Expense")).booleanValue())
            ExpenseRadio->setChecked(true);
        else
            IncomeRadio->setChecked(true);
        TaxCheck->setChecked(rs->field(QStringLiteral("TaxRelated")).booleanValue());
    }
    rs->close();
    // Taken from the button after filling, so the later comparison is against what the user was
    // first shown. A new category returns earlier and never has this value compared.
    mOldExpense = ExpenseRadio->isChecked();
}

// For an existing category the type is left alone, so moving it under another parent does not
// silently turn an expense into income.
void CategoryWindow::ParentPopup_Change()
{
    // A new category takes its parent's type; the user may change it after.
    if (mItemId != -1 || ParentPopup->currentIndex() <= 0 || !App::MainDatabase)
        return;
    try {
        RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
            QStringLiteral("SELECT Expense FROM Accounts WHERE ID = ?"), {SelectedParent()});
        const bool expense = !rs->eof() && rs->field(QStringLiteral("Expense")).booleanValue();
        rs->close();
        if (expense)
            ExpenseRadio->setChecked(true);
        else
            IncomeRadio->setChecked(true);
    } catch (const DatabaseException &) {
        // Already shown; the type stays as it was.
    }
}

// Applies the rules in order and stops at the first one broken, after showing its message and
// moving the focus to the field to correct. The queries may throw DatabaseException, which the
// record action catches.
bool CategoryWindow::ValidateCategoryInput()
{
    auto refuse = [this](const QString &message, QWidget *focus) {
        EditorSupport::Tell(this, message);
        focus->setFocus();
        return false;
    };
    // Every rule judges the name as it will be stored: trimmed.
    const QString name = NameField->text().trimmed();
    if (name.isEmpty())
        return refuse(tr("Please enter a name for the category."), NameField);
    // The colon separates the levels of a category path, so a name containing one would read as a
    // parent and a child.
    if (name.contains(QLatin1Char(':')))
        return refuse(tr("The category name cannot contain the ':' character. Please change it to something else.")
                          + QStringLiteral("\n\n")
                          + tr("If you are trying to create a parent and child category combination, first select "
                               "the parent category from 'Parent Category' box. If the parent category does not "
                               "exist, you must first create it."),
                      NameField);
    // A category named like the no-parent row could not be told apart from it in the popup.
    if (name.compare(QStringLiteral("Split"), Qt::CaseInsensitive) == 0
        || name.compare(noParentText(), Qt::CaseInsensitive) == 0)
        return refuse(tr("That category name cannot be used. Please change it to something else."), NameField);

    const int parent = SelectedParent();
    // Only an existing category can have descendants, so a new one skips the loop checks. With
    // Food above Dining, editing Food and choosing Dining as its parent would make each the
    // ancestor of the other.
    if (mItemId != -1 && parent != -1) {
        if (parent == mItemId)
            return refuse(tr("A category cannot be selected as its own parent category, please change the parent "
                             "category to something else."),
                          ParentPopup);
        if (App::MainDatabase->IsChildOfCategory(mItemId, parent))
            return refuse(tr("A category cannot be selected as its own sub category, please change the parent "
                             "category to something else."),
                          ParentPopup);
    }

    // With no row selected the category is stored at the top level; selecting row 0 makes the
    // popup show that.
    if (ParentPopup->currentIndex() < 0)
        ParentPopup->setCurrentIndex(0);
    // Both sides are upper-cased by the database, so they fold letters alike.
    RecordSetPtr rs = parent == -1
        ? App::MainDatabase->SqlSelectFailsafe(
              QStringLiteral("SELECT ID FROM Accounts WHERE Type = 10 AND ID <> ? AND FOLD(Name) = FOLD(?) "
                             "AND ParentCategoryID IS NULL LIMIT 1"),
              {mItemId, name})
        : App::MainDatabase->SqlSelectFailsafe(
              QStringLiteral("SELECT ID FROM Accounts WHERE Type = 10 AND ID <> ? AND FOLD(Name) = FOLD(?) "
                             "AND ParentCategoryID = ? LIMIT 1"),
              {mItemId, name, parent});
    // Names must be unique only among siblings, so "Gifts" may exist under two different parents.
    // The top level needs its own query because "= NULL" matches nothing in SQL, and the ID
    // condition lets an edited category keep its own name.
    const bool taken = !rs->eof();
    rs->close();
    if (taken)
        return refuse(tr("The category name you have entered is already being used by another category. Please "
                         "enter a different category name."),
                      NameField);
    return true;
}

void CategoryWindow::RecordButtonsContainer1_RecordAction()
{
    // Answering No returns to the open form before anything is validated or written.
    if (mItemId != -1 && ExpenseRadio->isChecked() != mOldExpense
        && !EditorSupport::AskYesNo(this,
                                    tr("You have changed the category's type. Are you sure you want to continue?")))
        return;
    try {
        if (!ValidateCategoryInput())
            return;
    } catch (const DatabaseException &) {
        return; // shown by the wrapper; nothing written
    }

    AppDatabase &db = *App::MainDatabase;
    const QString name = NameField->text().trimmed();
    const int parent = SelectedParent();
    // An empty QVariant stores NULL, which is how the sibling check above recognises a top-level
    // category.
    const QVariant parentValue = parent == -1 ? QVariant() : QVariant(parent);
    if (mItemId == -1) {
        sqldb::DatabaseRecord record;
        record.setText(QStringLiteral("Name"), name);
        record.setInteger(QStringLiteral("Type"), 10);
        record.setColumn(QStringLiteral("ParentCategoryID"), parentValue);
        record.setBoolean(QStringLiteral("Expense"), ExpenseRadio->isChecked());
        record.setBoolean(QStringLiteral("TaxRelated"), TaxCheck->isChecked());
        try {
            // This single write passes true as its last argument; the writes inside the explicit
            // transaction below pass false.
            db.InsertRecordFailsafe(QStringLiteral("Accounts"), record, true);
        } catch (const DatabaseException &) {
            return;
        }
        // Both values change only after a successful insert. The row id has to be read before
        // another insert replaces it.
        App::LastParentCategoryID = parent;
        App::LastAddedCategoryID = static_cast<int>(db.LastRowId());
    } else {
        // The parent change and the row's other columns land together or not at all.
        try {
            db.BeginTransactionFailsafe();
            // The row is read afresh, since it may have been deleted while the window was open.
            RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Accounts WHERE ID = ?"), {mItemId});
            if (rs->eof()) {
                rs->close();
                // The transaction ends before the message box appears, so it is not held open
                // while the user reads.
                db.RollbackTransactionFailsafe();
                EditorSupport::Tell(this, tr("This category no longer exists in the data file, so it cannot be "
                                             "recorded."));
                return;
            }
            DataHelpers::EditFailsafe(*rs, db);
            rs->setField(QStringLiteral("Name"), name);
            // Clearing the parent uses a statement of its own, and the record set is then given no
            // value for that column. The surrounding transaction keeps the two writes together.
            if (parent == -1)
                db.SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET ParentCategoryID = NULL WHERE ID = ?"),
                                      {mItemId}, false);
            else
                rs->setField(QStringLiteral("ParentCategoryID"), parent);
            rs->setField(QStringLiteral("Expense"), ExpenseRadio->isChecked());
            rs->setField(QStringLiteral("TaxRelated"), TaxCheck->isChecked());
            DataHelpers::UpdateFailsafe(*rs, db, false);
            rs->close();
            db.CommitTransactionFailsafe();
        } catch (const DatabaseException &) {
            db.RollbackAfterFailure();
            return;
        }
    }
    // Reached only after a successful write. The result is set before closing so that it is in
    // place when the opener regains control.
    ButtonResult = ButtonResultOk;
    close();
}
