/*
 * Adds one registry entry whose lambda constructs a frmDirDisplay when called, not at
 * registration.
 */
#include "dirdisplay/DirDisplayTools.h"

#include "controls/ToolRegistry.h"
#include "dirdisplay/frmDirDisplay.h"

namespace parvane {

void RegisterDirDisplayTools()
{
    RegisterTool({QStringLiteral("DirDisplay"), ToolInstancing::NewPerRequest,
        [] { return new frmDirDisplay; }});
}

} // namespace parvane
