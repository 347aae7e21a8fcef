#pragma once

class ThemedListBox;

namespace UIHelpers {

// Stores the cleared mark of one register row (its own side of the
// transaction, of a transfer or of a split line, as account sees it) and
// brings the row's cleared cell in line. A reconciled row is never marked
// cleared again. alreadyToggled: the user's click has turned the check box
// already. A database error (already shown) leaves the stored mark and puts
// the cell back to it; the answer is then false.
bool MarkTransactionCleared(int row, bool cleared, bool alreadyToggled, ThemedListBox &list, int column,
                            int account);

} // namespace UIHelpers
