#pragma once

#include "platform/ofxkit/OfxComponents.h"

// Reads every value a statement component hands the import, one index before
// and after its lists as well (the bridge passes indexes from its callers).
namespace OfxWalk {

template <typename Statement>
void Transactions(const Statement &statement)
{
    for (int i = -1; i <= statement.TxCount(); ++i) {
        statement.TxTypeDescription(i);
        statement.TxDatePosted(i);
        statement.TxPayeeName(i);
        statement.TxAmount(i);
        statement.TxMemo(i);
        statement.TxFITID(i);
    }
}

inline void Investments(const OfxKit::InvStatement &statement)
{
    for (int i = -1; i <= statement.TxCount(); ++i) {
        statement.TxType(i);
        statement.TxDate(i);
        statement.TxTotal(i);
        statement.TxUnits(i);
        statement.TxUnitPrice(i);
        statement.TxMemo(i);
        statement.TxSecurityId(i);
        statement.TxFITID(i);
        statement.TxSubAccountSec(i);
        statement.TxSubAccountFund(i);
    }
    for (int i = -1; i <= statement.SecCount(); ++i) {
        statement.SecSecurityId(i);
        statement.SecTicker(i);
    }
}

} // namespace OfxWalk
