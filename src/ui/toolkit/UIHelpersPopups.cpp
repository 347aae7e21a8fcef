#include "ui/toolkit/UIHelpersPopups.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/CategoryPaths.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "core/StringUtils.h"

#include <QLineEdit>

#include <algorithm>

SafePopupMenu::SafePopupMenu(QWidget *parent)
    : QComboBox(parent)
{
}

void SafePopupMenu::AddRow(const QString &text)
{
    addItem(text);
}

namespace UIHelpers {

namespace {

// The texts of one fill, in the order read, with the id each text maps to.
// Two records giving the same text share the id of the one read last.
class FillSet
{
public:
    void add(const QString &text, int id)
    {
        m_ids.insert(text, id);
        m_texts.append(text);
    }

    // Appends the rows sorted by text without regard to letter case, all at
    // once: nothing else runs while a visible popup grows row by row.
    void deliver(QComboBox *popup, NameToIdMap *nameToId)
    {
        QList<std::pair<QString, QString>> keyed; // upper-cased key, text
        keyed.reserve(m_texts.size());
        for (const QString &text : std::as_const(m_texts))
            keyed.append({text.toUpper(), text});
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[key, text] : std::as_const(keyed)) {
            const int id = m_ids.value(text);
            if (popup)
                popup->addItem(text, QVariant(id));
            if (nameToId)
                nameToId->insert(text, id);
        }
    }

private:
    QHash<QString, int> m_ids;
    QStringList m_texts;
};

QString accountDisplayName(const sqldb::RecordSet &rs)
{
    QString name = rs.field(QStringLiteral("Name")).stringValue();
    const QString digits = rs.field(QStringLiteral("LastFourDigits")).stringValue();
    if (!digits.isEmpty())
        name += QLatin1Char(' ') + digits;
    return name;
}

} // namespace

void PopulateAccountPopup(QComboBox *popup, NameToIdMap *nameToId, bool asTransfer, bool onlineOnly,
                          bool includeInvestments, bool billPayOnly)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || (!popup && !nameToId))
        return;
    // Only fixed conditions join the statement; a NULL column fails "<> ''"
    // just as an empty one does.
    QString sql = QStringLiteral("SELECT ID, Name, LastFourDigits FROM Accounts WHERE Type <> 10");
    if (onlineOnly)
        sql += QStringLiteral(" AND OfxUser <> ''");
    if (billPayOnly)
        sql += QStringLiteral(" AND OfxBillPayUrl <> ''");
    if (!includeInvestments)
        sql += QStringLiteral(" AND Type <> 6");

    FillSet fill;
    EventYield yield;
    RecordSetPtr rs = db->SqlSelectFailsafe(sql);
    for (; !rs->eof(); rs->moveNext()) {
        QString text = accountDisplayName(*rs);
        if (asTransfer)
            text.prepend(QStringLiteral("Transfer:"));
        fill.add(text, rs->field(QStringLiteral("ID")).integerValue());
        yield();
    }
    rs.reset();
    fill.deliver(popup, nameToId);
}

void PopulateCategoryPopup(QComboBox *popup, bool includeAccounts, NameToIdMap *nameToId, bool asTransfer)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // One read of the whole table: the paths are put together here rather
    // than with a query per level of every category. Parents are looked up
    // among all rows, as the path lookup by id does.
    CategoryPaths paths;
    QList<qint64> categories;
    EventYield yield;
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, Type, Name, ParentCategoryID FROM Accounts"));
    for (; !rs->eof(); rs->moveNext()) {
        const qint64 id = rs->field(QStringLiteral("ID")).int64Value();
        paths.AddRow(id, rs->field(QStringLiteral("Name")).stringValue(), rs->field(QStringLiteral("ParentCategoryID")));
        if (rs->field(QStringLiteral("Type")).integerValue() == 10)
            categories.append(id);
        yield();
    }
    rs.reset();

    FillSet fill;
    for (const qint64 id : std::as_const(categories))
        fill.add(paths.Path(id), static_cast<int>(id));

    if (includeAccounts) {
        if (popup)
            PopulateAccountPopup(popup, nullptr, asTransfer, false, false, false);
        if (nameToId)
            PopulateAccountPopup(nullptr, nameToId, asTransfer, false, false, false);
    }
    fill.deliver(popup, nameToId);
}

void PopulateCurrencyPopup(QComboBox &popup)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    QHash<QString, int> ids;
    QHash<QString, QString> codes;
    QStringList names;
    EventYield yield;
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, Name, Code FROM Currencies"));
    for (; !rs->eof(); rs->moveNext()) {
        const QString name = rs->field(QStringLiteral("Name")).stringValue();
        ids.insert(name, rs->field(QStringLiteral("ID")).integerValue());
        codes.insert(name, rs->field(QStringLiteral("Code")).stringValue());
        names.append(name);
        yield();
    }
    rs.reset();
    // Sorted by name alone; the code takes no part.
    QList<std::pair<QString, QString>> keyed;
    for (const QString &name : std::as_const(names))
        keyed.append({name.toUpper(), name});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[key, name] : std::as_const(keyed))
        popup.addItem(name + QStringLiteral(" (") + codes.value(name) + QLatin1Char(')'), QVariant(ids.value(name)));
}

void PopulatePayeePopup(QComboBox *popup, NameToIdMap *nameToId)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || (!popup && !nameToId))
        return;
    FillSet fill;
    EventYield yield;
    // The stored bytes as they are: older importers stored names in
    // single-byte encodings, which a UTF-8 read would garble.
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, CAST(Name AS BLOB) AS Name FROM Payees"));
    for (; !rs->eof(); rs->moveNext()) {
        const sqldb::Field field = rs->field(QStringLiteral("Name"));
        const QVariant value = field.value();
        const QString name = value.typeId() == QMetaType::QByteArray
                                 ? StringUtils::TextFromUnknownBytes(value.toByteArray())
                                 : field.stringValue();
        fill.add(name, rs->field(QStringLiteral("ID")).integerValue());
        yield();
    }
    rs.reset();
    fill.deliver(popup, nameToId);
}

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Ids match ids whatever their integer width, texts match texts; an id never
// matches a text that happens to spell it.
bool tagsEqual(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == b.typeId())
        return a == b;
    return isNumber(a) && isNumber(b) && a == b;
}

} // namespace

int GetPopupRowFromTag(const QComboBox &popup, const QVariant &tag)
{
    for (int row = 0; row < popup.count(); ++row) {
        if (tagsEqual(popup.itemData(row), tag))
            return row;
    }
    return -1;
}

int GetPopupRowFromText(const QComboBox &popup, const QString &text)
{
    for (int row = 0; row < popup.count(); ++row) {
        if (popup.itemText(row).compare(text, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

namespace {

// Selecting a row shows its text, also when the row was already selected
// and the user had typed over it.
void selectRow(QComboBox &combo, int row)
{
    combo.setCurrentIndex(row);
    if (combo.isEditable() && row >= 0)
        combo.setEditText(combo.itemText(row));
}

} // namespace

void EnsureComboSelection(QComboBox &combo)
{
    const QString trimmed = combo.currentText().trimmed();
    const int match = GetPopupRowFromText(combo, trimmed);
    const bool selected = combo.currentIndex() >= 0;
    if (match >= 0) {
        selectRow(combo, match);
    } else if (selected) {
        combo.setCurrentIndex(-1);
        combo.setEditText(trimmed);
    }
}

bool ValidateCategoryCombo(QComboBox &combo, bool includeAccounts)
{
    if (combo.currentIndex() >= 0)
        return true;

    // The register shows a transfer's category as the other account's name:
    // that name typed here, where no category has it, is the transfer to that
    // account, and the field shows it as such. A category of the same name
    // was found above by its own row and stays the category.
    if (includeAccounts) {
        static const QString kTransfer = QStringLiteral("Transfer:");
        const QString typed = combo.currentText().trimmed();
        if (!typed.isEmpty() && !typed.startsWith(kTransfer, Qt::CaseInsensitive)) {
            const int row = GetPopupRowFromText(combo, kTransfer + typed);
            if (row >= 0) {
                selectRow(combo, row);
                return true;
            }
        }
    }

    const int answer = Interaction::current().ask(
        combo.window(), QStringLiteral("That category does not exist, would you like to add it now?"), QString(),
        {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1, QStringLiteral("Add Category?"));
    if (answer != 0) {
        combo.setEditText(QString());
        return false;
    }

    QString proposed = combo.currentText().trimmed();
    for (;;) {
        OpenItemArgs args;
        args.name = proposed;
        const int result = OpenItemWindow(NewItemId, ItemKindCategory, args);
        if (result == ButtonResultOk || result == ButtonResultAddMore) {
            combo.clear();
            PopulateCategoryPopup(&combo, includeAccounts, nullptr, false);
            const int row = GetPopupRowFromTag(combo, QVariant(App::LastAddedCategoryID));
            combo.setCurrentIndex(row);
            if (row >= 0 && combo.isEditable())
                combo.setEditText(combo.itemText(row));
            proposed.clear();
            if (result == ButtonResultOk)
                break;
        } else if (!proposed.isEmpty()) {
            combo.setEditText(QString());
            return false;
        } else {
            break;
        }
    }
    return true;
}

} // namespace UIHelpers
