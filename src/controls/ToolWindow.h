#pragma once
// What every tool window is built on: its names and size, closing through the frame's
// sub-window, the least size kept on that sub-window, "ChildMaximized", the input checks' messages
// with the window's caption, the window's own access keys winning over the frame's menus while it
// is active (Alt+F is the window's "&Fix", not the frame's "&File"), and its default and cancel
// buttons (Enter and Esc).

#include "common/Messages.h"
#include "common/ToolRequest.h"

#include <QColor>
#include <QSize>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QAbstractButton;
class QKeySequence;
class QLabel;
class QPushButton;

namespace parvane {

struct ToolWindowDesign {
    QString objectName; // "frmCompare"
    QString caption; // "Directory Comparison"
    QString iconKey; // the image store's key of its picture: "DirCompare"
    QSize innerSize; // what it opens at, in pixels
    QSize leastOuterSize {600, 400}; // kept on the frame around it
    bool followChildMaximized = false; // open maximized when "General"/"ChildMaximized" is 1
    // Object names of the buttons Enter and Esc press, when the window has them. Enter presses
    // the focused button, else the button of the focused field (fieldEnter), else the default
    // button; a field that takes Enter itself (a text box of several lines) keeps it.
    QString defaultButton;
    QString cancelButton;
    std::vector<std::pair<QString, QString>> fieldEnter; // {field, button}: "txtFind", "cmdFind"
};

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToolWindow(const ToolWindowDesign& design, QWidget* parent = nullptr);

    // The button Esc presses (the design's cancel button), or none.
    QPushButton* CancelButton() const { return Button(design_.cancelButton); }

    // The frame's sub-window around this window, or the window itself when it stands alone.
    QWidget* Frame();
    // Closes the window (its sub-window in the frame), as its Close button does.
    void CloseWindow();

    // A key anywhere in the window presses the button while it is enabled ("Undo last run" on
    // Ctrl+Z). A focused control that takes the key itself keeps it: in a text field Ctrl+Z is
    // the field's own undo. The window's cancel button is bound to Esc this way.
    void PressOnKey(const QKeySequence& key, QAbstractButton* button);

    // A message box with the window's caption as title, and the normal pointer while it is up.
    MsgAnswer Tell(const QString& text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok);
    // A check's refusal: its message (if any), then the focus to the control it names.
    void ShowRefusal(const CheckMessage& refusal);
    // Asks a check's question; true for Yes or OK.
    bool Ask(const CheckMessage& question);
    AskQuestion Asker();

protected:
    // Asked when the window is about to close; false keeps it open.
    virtual bool MayClose() { return true; }
    // The window closes: stop its work, save what it remembers. Called once.
    virtual void Unload() { }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class KeyCatcher;
    void PressOnKey(const QKeySequence& key, std::function<QAbstractButton*()> button);
    QWidget* AccessKeyTarget(const QKeyEvent* event) const;
    QPushButton* EnterTarget() const;
    QPushButton* Button(const QString& objectName) const;

    ToolWindowDesign design_;
    KeyCatcher* keyCatcher_;
    bool shownOnce_ = false;
    bool unloaded_ = false;
};

// The tool windows' buttons: bold, never the default button, on a background colour if given.
QPushButton* MakeToolButton(
    const QString& caption, const QString& objectName, QWidget* parent, QColor background = {});
void StyleToolButton(QPushButton* button, QColor background = {});

// A caption as a screen reader says it: "&Text to sample" is "Text to sample", "A && B" "A & B".
QString WithoutAccessKey(const QString& caption);

// A bold heading naming a field: the field's accessible name (without its access key) and its
// buddy.
QLabel* MakeHeading(
    const QString& text, const QString& objectName, QWidget* field, QWidget* parent);

// A label that shows data (a path, a status, a count): screen readers read the text it shows,
// and what it is comes as its description.
void ShowsData(QLabel* label, const QString& whatItShows);

} // namespace parvane
