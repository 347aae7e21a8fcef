#pragma once

namespace RecordEditors {

// Makes UIHelpers::OpenItemWindow open the account, category, payee, number
// preset and import rule editors for their item kinds. The program calls it once at start.
void RegisterItemEditors();

} // namespace RecordEditors
