/*
 * Registers one factory for each of two investment transaction windows, so that an item-editor
 * request can be turned into the matching window. Each factory unpacks the request's arguments and
 * returns a new window, giving it the request's parent window.
 */
#include "investments/InvestmentRegistration.h"

#include "investments/InvestmentTransactionHosts.h"
#include "ui/toolkit/UIHelpersItems.h"

namespace Investments {

void RegisterInvestments()
{
    using namespace UIHelpers;
    RegisterItemEditor(ItemEditor::InvestmentTransactionWindow, [](const ItemEditorRequest &request) -> QWidget * {
        const OpenItemArgs &a = request.args;
        // Passes -1 and false where the inline window below passes its row and true, as this one
        // is not tied to a list row.
        return new InvestmentTransactionWindow(request.itemId, a.accountId, a.cleared, a.list, a.parentWindow, -1,
                                               false, a.hideAddMore);
    });
    RegisterItemEditor(ItemEditor::InlineInvestmentTransactionWindow,
                       [](const ItemEditorRequest &request) -> QWidget * {
                           const OpenItemArgs &a = request.args;
                           return new InlineInvestmentTransactionWindow(request.itemId, a.accountId, a.cleared,
                                                                        a.list, a.parentWindow, request.row, true,
                                                                        a.column);
                       });
}

} // namespace Investments
