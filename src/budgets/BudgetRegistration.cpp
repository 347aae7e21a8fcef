/*
 * Registers a factory that builds a parentless BudgetWindow on request, handing over only the
 * requested item's ID.
 */
#include "budgets/BudgetRegistration.h"

#include "budgets/BudgetWindow.h"
#include "ui/toolkit/UIHelpersItems.h"

namespace Budgets {

void RegisterBudgetEditor()
{
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Budget, [](const UIHelpers::ItemEditorRequest &request) {
        return new BudgetWindow(request.id);
    });
}

} // namespace Budgets
