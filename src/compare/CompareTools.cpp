/*
 * Describes the comparison window to the tool registry in one record; no window is built here,
 * only the function that makes one.
 */
#include "compare/CompareTools.h"

#include "compare/frmCompare.h"
#include "controls/ToolRegistry.h"

#include <utility>

namespace parvane {

void RegisterCompareTools()
{
    ToolRegistration tool;
    tool.key = QStringLiteral("DirCompare");
    tool.menuText = QStringLiteral("&Compare directories...");
    tool.menuName = QStringLiteral("mnuTools_Compare");
    tool.tooltip = QStringLiteral("Compare directory contents");
    tool.helpPage = QStringLiteral("compare.html");
    tool.printable = true;
    tool.instancing = ToolInstancing::NewPerRequest;
    tool.menuPlace = 10;
    tool.toolbarPlace = 10;
    // Captures nothing, so it can run long after this function has returned.
    tool.create = [] { return new frmCompare; };
    // Must come last: tool is given up here.
    RegisterTool(std::move(tool));
}

} // namespace parvane
