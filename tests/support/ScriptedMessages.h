#pragma once
// A messages service for tests: records every message asked and answers from a script.

#include "ScopedServices.h"
#include "common/Messages.h"

#include <deque>
#include <vector>

namespace parvane::test {

class ScriptedMessages : public Messages {
public:
    MsgAnswer Show(const MessageRequest& request) override
    {
        asked.push_back(request);
        if (!answers.empty()) {
            const MsgAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return request.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }

    std::vector<MessageRequest> asked; // every message, in order
    std::deque<MsgAnswer> answers; // the next answers; OK or Yes when empty
};

// A ScriptedMessages installed as messages() for the lifetime of this object.
class ScopedScriptedMessages : public ScopedFake<ScriptedMessages, Messages> {
public:
    ScopedScriptedMessages()
        : ScopedFake(SetMessages)
    { }
};

} // namespace parvane::test
