/*
 * Connects item kinds to editor windows by registering one factory for each kind with UIHelpers. A
 * factory turns a request into a new window and keeps no pointer to it, so whoever invoked it has
 * to take care of the window.
 */
#include "editors/ItemEditorRegistration.h"

#include "editors/AccountWindow.h"
#include "editors/CategoryWindow.h"
#include "editors/ImportFilterWindow.h"
#include "editors/NumberItemWindows.h"
#include "editors/PayeeWindow.h"
#include "ui/toolkit/UIHelpersItems.h"

namespace RecordEditors {

void RegisterItemEditors()
{
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Account, [](const UIHelpers::ItemEditorRequest &request) {
        return new AccountWindow(request.id);
    });
    // The only factory that also passes a name from the request along with the id.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Category, [](const UIHelpers::ItemEditorRequest &request) {
        return new CategoryWindow(request.id, request.args.name);
    });
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Payee, [](const UIHelpers::ItemEditorRequest &request) {
        return new PayeeWindow(request.id);
    });
    // A preset is only ever added; the item id is not used.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::NumberItem,
                                  [](const UIHelpers::ItemEditorRequest &) { return new NumberItemWindow(); });
    // Uses the constructor that loads the rule itself, unlike OpenFilterWindow, which supplies the
    // values.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::ImportFilter,
                                  [](const UIHelpers::ItemEditorRequest &request) {
                                      return new ImportFilterWindow(request.id);
                                  });
}

} // namespace RecordEditors
