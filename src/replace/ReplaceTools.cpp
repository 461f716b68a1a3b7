/*
 * Offers the find and replace window to the frame through a factory function.
 */
#include "replace/ReplaceTools.h"

#include "controls/ToolRegistry.h"
#include "replace/frmReplace.h"

namespace parvane {

void RegisterReplaceTools()
{
    RegisterTool(
        {QStringLiteral("Replace"), ToolInstancing::NewPerRequest, [] { return new frmReplace; }});
}

} // namespace parvane
