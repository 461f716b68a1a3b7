/*
 * Drives the real message box service without a person at the screen: a timer set before the
 * blocking call finds the modal box, records its properties and presses a button, which lets the
 * call return its answer. The table of cases then ties each requested icon and button set to what
 * Qt shows and to the answer given back.
 */
#include "common/MessageBoxService.h"
#include "common/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace parvane {
namespace {

// Copies of the box's properties, taken while it is up so that they can be checked once Show has
// returned. The parent is only compared, never owned.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    QWidget* parent = nullptr;
};

// Shows one request through the real service, notes the box that came up and presses the
// given button on it.
MsgAnswer ShowAndPress(
    const MessageRequest& request, QMessageBox::StandardButton press, SeenBox& seen)
{
    // Has to be queued before Show, which blocks until the box is closed; the timer fires from the
    // event loop that the box itself runs. The captured references stay valid because Show is
    // still on the stack then.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box up, seen keeps its defaults and the caller's comparisons fail.
        if (!box)
            return;
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
            box->textFormat(), box->parentWidget()};
        // If the wanted button is missing, the box is dismissed anyway; otherwise Show would wait
        // forever and hang the test run.
        if (QAbstractButton* button = box->button(press))
            button->click();
        else
            box->reject();
    });
    return MakeMessageBoxService()->Show(request);
}

TEST(MessageBoxServiceTest, ShowsTheIconButtonsAndTextAsked)
{
    QWidget owner;
    owner.show();
    // Each row holds the request, the button to press, and then the icon, buttons and answer
    // expected. YesNo appears twice so that both of its answers are covered.
    const struct {
        MsgIcon icon;
        MsgButtons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButtons shownButtons;
        MsgAnswer answer;
    } cases[] = {
        {MsgIcon::Critical, MsgButtons::Ok, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok,
            MsgAnswer::Ok},
        {MsgIcon::Exclamation, MsgButtons::OkCancel, QMessageBox::Cancel, QMessageBox::Warning,
            QMessageBox::Ok | QMessageBox::Cancel, MsgAnswer::Cancel},
        {MsgIcon::Question, MsgButtons::YesNo, QMessageBox::No, QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No, MsgAnswer::No},
        {MsgIcon::Information, MsgButtons::YesNo, QMessageBox::Yes, QMessageBox::Information,
            QMessageBox::Yes | QMessageBox::No, MsgAnswer::Yes},
        {MsgIcon::None, MsgButtons::Ok, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok,
            MsgAnswer::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        MessageRequest request;
        request.owner = &owner;
        request.title = "Find and Replace";
        // The tags are deliberate: under Qt's automatic format this text would be taken as rich
        // text and the tags would vanish, so the box must be set to plain text.
        request.text = "<b>cannot</b> read /x/<i>.txt";
        request.icon = c.icon;
        request.buttons = c.buttons;
        SeenBox seen;
        EXPECT_EQ(ShowAndPress(request, c.press, seen), c.answer);
        EXPECT_EQ(seen.title, request.title);
        EXPECT_EQ(seen.text, request.text);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.icon, c.shownIcon);
        EXPECT_EQ(seen.buttons, c.shownButtons);
        EXPECT_EQ(seen.parent, &owner);
    }
}

} // namespace
} // namespace parvane
