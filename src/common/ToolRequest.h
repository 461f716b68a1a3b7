#pragma once
// The parts every tool's request is made of. A request (CompareRequest, ReplaceRequest, ...) lives
// in the tool's engine library and holds what one run needs: it starts from the values the
// tool's window would start with (the settings store, then the built-in defaults), runs the
// input checks in their fixed order with their exact messages, and makes the closing texts. The
// window and parvane-cli both go through it, so none of that is written twice.

#include "common/Messages.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace parvane {

// A message of an input check, as the window shows it.
struct CheckMessage {
    std::string text; // UTF-8, exactly as shown; empty: end quietly (the user said no)
    MsgIcon icon = MsgIcon::Exclamation;
    MsgButtons buttons = MsgButtons::Ok;
    std::string focus; // object name of the control that gets the focus afterwards, or empty
};

// A check's refusal: its message (exclamation unless said), and the control to focus.
inline CheckMessage Refusal(
    std::string text, MsgIcon icon = MsgIcon::Exclamation, std::string focus = {})
{
    return CheckMessage {std::move(text), icon, MsgButtons::Ok, std::move(focus)};
}

// A check's question, with the question icon.
inline CheckMessage Question(std::string text, MsgButtons buttons)
{
    return CheckMessage {std::move(text), MsgIcon::Question, buttons, {}};
}

// Asks a check's question (a Yes/No or OK/Cancel box) and says whether the user agreed (Yes or
// OK). The command line agrees to everything.
using AskQuestion = std::function<bool(const CheckMessage& question)>;

// What the checks say: nothing when every check passed, else the first refusal.
using CheckResult = std::optional<CheckMessage>;

// The command line's answer to every question.
inline bool AgreeToEverything(const CheckMessage&)
{
    return true;
}

} // namespace parvane
