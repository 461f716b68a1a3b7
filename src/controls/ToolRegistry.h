#pragma once
// Tool windows are registered with the frame by toolbar key. A key without a registered window
// has its Tools menu item and toolbar button disabled.

#include <QString>
#include <functional>

class QWidget;

namespace parvane {

enum class ToolInstancing {
    NewPerRequest, // a new window on every request
    Shared, // one window: created when missing, else brought to the front
};

struct ToolRegistration {
    QString key; // "DirCompare", "DirDisplay", "Replace", "RenImages", "FontDisplay", "Drive"
    ToolInstancing instancing = ToolInstancing::NewPerRequest;
    std::function<QWidget*()> create; // a new, unparented tool window widget
};

// Registers (or replaces) the window of a key. Call before the main window is created.
void RegisterTool(ToolRegistration registration);
const ToolRegistration* FindTool(const QString& key);
void ClearToolRegistry(); // tests

} // namespace parvane
