#pragma once
// A folder chooser for window tests: answers each request from a script and keeps what was asked.

#include "ScopedServices.h"
#include "controls/FolderChooser.h"

#include <optional>
#include <vector>

namespace parvane::test {

class ScriptedChooser : public FolderChooser {
public:
    std::optional<QString> Choose(const FolderChoiceRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
    std::vector<FolderChoiceRequest> requests;
    std::optional<QString> answer; // nothing: the user cancels
};

// A ScriptedChooser installed as folderChooser() for the lifetime of this object.
class ScopedScriptedChooser : public ScopedFake<ScriptedChooser, FolderChooser> {
public:
    ScopedScriptedChooser()
        : ScopedFake(SetFolderChooser)
    { }
};

} // namespace parvane::test
