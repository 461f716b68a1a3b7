/*
 * Registers the find and replace window with the tool registry, which then holds its menu and
 * toolbar entries, help page and factory.
 */
#include "replace/ReplaceTools.h"

#include "controls/ToolRegistry.h"
#include "replace/frmReplace.h"

#include <utility>

namespace parvane {

void RegisterReplaceTools()
{
    ToolRegistration tool;
    tool.key = QStringLiteral("Replace");
    tool.menuText = QStringLiteral("Find and &replace...");
    tool.menuName = QStringLiteral("mnuTools_Replace");
    tool.tooltip = QStringLiteral("Find and replace");
    tool.helpPage = QStringLiteral("replace.html");
    tool.printable = true;
    tool.instancing = ToolInstancing::NewPerRequest;
    tool.menuPlace = 40;
    tool.toolbarPlace = 40;
    // Each call makes a new window, which suits NewPerRequest above.
    tool.create = [] { return new frmReplace; };
    RegisterTool(std::move(tool));
}

} // namespace parvane
