/*
 * Fills in one registration record for the directory display window and hands it to the tool
 * registry, with a factory in place of a window.
 */
#include "dirdisplay/DirDisplayTools.h"

#include "controls/ToolRegistry.h"
#include "dirdisplay/frmDirDisplay.h"

#include <utility>

namespace parvane {

void RegisterDirDisplayTools()
{
    ToolRegistration tool;
    tool.key = QStringLiteral("DirDisplay");
    tool.menuText = QStringLiteral("&Directory display...");
    tool.menuName = QStringLiteral("mnuTools_DirDisplay");
    tool.tooltip = QStringLiteral("Display and print folder contents");
    tool.helpPage = QStringLiteral("dirdisplay.html");
    tool.printable = false;
    tool.instancing = ToolInstancing::NewPerRequest;
    tool.menuPlace = 20;
    tool.toolbarPlace = 20;
    // Runs only when a window is wanted, so registering builds no widget.
    tool.create = [] { return new frmDirDisplay; };
    RegisterTool(std::move(tool));
}

} // namespace parvane
