/*
 * Ties the tool's name to a factory that makes a new frmCompare per call.
 */
#include "compare/CompareTools.h"

#include "compare/frmCompare.h"
#include "controls/ToolRegistry.h"

namespace parvane {

void RegisterCompareTools()
{
    RegisterTool({QStringLiteral("DirCompare"), ToolInstancing::NewPerRequest,
        [] { return new frmCompare; }});
}

} // namespace parvane
