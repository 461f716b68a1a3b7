/*
 * Routes message requests to one process-wide service held in a slot. ShowMessage packs its
 * arguments into a request and calls whatever service messages() returns at that moment, so a
 * service must be set before the first message that should reach it.
 */
#include "common/Messages.h"

#include "common/ServiceSlot.h"

#include <QTextStream>

namespace parvane {

namespace {

// Until the program installs its message boxes: the message on standard error, answered with
// the first button.
class StandardErrorMessages final : public Messages {
public:
    MsgAnswer Show(const MessageRequest& request) override
    {
        QTextStream err(stderr);
        if (!request.title.isEmpty())
            err << request.title << ": ";
        err << request.text << Qt::endl;
        // An OkCancel request is answered with Ok, so unattended code goes ahead and does not
        // cancel.
        return request.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
};

ServiceSlot<Messages>& InstalledService()
{
    // A function-local static is built on first use, so code running during static initialisation
    // can reach the slot too.
    static ServiceSlot<Messages> slot([] { return std::make_unique<StandardErrorMessages>(); });
    return slot;
}

} // namespace

Messages& messages()
{
    return InstalledService().Get();
}

std::unique_ptr<Messages> SetMessages(std::unique_ptr<Messages> service)
{
    return InstalledService().Set(std::move(service));
}

MsgAnswer ShowMessage(
    QObject* owner, const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons)
{
    MessageRequest request;
    request.owner = owner;
    request.title = title;
    request.text = text;
    request.icon = icon;
    request.buttons = buttons;
    return messages().Show(request);
}

} // namespace parvane
