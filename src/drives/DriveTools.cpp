/*
 * Registers the "Drive" tool as shared, with a factory that makes its frmDrives window.
 */
#include "drives/DriveTools.h"

#include "controls/ToolRegistry.h"
#include "drives/frmDrives.h"

namespace parvane {

void RegisterDriveTools()
{
    RegisterTool({QStringLiteral("Drive"), ToolInstancing::Shared, [] { return new frmDrives; }});
}

} // namespace parvane
