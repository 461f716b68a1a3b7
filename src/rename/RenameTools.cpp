/*
 * Fills in one record describing the image renamer's menu entry, help page and window factory,
 * then hands it to the tool registry.
 */
#include "rename/RenameTools.h"

#include "controls/ToolRegistry.h"
#include "rename/frmRename.h"

#include <utility>

namespace parvane {

void RegisterRenameTools()
{
    ToolRegistration tool;
    tool.key = QStringLiteral("RenImages");
    tool.menuText = QStringLiteral("Rename &images...");
    tool.menuName = QStringLiteral("mnuTools_RenameImages");
    tool.tooltip = QStringLiteral("Rename image files");
    tool.helpPage = QStringLiteral("rename.html");
    tool.printable = false;
    tool.instancing = ToolInstancing::NewPerRequest;
    tool.menuPlace = 60;
    tool.toolbarPlace = 50;
    // No window is built at registration, only when this is called.
    tool.create = [] { return new frmRename; };
    // The record is moved away here, so set every field above.
    RegisterTool(std::move(tool));
}

} // namespace parvane
