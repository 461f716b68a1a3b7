/*
 * Keeps one registration per key in a map that is built on first use.
 */
#include "controls/ToolRegistry.h"

#include <map>

namespace parvane {

namespace {
std::map<QString, ToolRegistration>& registry()
{
    static std::map<QString, ToolRegistration> tools;
    return tools;
}
} // namespace

void RegisterTool(ToolRegistration registration)
{
    const QString key = registration.key;
    registry()[key] = std::move(registration);
}

const ToolRegistration* FindTool(const QString& key)
{
    const auto found = registry().find(key);
    // The pointer survives later registrations of other keys, but not ClearToolRegistry().
    return found == registry().end() ? nullptr : &found->second;
}

void ClearToolRegistry()
{
    registry().clear();
}

} // namespace parvane
