#pragma once

// Puts the investment form's hosts into UIHelpers::OpenItemWindow's dispatch
// and installs the portfolio opener. Called once at start-up (and by tests).
namespace Investments {

void RegisterInvestments();

} // namespace Investments
