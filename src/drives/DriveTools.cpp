/*
 * Describes the drive window to the tool registry: its menu and toolbar entries, help page and way
 * of opening.
 */
#include "drives/DriveTools.h"

#include "controls/ToolRegistry.h"
#include "drives/frmDrives.h"

#include <utility>

namespace parvane {

void RegisterDriveTools()
{
    ToolRegistration tool;
    tool.key = QStringLiteral("Drive");
    tool.menuText = QStringLiteral("Dri&ve info...");
    tool.menuName = QStringLiteral("mnuTools_DriveInfo");
    tool.tooltip = QStringLiteral("Display disk drive information");
    tool.helpPage = QStringLiteral("drives.html");
    tool.printable = true;
    tool.instancing = ToolInstancing::Shared;
    tool.menuPlace = 30;
    tool.toolbarPlace = 60;
    // Registering makes no window; the drives are first read when this function is called, by the
    // window's constructor.
    tool.create = [] { return new frmDrives; };
    RegisterTool(std::move(tool));
}

} // namespace parvane
