#pragma once
// What every window test sets up, in one object: settings from first use, a temporary tree, the
// scripted messages and folder chooser, the fault layer when a test asks for it, and the window
// under test, alone or in the frame. Everything is put back when it goes: the windows are closed,
// the tools' workers have ended and the services are the ones before.
//
//     test::WindowFixture f;
//     f.Dir().MakeFile("src/a.txt", "a");
//     auto* window = f.Open<frmCompare>();                 // alone, shown, exposed
//     auto* inArea = f.OpenInArea<frmCompare>();             // in a workspace, as in the frame
//     auto* inFrame = f.OpenInFrame<frmCompare>("DirCompare", RegisterCompareTools);
//     f.Faults().Fail(test::FsOp::CopyFile, f.Dir()("tgt/a.txt"), ENOSPC);
//     QCOMPARE(f.Messages().Conversation(), (QStringList {"information/ok: ..."}));

#include "FaultyFileSystem.h"
#include "ScriptedChooser.h"
#include "ScriptedMessages.h"
#include "TestDir.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QMdiArea;

namespace parvane {
class frmMain;
}

namespace parvane::test {

class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    TestDir& Dir() { return *dir_; }
    ScriptedMessages& Messages() { return **messages_; }
    ScriptedChooser& Chooser() { return **chooser_; }
    // The fault layer, installed as gFSO() from the first call on.
    FaultyFileSystem& Faults();

    // A window of its own (no frame), shown, active and exposed; closed and deleted with the
    // fixture unless the test closed it before.
    template<class Window, class... Args> Window* Open(Args&&... args)
    {
        auto* window = new Window(std::forward<Args>(args)...);
        ShowAlone(window);
        return window;
    }

    // A window in a bare workspace (1000 by 700, shown) that deletes it when it closes, as the
    // frame does; its sub-window is the window's parent.
    template<class Window, class... Args> Window* OpenInArea(Args&&... args)
    {
        auto* window = new Window(std::forward<Args>(args)...);
        ShowInArea(window);
        return window;
    }
    QMdiArea& Area();

    // The frame with the tools that register() registers (none: those registered already),
    // started, shown and active.
    frmMain& Frame(const std::function<void()>& registerTools = {});
    // The tool of that key opened in the frame as its button opens it, and active.
    template<class Window>
    Window* OpenInFrame(const QString& key, const std::function<void()>& registerTools = {})
    {
        return qobject_cast<Window*>(OpenToolInFrame(key, registerTools));
    }
    QWidget* OpenToolInFrame(const QString& key, const std::function<void()>& registerTools = {});

    // Makes the frame the active window again (a closed menu or message hands it back late).
    void ActivateFrame();

private:
    void ShowAlone(QWidget* window);
    void ShowInArea(QWidget* window);

    std::unique_ptr<TestDir> dir_;
    std::unique_ptr<ScopedScriptedMessages> messages_;
    std::unique_ptr<ScopedScriptedChooser> chooser_;
    std::optional<ScopedFaultyFileSystem> faults_;
    std::unique_ptr<QMdiArea> area_;
    std::unique_ptr<frmMain> frame_;
    QList<QPointer<QWidget>> alone_;
};

} // namespace parvane::test
