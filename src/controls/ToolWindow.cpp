/*
 * Gives tool windows their shared behaviour: first-time sizing, message boxes, a close that can be
 * vetoed, and Alt access keys. The window may sit inside an MDI frame or stand alone, and Frame()
 * hides that difference from sizing and closing. An access key is claimed in event(), acted on
 * through a queued call, and swallowed in keyPressEvent(), with AccessKeyTarget() deciding in both
 * places. The free functions at the end build buttons and labels whose captions carry those keys.
 */
#include "controls/ToolWindow.h"

#include "common/Settings.h"
#include "common/Utf8.h"
#include "controls/frmImages.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace parvane {

ToolWindow::ToolWindow(const ToolWindowDesign& design, QWidget* parent)
    : QWidget(parent)
    , design_(design)
{
    setObjectName(design.objectName);
    setWindowTitle(design.caption);
    if (!design.iconKey.isEmpty())
        setWindowIcon(frmImages::instance().GetIcon(design.iconKey));
    resize(design.innerSize);
}

QWidget* ToolWindow::Frame()
{
    if (auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return subWindow;
    return this;
}

void ToolWindow::CloseWindow()
{
    // Closing the MDI frame closes this widget in turn, so closeEvent() still runs and can keep
    // both open.
    Frame()->close();
}

MsgAnswer ToolWindow::Tell(const QString& text, MsgIcon icon, MsgButtons buttons)
{
    return ShowMessage(this, windowTitle(), text, icon, buttons);
}

void ToolWindow::ShowRefusal(const CheckMessage& refusal)
{
    if (!refusal.text.empty())
        Tell(FromUtf8(refusal.text), refusal.icon, refusal.buttons);
    // Text and focus are independent: a refusal may carry either alone. The focus moves only after
    // Tell() has returned.
    if (refusal.focus.empty())
        return;
    if (auto* field = findChild<QWidget*>(FromUtf8(refusal.focus)))
        field->setFocus(Qt::OtherFocusReason);
}

bool ToolWindow::Ask(const CheckMessage& question)
{
    const MsgAnswer answer = Tell(FromUtf8(question.text), question.icon, question.buttons);
    // Every answer other than Yes or Ok counts as a no.
    return answer == MsgAnswer::Yes || answer == MsgAnswer::Ok;
}

AskQuestion ToolWindow::Asker()
{
    // The returned function holds a plain pointer to this window, so it must not be called after
    // the window is gone.
    return [this](const CheckMessage& question) { return Ask(question); };
}

void ToolWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets the size; hiding and showing again keeps what the user made of it.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The least size belongs to the frame around the window: tiling and the user resize the
    // frame, and a least size inside it would only be cut off.
    QWidget* frame = Frame();
    const QSize border = frame == this ? QSize() : frame->size() - frame->contentsRect().size();
    frame->setMinimumSize(design_.leastOuterSize);
    frame->resize(design_.innerSize + border);
    if (design_.followChildMaximized
        && SettingEqualsOne(
            ReadSetting(QStringLiteral("General"), QStringLiteral("ChildMaximized"), 0)))
        frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

void ToolWindow::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    // The flag is set before Unload() runs, so a second close, even one triggered from inside
    // Unload(), does not unload twice. MayClose() is asked on every close.
    if (!unloaded_) {
        unloaded_ = true;
        Unload();
    }
    event->accept();
}

QWidget* ToolWindow::AccessKeyTarget(const QKeyEvent* event) const
{
    // The keypad flag is dropped so that Alt+5 on the keypad equals Alt+5 on the main row. Other
    // extra modifiers still disqualify the key: Alt+Shift+A finds no target.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers != Qt::AltModifier || key < Qt::Key_0 || key > Qt::Key_Z)
        return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
    const auto usable = [this](const QWidget* widget) {
        return widget->isEnabled() && widget->isVisibleTo(this);
    };
    // Buttons are searched before labels, so a button wins when both use the same letter.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (usable(button) && QKeySequence::mnemonic(button->text()) == pressed)
            return button;
    for (QLabel* label : findChildren<QLabel*>())
        if (QWidget* buddy = label->buddy(); buddy && usable(buddy) && usable(label)
            && QKeySequence::mnemonic(label->text()) == pressed)
            return buddy;
    return nullptr;
}

bool ToolWindow::event(QEvent* event)
{
    // Claiming the key here keeps it from the frame's menu shortcuts. The control acts once the
    // key press has been delivered, whichever widget has the focus and whatever it does with it.
    if (event->type() == QEvent::ShortcutOverride) {
        if (QWidget* target = AccessKeyTarget(static_cast<QKeyEvent*>(event))) {
            event->accept();
            const QPointer<QWidget> control(target);
            // By the time the queued call runs, the control may have been deleted or disabled,
            // hence the guarded pointer and the second check. Focus moves before the click, so the
            // field being left gets its focus-out first.
            QMetaObject::invokeMethod(
                this,
                [control] {
                    if (!control || !control->isEnabled())
                        return;
                    control->setFocus(Qt::ShortcutFocusReason);
                    if (auto* button = qobject_cast<QAbstractButton*>(control.data()))
                        button->click();
                },
                Qt::QueuedConnection);
            return true;
        }
    }
    return QWidget::event(event);
}

void ToolWindow::keyPressEvent(QKeyEvent* event)
{
    // Accepting stops the press from travelling on to the parent; acting here too would click a
    // button twice.
    if (AccessKeyTarget(event))
        event->accept(); // acted on through its shortcut override
    else
        QWidget::keyPressEvent(event);
}

QPushButton* MakeToolButton(
    const QString& caption, const QString& objectName, QWidget* parent, QColor background)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    // Inside a dialog a push button is auto-default, and Enter could then press it
    // unintentionally.
    button->setAutoDefault(false);
    button->setDefault(false);
    if (background.isValid()) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, background);
        button->setPalette(palette);
        button->setAutoFillBackground(true);
    }
    return button;
}

QString WithoutAccessKey(const QString& caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // For "Save && E&xit" the first "&" is skipped and the second kept, then the one before
        // "x" is dropped, giving "Save & Exit". A lone "&" at the very end stays.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i; // "&&" stands for one "&"; "&x" marks x as the access key
        text += caption[i];
    }
    return text;
}

QLabel* MakeHeading(const QString& text, const QString& objectName, QWidget* field, QWidget* parent)
{
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(objectName);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setBuddy(field);
    field->setAccessibleName(WithoutAccessKey(text));
    return heading;
}

void ShowsData(QLabel* label, const QString& whatItShows)
{
    // An accessible name would be read instead of the text; leave it empty so the text is read.
    label->setAccessibleName(QString());
    label->setAccessibleDescription(whatItShows);
    // Plain text keeps data containing markup characters, such as "<b>", from being rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
}

} // namespace parvane
