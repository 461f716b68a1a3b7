/*
 * Describes the font sample window to the tool registry: its menu and toolbar places, help page
 * and a factory, so registering builds no window. The description is moved away, so every field is
 * set before RegisterTool.
 */
#include "fonts/FontTools.h"

#include "controls/ToolRegistry.h"
#include "fonts/frmFontDisplay.h"

#include <utility>

namespace parvane {

void RegisterFontTools()
{
    ToolRegistration tool;
    tool.key = QStringLiteral("FontDisplay");
    tool.menuText = QStringLiteral("&Font sample...");
    tool.menuName = QStringLiteral("mnuTools_FontDisplay");
    tool.tooltip = QStringLiteral("Sample text in multiple fonts");
    tool.helpPage = QStringLiteral("fonts.html");
    tool.printable = true;
    tool.instancing = ToolInstancing::Shared;
    tool.menuPlace = 50;
    tool.toolbarPlace = 30;
    tool.create = [] { return new frmFontDisplay; };
    RegisterTool(std::move(tool));
}

} // namespace parvane
