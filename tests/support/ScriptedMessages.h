#pragma once
// A messages service for tests: records every message asked and answers from a script.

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

// Installs a ScriptedMessages for the lifetime of this object and restores the previous service.
class ScopedScriptedMessages {
public:
    ScopedScriptedMessages()
    {
        auto service = std::make_unique<ScriptedMessages>();
        service_ = service.get();
        previous_ = SetMessages(std::move(service));
    }
    ~ScopedScriptedMessages() { SetMessages(std::move(previous_)); }
    ScriptedMessages* operator->() { return service_; }
    ScriptedMessages& operator*() { return *service_; }

private:
    ScriptedMessages* service_;
    std::unique_ptr<Messages> previous_;
};

} // namespace parvane::test
