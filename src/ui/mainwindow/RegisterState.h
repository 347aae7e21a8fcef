#pragma once

#include "core/App.h"

// What the register page and its row commands both ask of the program's
// state: whether the register of an account is showing, and the stored codes
// they test rows and accounts against.
namespace RegisterState {

// App::CurrentPage while the register of App::CurrentAccountID is shown.
inline constexpr int kRegisterPage = 4;
// Accounts.Type of an investment account.
inline constexpr int kInvestmentAccountType = 6;
// The status of a reconciled transaction or split line.
inline constexpr int kReconciled = 2;

inline bool OnRegisterWithAccount()
{
    return App::CurrentPage == kRegisterPage && App::CurrentAccountID != -1;
}

} // namespace RegisterState
