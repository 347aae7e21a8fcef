/*
 * Fills a form's category from the payee's last one and takes it back once the payee differs.
 * m_suggestedFor remembers whose suggestion is showing; a category change from elsewhere clears
 * it, and the category is then left alone.
 */
#include "entry/PayeeCategorySuggestion.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QComboBox>

namespace {

// Shows the category row of that id, or none (and an empty text) for -1 or an
// id no row has.
void showCategoryRow(QComboBox &category, int categoryId)
{
    const int row = categoryId == -1 ? -1 : UIHelpers::GetPopupRowFromTag(category, categoryId);
    category.setCurrentIndex(row);
    if (category.isEditable())
        category.setEditText(row >= 0 ? category.itemText(row) : QString());
}

} // namespace

void PayeeCategorySuggestion::PayeeChanged(const QComboBox &payee, QComboBox &category)
{
    if (IsQuiet())
        return;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // showCategoryRow changes the combo; without this guard a CategoryChanged call set off by that
    // would clear m_suggestedFor.
    const Quiet ownChanges(*this);
    const QString name = payee.currentText().trimmed();
    const int payeeId = name.isEmpty() ? -1 : db->GetPayeeID(name);

    // With a suggestion for payee 5 showing, a change to payee 8 empties the category first, so
    // that the check below lets payee 8's own in.
    if (m_suggestedFor != -1 && payeeId != m_suggestedFor) {
        m_suggestedFor = -1;
        showCategoryRow(category, -1);
    }

    if (payeeId == -1 || !category.currentText().trimmed().isEmpty())
        return;
    const int categoryId = db->GetLastPayeeCategoryId(payeeId);
    if (categoryId == -1)
        return;
    showCategoryRow(category, categoryId);
    if (!category.currentText().isEmpty())
        m_suggestedFor = payeeId;
}

void PayeeCategorySuggestion::CategoryChanged()
{
    if (!IsQuiet())
        m_suggestedFor = -1;
}
