/*
 * Hands the tool registry a factory for the renamer window; registering builds no window itself.
 */
#include "rename/RenameTools.h"

#include "controls/ToolRegistry.h"
#include "rename/frmRename.h"

namespace parvane {

void RegisterRenameTools()
{
    RegisterTool(
        {QStringLiteral("RenImages"), ToolInstancing::NewPerRequest, [] { return new frmRename; }});
}

} // namespace parvane
