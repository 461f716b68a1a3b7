#pragma once
// A messages service for tests: records every message asked and answers from a script.

#include "ScopedServices.h"
#include "common/Messages.h"

#include <QStringList>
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

    // Every message asked as "icon/buttons: text" ("question/yesno: Are you sure?"), so a whole
    // conversation compares as one list.
    QStringList Conversation() const
    {
        static const char* icons[] = {"none", "critical", "exclamation", "question", "information"};
        static const char* buttons[] = {"ok", "okcancel", "yesno"};
        QStringList lines;
        for (const MessageRequest& request : asked)
            lines << QStringLiteral("%1/%2: %3")
                         .arg(QLatin1String(icons[static_cast<int>(request.icon)]),
                             QLatin1String(buttons[static_cast<int>(request.buttons)]),
                             request.text);
        return lines;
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
