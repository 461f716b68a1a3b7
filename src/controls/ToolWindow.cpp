#include "controls/ToolWindow.h"

#include "common/Settings.h"
#include "common/Utf8.h"
#include "controls/frmImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace parvane {

namespace {

// Presses a control as its access key does: the focus to it, and a button is clicked. Queued, so
// the key press has been delivered first and a message it opens does not run inside it.
void PressLater(QWidget* control)
{
    QMetaObject::invokeMethod(
        control,
        [control] {
            if (!control->isEnabled())
                return;
            control->setFocus(Qt::ShortcutFocusReason);
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                button->click();
        },
        Qt::QueuedConnection);
}

} // namespace

// Takes the key press of an access key claimed in its shortcut override. Qt delivers that press to
// the focused control, which would type the letter (a line edit takes Alt+F as "f"); the catcher
// sits on that control for the one press and presses the access key's control instead. An object
// of its own, since a window's filter installed again on a control would displace the one the
// window put there for its own reasons.
class ToolWindow::KeyCatcher : public QObject {
public:
    explicit KeyCatcher(QObject* parent)
        : QObject(parent)
    { }

    void Expect(QWidget* receiver, int key, QWidget* control)
    {
        Drop();
        receiver_ = receiver;
        key_ = key;
        control_ = control;
        receiver->installEventFilter(this);
    }

    // The press of the key in flight, when it reached the window itself: true when taken.
    bool Take(const QKeyEvent* event)
    {
        if (!control_ || event->key() != key_)
            return false;
        QWidget* control = control_;
        Drop();
        PressLater(control);
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != receiver_ || event->type() != QEvent::KeyPress)
            return false;
        const bool taken = Take(static_cast<QKeyEvent*>(event));
        Drop(); // any other key: the claim is over
        return taken;
    }

private:
    void Drop()
    {
        if (receiver_)
            receiver_->removeEventFilter(this);
        receiver_ = nullptr;
        control_ = nullptr;
        key_ = 0;
    }

    QPointer<QWidget> receiver_;
    QPointer<QWidget> control_;
    int key_ = 0;
};

namespace {

// A child opens inside the workspace: scaled down to it, never below its least size (the
// workspace scrolls then), and moved in from the right or the bottom.
void FitInto(QWidget* frame, const QRect& room, const QSize& least)
{
    const QSize size = frame->size().boundedTo(room.size()).expandedTo(least);
    frame->resize(size);
    const int x = std::max(room.left(), std::min(frame->x(), room.right() + 1 - size.width()));
    const int y = std::max(room.top(), std::min(frame->y(), room.bottom() + 1 - size.height()));
    frame->move(x, y);
}

bool IsEnter(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && modifiers == Qt::NoModifier;
}

// Enter in a field that has a button of its own (the phrase field's Find Only) presses that
// button, and nothing else sees the key.
class FieldEnter : public QObject {
public:
    FieldEnter(QWidget* field, QPushButton* button)
        : QObject(field)
        , button_(button)
    {
        field->installEventFilter(this);
        for (QWidget* part : field->findChildren<QWidget*>())
            part->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !IsEnter(static_cast<QKeyEvent*>(event)))
            return false;
        if (button_ && button_->isEnabled())
            button_->click();
        return true;
    }

private:
    QPointer<QPushButton> button_;
};

} // namespace

ToolWindow::ToolWindow(const ToolWindowDesign& design, QWidget* parent)
    : QWidget(parent)
    , design_(design)
    , keyCatcher_(new KeyCatcher(this))
{
    setObjectName(design.objectName);
    setWindowTitle(design.caption);
    if (!design.iconKey.isEmpty())
        setWindowIcon(frmImages::instance().GetIcon(design.iconKey));
    resize(design.innerSize);
    if (!design.cancelButton.isEmpty())
        PressOnKey(QKeySequence(Qt::Key_Escape), [this] { return Button(design_.cancelButton); });
}

void ToolWindow::PressOnKey(const QKeySequence& key, QAbstractButton* button)
{
    PressOnKey(key, [button = QPointer<QAbstractButton>(button)] { return button.data(); });
}

void ToolWindow::PressOnKey(const QKeySequence& key, std::function<QAbstractButton*()> button)
{
    // While the focus is anywhere in the window, and only then: the other windows of the frame
    // keep theirs. Qt asks the focused control first (its shortcut override), so a text field
    // keeps the keys it uses itself.
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [button = std::move(button)] {
        if (QAbstractButton* target = button(); target && target->isEnabled())
            target->click();
    });
}

QPushButton* ToolWindow::Button(const QString& objectName) const
{
    return objectName.isEmpty() ? nullptr : findChild<QPushButton*>(objectName);
}

QPushButton* ToolWindow::EnterTarget() const
{
    if (design_.defaultButton.isEmpty())
        return nullptr;
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
        return button;
    return Button(design_.defaultButton);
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
    // A message waits for the user: the normal pointer over it, though a run still goes on.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const MsgAnswer answer = ShowMessage(this, windowTitle(), text, icon, buttons);
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    return answer;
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
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (QPushButton* button = Button(design_.defaultButton))
        button->setDefault(true); // drawn as the one Enter presses
    for (const auto& [fieldName, buttonName] : design_.fieldEnter) {
        QWidget* field = findChild<QWidget*>(fieldName);
        QPushButton* button = Button(buttonName);
        if (field && button)
            new FieldEnter(field, button);
    }
    // The least size belongs to the frame around the window: tiling and the user resize the
    // frame, and a least size inside it would only be cut off. It is never less than the
    // controls need, whatever the scale factor makes of them.
    QWidget* frame = Frame();
    const QSize border = frame == this ? QSize() : frame->size() - frame->contentsRect().size();
    const QSize least = design_.leastOuterSize.expandedTo(minimumSizeHint() + border);
    frame->setMinimumSize(least);
    frame->resize(design_.innerSize + border);
    if (auto* subWindow = qobject_cast<QMdiSubWindow*>(frame); subWindow && subWindow->mdiArea())
        FitInto(subWindow, subWindow->mdiArea()->viewport()->rect(), least);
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
    // Claiming the key here keeps it from the frame's menu shortcuts; Qt then delivers the key
    // press to the focused control, where the catcher takes it.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (QWidget* target = AccessKeyTarget(key)) {
            event->accept();
            QWidget* receiver = QApplication::focusWidget();
            keyCatcher_->Expect(
                receiver && isAncestorOf(receiver) ? receiver : this, key->key(), target);
            return true;
        }
    }
    return QWidget::event(event);
}

void ToolWindow::keyPressEvent(QKeyEvent* event)
{
    if (keyCatcher_->Take(event)) {
        event->accept();
        return;
    }
    if (QWidget* target = AccessKeyTarget(event)) {
        // A press that came without its shortcut override.
        PressLater(target);
        event->accept();
        return;
    }
    if (IsEnter(event)) {
        // Only a press the focused control left alone comes here.
        if (QPushButton* target = EnterTarget()) {
            if (target->isEnabled())
                target->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

QPushButton* MakeToolButton(
    const QString& caption, const QString& objectName, QWidget* parent, QColor background)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    StyleToolButton(button, background);
    return button;
}

void StyleToolButton(QPushButton* button, QColor background)
{
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setAutoDefault(false);
    button->setDefault(false);
    if (background.isValid()) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, background);
        button->setPalette(palette);
        button->setAutoFillBackground(true);
    }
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
