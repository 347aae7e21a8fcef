#pragma once

namespace Budgets {

// Makes UIHelpers::OpenItemWindow open the budget editor for its item kind.
// The program calls it once at start (and tests).
void RegisterBudgetEditor();

} // namespace Budgets
