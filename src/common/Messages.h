#pragma once
// The messages service: every message box of the program goes through it, so tests can install
// a scripted service and assert what was asked.

#include <QString>
#include <memory>

class QObject;

namespace parvane {

enum class MsgIcon { None, Critical, Exclamation, Question, Information };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    QObject* owner = nullptr; // the window the box belongs to (may be null)
    QString title;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

class Messages {
public:
    virtual ~Messages() = default;
    virtual MsgAnswer Show(const MessageRequest& request) = 0;
};

// The installed service. Until one is installed, messages go to standard error and are
// answered with the first button (OK or Yes); the program installs the message-box service at
// start-up.
Messages& messages();
std::unique_ptr<Messages> SetMessages(std::unique_ptr<Messages> service);

// Shorthand for messages().Show(...).
MsgAnswer ShowMessage(QObject* owner, const QString& title, const QString& text, MsgIcon icon,
    MsgButtons buttons = MsgButtons::Ok);

} // namespace parvane
