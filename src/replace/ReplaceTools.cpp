#include "replace/ReplaceTools.h"

#include "replace/frmReplace.h"
#include "shell/ToolRegistry.h"

namespace parvane {

void RegisterReplaceTools()
{
    RegisterTool(
        {QStringLiteral("Replace"), ToolInstancing::NewPerRequest, [] { return new frmReplace; }});
}

} // namespace parvane
