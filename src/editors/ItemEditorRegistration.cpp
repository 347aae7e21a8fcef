#include "editors/ItemEditorRegistration.h"

#include "editors/AccountWindow.h"
#include "editors/CategoryWindow.h"
#include "ui/toolkit/UIHelpersItems.h"

namespace RecordEditors {

void RegisterItemEditors()
{
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Account, [](const UIHelpers::ItemEditorRequest &request) {
        return new AccountWindow(request.id);
    });
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Category, [](const UIHelpers::ItemEditorRequest &request) {
        return new CategoryWindow(request.id, request.args.name);
    });
}

} // namespace RecordEditors
