/*
 * Builds the form for one budget, fills it from the database and saves it again. Opening gives the
 * list a row per category at zero, then lays the stored amounts over those rows. Between loading
 * and saving, amounts live only as formatted text in the cells, while tags carry the keys: the
 * category ID on a row's first cell, and the BudgetItems ID, or -1, on the row itself. A single
 * temporary line edit serves whichever amount is being changed, so code that inserts rows or reads
 * the cells first calls FinishAmountEdit.
 */
#include "budgets/BudgetWindow.h"

#include "core/App.h"
#include "editors/EditorSupport.h"
#include "platform/sql/SqlDatabaseRecord.h"
#include "platform/sql/SqlRecordSet.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

constexpr int kWidth = 425;
constexpr int kHeight = 600;

// Up to ten digits, the decimal point and up to four decimals: no sign and no
// thousands separator can be typed.
QValidator *amountMask(QObject *parent)
{
    // Escaped because a bare "." in a pattern matches any character. With "." as decimal point the
    // pattern becomes \d{0,10}(\.\d{0,4})?, which takes 12.5 and refuses a fifth decimal.
    const QString point = QRegularExpression::escape(QLocale().decimalPoint());
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}(%1\\d{0,4})?").arg(point)),
                                           parent);
}

// Turns formatted text back into plain digits for the amount mask and the parser: with a comma as
// separator, "1,234.50" becomes "1234.50".
QString withoutSeparators(QString text)
{
    const QString thousands = App::GetThousandsSeparator();
    if (!thousands.isEmpty())
        text.remove(thousands);
    return text;
}

} // namespace

// Creates the controls only; the data arrives with Event_Open. Every control is a child of the
// window, which therefore deletes it.
BudgetWindow::BudgetWindow(int itemId, QWidget *parent)
    : RecordEditorWindow(parent)
    , mItemId(itemId)
{
    setWindowTitle(tr("Budget"));
    auto label = [this](const QString &words, const QRect &frame, Qt::Alignment alignment = Qt::AlignLeft) {
        auto *l = new ColonLabel(words, this);
        l->setAlignment(alignment | Qt::AlignVCenter);
        l->setGeometry(frame);
        return l;
    };
    // Created in tab order.
    label(tr("Budget Name"), {20, 16, 140, 20});
    NameField = new QLineEdit(this);
    NameField->setGeometry(20, 38, 384, 22);
    label(tr("Monthly Budget Amounts"), {20, 69, 212, 20});
    PushButton1 = new QPushButton(tr("Add Category..."), this);
    PushButton1->setGeometry(276, 66, 128, 24);
    BudgetList = new ThemedListBox(this);
    BudgetList->setGeometry(20, 96, 384, 320);
    BudgetList->SetHasHeading(true);
    BudgetList->setSelectionMode(QAbstractItemView::SingleSelection);
    BudgetList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BudgetList->ApplyPreferenceLook();
    BudgetList->horizontalHeader()->setSectionsClickable(false);
    auto *unbudgeted = label(tr("Unbudgeted Expenses"), {20, 435, 192, 20}, Qt::AlignRight);
    UnbudgetedExpensesField = new QLineEdit(this);
    UnbudgetedExpensesField->setGeometry(217, 435, 187, 22);
    UnbudgetedExpensesField->setAlignment(Qt::AlignRight);
    UnbudgetedExpensesField->setValidator(amountMask(UnbudgetedExpensesField));
    unbudgeted->setBuddy(UnbudgetedExpensesField);
    label(tr("Notes"), {20, 462, 240, 20});
    NotesField = new QPlainTextEdit(this);
    NotesField->setGeometry(20, 482, 384, 56);
    NotesField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without this, Tab would type a tab character into the notes instead of moving on to the next
    // control.
    NotesField->setTabChangesFocus(true);
    MakeHelpButton(QStringLiteral("Adding%20Budgets.html"));
    MakeRecordButtons()->RecordButton()->setDefault(true);
    PlaceFooter(QRect(20, 553, 22, 22), 404, 550);
    setFixedSize(kWidth, kHeight);

    // The filter sees a key before the list does, which is how Tab, F2, Space and digits get their
    // own meaning there.
    BudgetList->installEventFilter(this);
    BudgetList->viewport()->installEventFilter(this);
    UnbudgetedExpensesField->installEventFilter(this);
    connect(BudgetList, &QAbstractItemView::pressed, this,
            [this](const QModelIndex &index) { BudgetList_CellClick(index.row()); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
}

BudgetWindow::~BudgetWindow() = default;

void BudgetWindow::Event_Open()
{
    setWindowTitle((mItemId == -1 ? tr("Add ") : tr("Edit ")) + tr("Budget"));
    try {
        BudgetList_Open();
    } catch (const DatabaseException &) {
        // Already shown; the form keeps what was filled before the failure.
    }
    NameField->setFocus();
}

QString BudgetWindow::FormatListAmount(Money amount) const
{
    return UIHelpers::FormatAmount(amount, false, App::BaseDecimalPlaces);
}

Money BudgetWindow::ReadAmount(const QString &text)
{
    return EditorSupport::ParseAmountText(withoutSeparators(text));
}

// Adds a row with a zero amount. The row tag -1 means that no BudgetItems record stands behind it
// yet; loading replaces it with the record's ID where one exists, and Record chooses between
// insert and update by it.
int BudgetWindow::AddCategoryRow(int at, int categoryId, const QString &path)
{
    BudgetList->InsertRow(at, {path, FormatListAmount(Money()), QString()});
    BudgetList->SetCellTag(at, 0, categoryId);
    BudgetList->SetRowTag(at, -1);
    return at;
}

void BudgetWindow::BudgetList_Open()
{
    BudgetList->SetColumnCount(3);
    BudgetList->SetHeading(0, tr("Category"));
    BudgetList->SetHeading(1, tr("Amount"));
    BudgetList->SetHeading(2, QStringLiteral(" "));
    BudgetList->SetColumnWidths(QStringLiteral("65%,25%,*"));
    BudgetList->SetColumnAlignment(0, Qt::AlignRight);
    BudgetList->SetColumnAlignment(1, Qt::AlignRight);
    BudgetList->SetHeaderPressedHandler([](int) { return true; });

    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // Zero goes in first, so a new budget, or an ID that finds no record, still shows an amount.
    UnbudgetedExpensesField->setText(UIHelpers::FormatAmount(Money(), true, App::BaseDecimalPlaces));
    if (mItemId != -1) {
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Budgets WHERE ID = ?"), {mItemId});
        if (!rs->eof()) {
            NameField->setText(rs->field(QStringLiteral("Name")).stringValue());
            QString notes = rs->field(QStringLiteral("Notes")).stringValue();
            // The pairs must go first: replacing single carriage returns before them would turn
            // each "\r\n" into two line breaks.
            notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            NotesField->setPlainText(notes);
            UnbudgetedExpensesField->setText(UIHelpers::FormatAmount(
                Money::fromDouble(rs->field(QStringLiteral("UnbudgetedExpenses")).doubleValue()), true,
                App::BaseDecimalPlaces));
        }
    }

    BudgetList->BeginUpdate();
    const QList<EditorSupport::CategoryEntry> categories = EditorSupport::ReadCategories();
    for (const EditorSupport::CategoryEntry &category : categories)
        AddCategoryRow(BudgetList->RowCount(), category.id, category.path);
    if (mItemId != -1) {
        QHash<int, int> rowOfCategory;
        // Runs from the bottom up because insert replaces an earlier entry for the same key.
        // Should a category appear twice, its topmost row is the one that receives the stored
        // amount.
        for (int row = BudgetList->RowCount() - 1; row >= 0; --row)
            rowOfCategory.insert(BudgetList->CellTag(row, 0).toInt(), row);
        RecordSetPtr rs = db->SqlSelectFailsafe(
            QStringLiteral("SELECT ID, CategoryID, Amount FROM BudgetItems WHERE BudgetID = ?"), {mItemId});
        for (; !rs->eof(); rs->moveNext()) {
            // A line whose category is gone is neither shown nor touched.
            const auto found = rowOfCategory.constFind(rs->field(QStringLiteral("CategoryID")).integerValue());
            if (found == rowOfCategory.constEnd())
                continue;
            BudgetList->SetCell(*found, 1,
                                FormatListAmount(Money::fromDouble(rs->field(QStringLiteral("Amount")).doubleValue())));
            // From here on the row stands for an existing record, which Record updates or deletes
            // instead of inserting another.
            BudgetList->SetRowTag(*found, rs->field(QStringLiteral("ID")).integerValue());
        }
    }
    BudgetList->EndUpdate();
}

// ---- amount editing -----------------------------------------------------------

void BudgetWindow::BudgetList_CellClick(int row)
{
    if (row < 0 || row >= BudgetList->RowCount())
        return;
    // Has to come before m_editRow changes, since the amount still being typed belongs to the old
    // row. A click on another row thus keeps the previous entry.
    FinishAmountEdit(true);
    BudgetList->SetListIndex(row);
    m_editRow = row;
    m_editor = new QLineEdit(BudgetList->viewport());
    m_editor->setObjectName(QStringLiteral("BudgetAmountEditor"));
    m_editor->setAlignment(Qt::AlignRight);
    m_editor->setFrame(false);
    // The mask admits neither thousands separators nor a sign, so both are taken out before the
    // text goes into the editor.
    QString text = withoutSeparators(BudgetList->Cell(row, 1));
    text.remove(QLatin1Char('-'));
    m_editor->setValidator(amountMask(m_editor));
    m_editor->setText(text);
    // The editor is a child of the viewport, and visualRect answers in viewport coordinates, so
    // the rectangle fits without conversion.
    m_editor->setGeometry(BudgetList->visualRect(BudgetList->model()->index(row, 1)));
    m_editor->installEventFilter(this);
    m_editor->show();
    m_editor->setFocus();
    m_editor->selectAll();
}

void BudgetWindow::FinishAmountEdit(bool keep)
{
    if (!m_editor)
        return;
    QLineEdit *editor = m_editor;
    // Cleared before the editor is hidden, because hiding a focused widget makes it lose focus.
    // The event filter then no longer recognises it, and a nested call returns at the check above.
    m_editor = nullptr;
    // The mask allows four decimals, so the amount is rounded to the base places before it is
    // shown: with two places, 12.346 becomes 12.35. Record later reads this text, not the digits
    // typed.
    if (keep && m_editRow >= 0 && m_editRow < BudgetList->RowCount())
        BudgetList->SetCell(m_editRow, 1, FormatListAmount(ReadAmount(editor->text()).rounded(App::BaseDecimalPlaces)));
    m_editRow = -1;
    editor->hide();
    // Deletion is deferred because this can run inside the editor's own key event, where deleting
    // it at once would destroy an object still in use.
    editor->deleteLater();
}

bool BudgetWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && m_editor) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const int row = m_editRow;
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Ends the edit; a second Return presses Record.
                FinishAmountEdit(true);
                BudgetList->setFocus();
                return true;
            case Qt::Key_Escape:
                FinishAmountEdit(false);
                BudgetList->setFocus();
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down: {
                // At the first or last row there is no neighbour to go to: the key is swallowed
                // and the edit stays open.
                const int next = row + (key->key() == Qt::Key_Up ? -1 : 1);
                if (next >= 0 && next < BudgetList->RowCount())
                    BudgetList_CellClick(next);
                return true;
            }
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                FinishAmountEdit(true);
                // Focus goes to the list first, so that the tab order continues from there and not
                // from the temporary editor, which is about to be deleted.
                BudgetList->setFocus();
                focusNextPrevChild(key->key() == Qt::Key_Tab);
                return true;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Clicking elsewhere keeps what was typed.
            QMetaObject::invokeMethod(this, [this] {
                // Runs once the focus change has settled. By then the edit may be closed, or a
                // click on another row may have opened a new editor that holds the focus; in both
                // cases nothing is left to do.
                if (m_editor && !m_editor->hasFocus())
                    FinishAmountEdit(true);
            }, Qt::QueuedConnection);
        }
    } else if (watched == BudgetList && event->type() == QEvent::KeyPress) {
        // From the keyboard: F2, Space or a digit opens the selected row's amount.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Ctrl+Tab too: Qt leaves it to the widget, and a list has no use for it.
            focusNextPrevChild(key->key() == Qt::Key_Tab);
            return true;
        }
        const QString typed = key->text();
        const bool digit = typed.size() == 1 && typed.at(0).isDigit();
        if (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Space || digit) {
            // With no row selected the first one is taken. If the list is empty the call returns
            // without opening an editor, hence the check of m_editor below.
            BudgetList_CellClick(std::max(0, BudgetList->ListIndex()));
            // The typed digit replaces the whole amount, as typing over a selection would:
            // pressing 7 on 120.00 leaves 7 in the editor.
            if (digit && m_editor)
                m_editor->setText(typed);
            return true;
        }
    } else if (watched == UnbudgetedExpensesField && event->type() == QEvent::FocusOut) {
        UnbudgetedExpensesField_LostFocus();
    }
    return ButtonResultWindow::eventFilter(watched, event);
}

// Shows the typed amount in its formatted form. An emptied field is left empty, and Record reads
// it as 0.
void BudgetWindow::UnbudgetedExpensesField_LostFocus()
{
    if (UnbudgetedExpensesField->text().isEmpty())
        return;
    UnbudgetedExpensesField->setText(
        UIHelpers::FormatAmount(ReadAmount(UnbudgetedExpensesField->text()), true, App::BaseDecimalPlaces));
}

// ---- commands ---------------------------------------------------------------------

void BudgetWindow::PushButton1_Action()
{
    // New rows go in at the top and push the others down. An edit left open on row 3 would
    // afterwards write into the category that used to be row 2.
    FinishAmountEdit(true);
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    int result = ButtonResultCancel;
    // Each pass creates one category and puts it in row 0, so the latest stands first. "Add more"
    // asks for another; any other result except Cancel adds its row and ends the loop.
    do {
        result = UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindCategory);
        if (result == ButtonResultCancel)
            break;
        const int id = App::LastAddedCategoryID;
        try {
            AddCategoryRow(0, id, db->GenerateAccountOrCategoryName(id));
        } catch (const DatabaseException &) {
            break; // already shown
        }
    } while (result == ButtonResultAddMore);
}

// Checks the name, then writes the budget and its lines. True is returned only after the commit;
// each refusal or failure returns false.
bool BudgetWindow::Record()
{
    FinishAmountEdit(true);
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return false;
    const QString name = NameField->text().trimmed();
    if (name.isEmpty()) {
        EditorSupport::Tell(this, tr("Please enter a name for the budget."));
        NameField->setFocus();
        return false;
    }
    // The budget's own ID is excluded, so saving under an unchanged name is no clash. The check
    // precedes the transaction, so a refusal leaves nothing to roll back.
    try {
        // Both sides upper-cased by the database, so letters fold alike.
        RecordSetPtr rs = db->SqlSelectFailsafe(
            QStringLiteral("SELECT ID FROM Budgets WHERE UPPER(Name) = UPPER(?) AND ID <> ? LIMIT 1"), {name, mItemId});
        if (!rs->eof()) {
            rs->close();
            EditorSupport::Tell(this, tr("The budget name you have entered is already being used by another budget. "
                                         "Please enter a different budget name."));
            NameField->setFocus();
            return false;
        }
    } catch (const DatabaseException &) {
        return false;
    }

    const QString notes = NotesField->toPlainText().trimmed();
    const double unbudgeted = ReadAmount(UnbudgetedExpensesField->text()).toDouble();
    int budgetId = mItemId;
    try {
        db->BeginTransactionFailsafe();
        if (mItemId == -1) {
            sqldb::DatabaseRecord record;
            record.setText(QStringLiteral("Name"), name);
            record.setText(QStringLiteral("Notes"), notes);
            record.setDouble(QStringLiteral("UnbudgetedExpenses"), unbudgeted);
            db->InsertRecordFailsafe(QStringLiteral("Budgets"), record, false);
            // Must be read before the lines are inserted, since each insert sets a new last row
            // ID. The lines below need this one as their BudgetID.
            budgetId = static_cast<int>(db->LastRowId());
        } else {
            RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Budgets WHERE ID = ?"), {mItemId});
            if (!rs->eof()) {
                DataHelpers::EditFailsafe(*rs, *db);
                rs->setField(QStringLiteral("Name"), name);
                rs->setField(QStringLiteral("Notes"), notes);
                rs->setField(QStringLiteral("UnbudgetedExpenses"), unbudgeted);
                DataHelpers::UpdateFailsafe(*rs, *db, false);
            }
        }
        // The row tag and the amount decide what happens to a line. Without a record, a positive
        // amount inserts one and zero writes nothing; with a record, a positive amount updates it
        // and zero deletes it. Changing 50 to 0 therefore removes the line, and a category without
        // an amount has no record.
        for (int row = 0; row < BudgetList->RowCount(); ++row) {
            const Money amount = ReadAmount(BudgetList->Cell(row, 1));
            const int lineId = BudgetList->RowTag(row).toInt();
            const int categoryId = BudgetList->CellTag(row, 0).toInt();
            if (lineId == -1) {
                if (amount > Money()) {
                    db->SqlExecuteFailsafe(
                        QStringLiteral("INSERT INTO BudgetItems (BudgetID, CategoryID, Amount) VALUES (?, ?, ?)"),
                        {budgetId, categoryId, amount.toDouble()}, false);
                }
                continue;
            }
            RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM BudgetItems WHERE ID = ?"), {lineId});
            if (rs->eof())
                continue;
            if (amount <= Money()) {
                DataHelpers::DeleteRecordFailsafe(*rs, *db, false);
            } else {
                DataHelpers::EditFailsafe(*rs, *db);
                rs->setField(QStringLiteral("CategoryID"), categoryId);
                rs->setField(QStringLiteral("Amount"), amount.toDouble());
                DataHelpers::UpdateFailsafe(*rs, *db, false);
            }
        }
        db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        // Takes back the Budgets row together with its lines. The loop changes no tags in the
        // list, so the form still matches the database and Record can be tried again.
        db->RollbackAfterFailure();
        return false;
    }
    // Set only after the commit, so it cannot name a budget that was rolled back. Editing an
    // existing budget leaves the current one as it is.
    if (mItemId == -1)
        App::CurrentBudgetId = budgetId;
    return true;
}

// Closes the window only after a successful save; otherwise it stays open with everything entered.
void BudgetWindow::RecordButtonsContainer1_RecordAction()
{
    if (!Record())
        return;
    ButtonResult = ButtonResultOk;
    close();
}
