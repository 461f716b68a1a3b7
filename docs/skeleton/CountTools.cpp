/*
 * Describes the count window to the frame as one ToolRegistration: its key, texts, icon, places
 * and a factory that makes a new frmCount at each call.
 */
#include "count/CountTools.h"

#include "controls/ToolRegistry.h"
#include "count/frmCount.h"

#include <utility>

namespace parvane {

void RegisterCountTools()
{
    ToolRegistration tool;
    // frmCount::Design gives the same key as its iconKey.
    tool.key = QStringLiteral("Count");
    tool.menuText = QStringLiteral("C&ount files...");
    tool.menuName = QStringLiteral("mnuTools_Count");
    tool.tooltip = QStringLiteral("Count the files of a folder tree");
    tool.helpPage = QStringLiteral("index.html");
    tool.iconFile = QStringLiteral(":/count/Count.svg"); // its own picture, in its own resources
    tool.menuPlace = 90;
    tool.toolbarPlace = 90;
    tool.create = [] { return new frmCount; };
    RegisterTool(std::move(tool));
}

} // namespace parvane
