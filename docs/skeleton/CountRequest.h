#pragma once
// The skeleton tool's request, shared by its window and its command: what the window starts with
// (the settings store, then the defaults), the input checks with their exact messages and the
// control they send the focus to, what the window remembers, and the closing text.

#include "common/ToolRequest.h"
#include "count/CountEngine.h"

#include <string>

namespace parvane {

struct CountRequest {
    std::string folder;

    static CountRequest FromSettings();
    CheckResult Check() const;
    void SaveToSettings() const;
    static std::string ClosingText(const CountResult& result);
};

} // namespace parvane
