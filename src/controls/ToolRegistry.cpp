/*
 * Keeps the tools in one static list shared by registration, lookup and both orderings.
 * RegisterTool overwrites the entry with an equal key or appends a new one; the ordered lists are
 * built on each call and point at the registry's own entries.
 */
#include "controls/ToolRegistry.h"

#include <algorithm>
#include <memory>

namespace parvane {

namespace {

// In registration order; a replaced tool keeps its place.
std::vector<std::unique_ptr<ToolRegistration>>& registry()
{
    static std::vector<std::unique_ptr<ToolRegistration>> tools;
    return tools;
}

std::vector<const ToolRegistration*> SortedBy(int ToolRegistration::*place)
{
    std::vector<const ToolRegistration*> tools;
    for (const auto& tool : registry())
        tools.push_back(tool.get());
    // Stable, so equal places stay in registration order: places 20, 10, 10 come out as second,
    // third, first.
    std::stable_sort(
        tools.begin(), tools.end(), [place](const ToolRegistration* a, const ToolRegistration* b) {
            return a->*place < b->*place;
        });
    return tools;
}

} // namespace

void RegisterTool(ToolRegistration registration)
{
    for (auto& tool : registry()) {
        if (tool->key == registration.key) {
            *tool = std::move(registration);
            return;
        }
    }
    // Each entry has its own allocation, so pointers already handed out survive the vector's
    // growth, until ClearToolRegistry destroys the entries.
    registry().push_back(std::make_unique<ToolRegistration>(std::move(registration)));
}

const ToolRegistration* FindTool(const QString& key)
{
    for (const auto& tool : registry())
        if (tool->key == key)
            return tool.get();
    return nullptr;
}

std::vector<const ToolRegistration*> ToolsInMenuOrder()
{
    return SortedBy(&ToolRegistration::menuPlace);
}

std::vector<const ToolRegistration*> ToolsInToolbarOrder()
{
    return SortedBy(&ToolRegistration::toolbarPlace);
}

void ClearToolRegistry()
{
    registry().clear();
}

} // namespace parvane
