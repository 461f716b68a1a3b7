#pragma once
// The tools of the frame, one registration each. The frame builds its Tools menu and its toolbar
// from the registry, opens a tool's window through its factory, enables Print while a printable
// tool is the active child and opens the help at the tool's page. A tool whose key is not
// registered has no menu item and no button.
//
//     ToolRegistration tool;
//     tool.key = QStringLiteral("DirCompare");
//     tool.menuText = QStringLiteral("&Compare directories...");
//     tool.menuName = QStringLiteral("mnuTools_Compare");
//     tool.tooltip = QStringLiteral("Compare directory contents");
//     tool.helpPage = QStringLiteral("compare.html");
//     tool.printable = true;
//     tool.menuPlace = 10;
//     tool.toolbarPlace = 10;
//     tool.create = [] { return new frmCompare; };
//     RegisterTool(std::move(tool));

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace parvane {

enum class ToolInstancing {
    NewPerRequest, // a new window on every request
    Shared, // one window: created when missing, else brought to the front
};

struct ToolRegistration {
    // The toolbar button's object name and the image store's key of its picture: "DirCompare".
    // Compared exactly.
    QString key;
    QString menuText; // the Tools menu item, access key marked: "&Compare directories..."
    QString menuName; // the menu item's object name: "mnuTools_Compare"
    QString tooltip; // the toolbar button's tooltip and text: "Compare directory contents"
    QString helpPage; // the help page F1 opens while the tool is active: "compare.html"
    // The tool's picture when the image store has none under its key: an SVG file or resource
    // (":/history/History.svg"), added to the store under the key.
    QString iconFile;
    bool printable = false; // Print applies while its window is the active child
    ToolInstancing instancing = ToolInstancing::NewPerRequest;
    // Where the tool stands in the Tools menu and on the toolbar, lowest first; tools of one
    // place keep the order they were registered in.
    int menuPlace = 100;
    int toolbarPlace = 100;
    std::function<QWidget*()> create; // a new, unparented tool window
};

// Registers (or replaces) the tool of a key. Call before the main window is created.
void RegisterTool(ToolRegistration registration);
const ToolRegistration* FindTool(const QString& key);
// Every registered tool, in menu order or in toolbar order.
std::vector<const ToolRegistration*> ToolsInMenuOrder();
std::vector<const ToolRegistration*> ToolsInToolbarOrder();
void ClearToolRegistry(); // tests

} // namespace parvane
