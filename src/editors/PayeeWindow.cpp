/*
 * Shows, checks and writes one row of the Payees table, with -1 as the id of a payee still to be
 * added. The constructor lays out the controls, Event_Open fills them from the row, and the record
 * action checks the name, settles the password and then inserts or updates. Loading leaves the
 * stored password and its clear text in two members that StoredPassword later compares with the
 * field, so loading has to come before recording. A database error ends the step at hand and
 * leaves the window open.
 */
#include "editors/PayeeWindow.h"

#include "core/App.h"
#include "editors/EditorSupport.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/SecretProtection.h"
#include "ui/toolkit/LabelledControls.h"
#include "core/StringUtils.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

constexpr int kWidth = 635;
constexpr int kHeight = 462;
constexpr int kLabelLeft = 12;
constexpr int kLabelWidth = 140;
// Labels end at 12 + 140 = 152, 8 pixels before the fields; the fields end at 160 + 455 = 615, 20
// pixels short of the window's right edge.
constexpr int kFieldLeft = 160;
constexpr int kFieldWidth = 455;
constexpr int kAreaHeight = 80;

} // namespace

PayeeWindow::PayeeWindow(int itemId, QWidget *parent)
    : RecordEditorWindow(parent)
    , mItemId(itemId)
{
    setWindowTitle(tr("Payee"));
    auto label = [this](const QString &words, int top) {
        auto *l = new ColonLabel(words, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(kLabelLeft, top + 1, kLabelWidth, 20);
    };
    auto line = [this, &label](const QString &words, int top) {
        label(words, top);
        auto *field = new QLineEdit(this);
        field->setGeometry(kFieldLeft, top, kFieldWidth, 22);
        return field;
    };
    auto area = [this, &label](const QString &words, int top) {
        label(words, top);
        auto *field = new QPlainTextEdit(this);
        field->setGeometry(kFieldLeft, top, kFieldWidth, kAreaHeight);
        // Without this a Tab press would be typed into the text, and the keyboard could not move
        // on to the next control.
        field->setTabChangesFocus(true);
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return field;
    };
    // Created in tab order.
    NameField = line(tr("Payee Name"), 15);
    AccountNumberField = line(tr("Account Number"), 47);
    PhoneField = line(tr("Phone Number"), 79);
    WebsiteField = line(tr("Website"), 111);
    UsernameField = line(tr("Username"), 143);
    PasswordField = line(tr("Password"), 175);
    PasswordField->setEchoMode(QLineEdit::Password);
    ShowPasswordButton = new QToolButton(this);
    ShowPasswordButton->setText(tr("Show"));
    // Only a checkable button emits toggled, on which the masking and the button's caption depend.
    ShowPasswordButton->setCheckable(true);
    ShowPasswordButton->setFocusPolicy(Qt::StrongFocus);
    ShowPasswordButton->setToolTip(tr("Show the password while this window is open"));
    // The button takes the last 64 pixels of the row, from 551 to 615; the field is then cut to
    // 385 pixels, so it ends at 545 and the two do not overlap.
    ShowPasswordButton->setGeometry(kFieldLeft + kFieldWidth - 64, 175, 64, 22);
    PasswordField->resize(kFieldWidth - 70, 22);
    AddressField = area(tr("Address"), 207);
    NotesField = area(tr("Notes"), 297);
    MakeHelpButton(QStringLiteral("Adding%20Payees.html"));
    MakeRecordButtons();
    setFixedSize(kWidth, kHeight);
    PlaceFooter();

    connect(ShowPasswordButton, &QToolButton::toggled, this, [this](bool shown) {
        PasswordField->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        ShowPasswordButton->setText(shown ? tr("Hide") : tr("Show"));
    });
}

PayeeWindow::~PayeeWindow() = default;

void PayeeWindow::Event_Open()
{
    // Caught here so that the title and the focus are still set after a failed load.
    try {
        PopulatePayeeFields();
    } catch (const DatabaseException &) {
        // Already shown; the form keeps what was filled before the failure.
    }
    setWindowTitle((mItemId == -1 ? tr("Add ") : tr("Edit ")) + tr("Payee"));
    NameField->setFocus();
}

void PayeeWindow::PopulatePayeeFields()
{
    if (mItemId == -1 || !App::MainDatabase)
        return;
    RecordSetPtr rs =
        App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Payees WHERE ID = ?"), {mItemId});
    // An id without a row leaves the form empty and says nothing here; the record action looks the
    // row up again and reports it.
    if (!rs->eof()) {
        auto text = [&rs](const char *column) { return rs->field(QString::fromLatin1(column)).stringValue(); };
        NameField->setText(text("Name"));
        AccountNumberField->setText(text("AccountNumber"));
        PhoneField->setText(text("Phone"));
        WebsiteField->setText(text("Website"));
        UsernameField->setText(text("Username"));
        m_loadedStored = text("Password");
        // A value that cannot be read now (no keyring, another key) shows
        // empty and is kept as stored unless the user types a new one.
        m_loadedClear = SecretProtection::Unprotect(m_loadedStored).text;
        PasswordField->setText(m_loadedClear);
        AddressField->setPlainText(StringUtils::WithPlatformLineEnds(text("Address")));
        NotesField->setPlainText(StringUtils::WithPlatformLineEnds(text("Notes")));
    }
    rs->close();
}

// Needs an open database, which the caller checks, because App::MainDatabase is dereferenced here
// without a test. Each refusal shows its message, puts the focus on the name and returns false.
bool PayeeWindow::ValidatePayeeInput()
{
    auto refuse = [this](const QString &message) {
        EditorSupport::Tell(this, message);
        NameField->setFocus();
        return false;
    };
    const QString name = NameField->text().trimmed();
    if (name.isEmpty())
        return refuse(tr("Please enter a name for the payee."));
    // Compared here rather than with SQL UPPER, which folds ASCII letters only.
    const QString wanted = name.toUpper();
    // The payee's own row is left out, otherwise recording it under an unchanged name would count
    // as a clash.
    RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
        QStringLiteral("SELECT ID, Name FROM Payees WHERE ID <> ?"), {mItemId});
    bool taken = false;
    // Both sides are folded by QString, so a typed "café" meets a stored "CAFÉ"; the loop stops at
    // the first match.
    for (; !rs->eof() && !taken; rs->moveNext())
        taken = rs->field(QStringLiteral("Name")).stringValue().toUpper() == wanted;
    rs->close();
    if (taken)
        return refuse(tr("The payee name you have entered is already being used by another payee. Please enter a "
                         "different payee name."));
    return true;
}

QString PayeeWindow::StoredPassword(bool &refused)
{
    refused = false;
    const QString clear = PasswordField->text();
    // The stored form is reused only if it is already protected. An unchanged password that was
    // stored in plain text goes through Protect below, so recording the payee converts it.
    if (clear == m_loadedClear && SecretProtection::IsProtected(m_loadedStored))
        return m_loadedStored;
    const SecretProtection::Result result = SecretProtection::Protect(clear);
    if (result.outcome != SecretProtection::Outcome::Ok) {
        refused = true;
        return {};
    }
    return result.text;
}

void PayeeWindow::RecordButtonsContainer1_RecordAction()
{
    if (!App::MainDatabase)
        return;
    try {
        if (!ValidatePayeeInput())
            return;
    } catch (const DatabaseException &) {
        return; // shown by the wrapper; nothing written
    }
    bool noKeyring = false;
    const QString password = StoredPassword(noKeyring);
    // The message does not stop the recording: the other fields are still written, with an empty
    // password.
    if (noKeyring)
        EditorSupport::Tell(this, SecretProtection::NoKeyringMessage());

    AppDatabase &db = *App::MainDatabase;
    // One list serves both branches, so an insert and an update write the same columns. The
    // password is the one value not trimmed, since spaces at its ends belong to it.
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("Name"), NameField->text().trimmed()},
        {QStringLiteral("AccountNumber"), AccountNumberField->text().trimmed()},
        {QStringLiteral("Phone"), PhoneField->text().trimmed()},
        {QStringLiteral("Website"), WebsiteField->text().trimmed()},
        {QStringLiteral("Username"), UsernameField->text().trimmed()},
        {QStringLiteral("Password"), password},
        {QStringLiteral("Address"), AddressField->toPlainText().trimmed()},
        {QStringLiteral("Notes"), NotesField->toPlainText().trimmed()},
    };
    try {
        if (mItemId == -1) {
            sqldb::DatabaseRecord record;
            for (const auto &[column, value] : values)
                record.setText(column, value);
            db.InsertRecordFailsafe(QStringLiteral("Payees"), record, true);
        } else {
            // Read afresh because the row may have been deleted while the window was open; in that
            // case nothing is written and the window stays.
            RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Payees WHERE ID = ?"), {mItemId});
            if (rs->eof()) {
                rs->close();
                EditorSupport::Tell(this, tr("This payee no longer exists in the data file, so it cannot be "
                                             "recorded."));
                return;
            }
            DataHelpers::EditFailsafe(*rs, db);
            for (const auto &[column, value] : values)
                rs->setField(column, value);
            DataHelpers::UpdateFailsafe(*rs, db, true);
            rs->close();
        }
    } catch (const DatabaseException &) {
        return; // shown by the wrapper; the window keeps the input
    }
    // Reached only after a successful write; every earlier return leaves the result unset and the
    // window open.
    ButtonResult = ButtonResultOk;
    close();
}
