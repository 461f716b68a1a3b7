/*
 * Fills in one description of the history window, with its menu, toolbar and help details, and
 * hands it to the tool registry.
 */
#include "history/HistoryTools.h"

#include "controls/ToolRegistry.h"
#include "history/frmHistory.h"

#include <utility>

namespace parvane {

void RegisterHistoryTools()
{
    ToolRegistration tool;
    tool.key = QStringLiteral("History");
    tool.menuText = QStringLiteral("&History...");
    tool.menuName = QStringLiteral("mnuTools_History");
    tool.tooltip = QStringLiteral("Look at what the tools changed, and undo it");
    tool.helpPage = QStringLiteral("history.html");
    tool.iconFile = QStringLiteral(":/history/History.svg");
    tool.instancing = ToolInstancing::Shared;
    tool.menuPlace = 70;
    tool.toolbarPlace = 70;
    // Nothing is built here: each call makes a new window, and capturing nothing lets it outlive
    // this function.
    tool.create = [] { return new frmHistory; };
    RegisterTool(std::move(tool));
}

} // namespace parvane
