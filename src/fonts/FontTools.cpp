/*
 * Registers FontDisplay as a shared tool, with a factory that makes its window.
 */
#include "fonts/FontTools.h"

#include "controls/ToolRegistry.h"
#include "fonts/frmFontDisplay.h"

namespace parvane {

void RegisterFontTools()
{
    RegisterTool(
        {QStringLiteral("FontDisplay"), ToolInstancing::Shared, [] { return new frmFontDisplay; }});
}

} // namespace parvane
