/*
 * Hands control to each tool folder's own registration function in a fixed sequence, and keeps no
 * state of its own.
 */
#include "toolset/ToolSet.h"

#include "compare/CompareTools.h"
#include "dirdisplay/DirDisplayTools.h"
#include "drives/DriveTools.h"
#include "fonts/FontTools.h"
#include "history/HistoryTools.h"
#include "rename/RenameTools.h"
#include "replace/ReplaceTools.h"

namespace parvane {

// Nothing here remembers an earlier call, so a second one runs all seven registrations again.
void RegisterAllTools()
{
    RegisterCompareTools();
    RegisterDirDisplayTools();
    RegisterDriveTools();
    RegisterReplaceTools();
    RegisterFontTools();
    RegisterRenameTools();
    RegisterHistoryTools();
}

} // namespace parvane
