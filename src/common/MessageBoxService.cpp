// The message boxes of the program: QMessageBox with the icon and buttons asked for.

#include "common/MessageBoxService.h"

#include <QMessageBox>
#include <QWidget>

namespace parvane {

namespace {

// The switch has no default, so a compiler can warn when an icon is added to MsgIcon but not
// mapped here.
QMessageBox::Icon BoxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

class MessageBoxService final : public Messages {
public:
    MsgAnswer Show(const MessageRequest& request) override
    {
        // The cast gives null for a null owner or one that is not a widget, and the box then has
        // no parent. It starts without buttons because the switch below sets them.
        QMessageBox box(BoxIcon(request.icon), request.title, request.text, QMessageBox::NoButton,
            qobject_cast<QWidget*>(request.owner));
        box.setTextFormat(Qt::PlainText); // messages quote file names, which may look like markup
        switch (request.buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            // Pressing Escape or closing the window counts as Cancel, while Enter takes the
            // default OK.
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            // Neither Yes nor No is a cancel button, so the answer for Escape is named explicitly.
            box.setEscapeButton(QMessageBox::No);
            break;
        }
        // Blocks in a nested event loop until the user answers, then returns the value of the
        // standard button pressed.
        switch (box.exec()) {
        case QMessageBox::Cancel:
            return MsgAnswer::Cancel;
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        default:
            break;
        }
        return MsgAnswer::Ok; // closing an OK-only box is its OK
    }
};

} // namespace

std::unique_ptr<Messages> MakeMessageBoxService()
{
    return std::make_unique<MessageBoxService>();
}

} // namespace parvane
