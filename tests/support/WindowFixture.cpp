/*
 * Sets up the fakes of a window test at once, but the fault layer, workspace and frame only on
 * first request; later requests return the same object. Windows opened alone are tracked by
 * guarded pointers, while those in the workspace belong to their sub-windows. Teardown destroys
 * windows first, then waits for the workers and only then removes the fakes, so work still running
 * finds them installed.
 */
#include "WindowFixture.h"

#include "TestEnvironment.h"
#include "controls/BackgroundRun.h"
#include "controls/ToolRegistry.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QThreadPool>

namespace parvane::test {

WindowFixture::WindowFixture()
{
    ClearSettings();
    dir_ = std::make_unique<TestDir>();
    messages_ = std::make_unique<ScopedScriptedMessages>();
    chooser_ = std::make_unique<ScopedScriptedChooser>();
}

WindowFixture::~WindowFixture()
{
    // The pointer is null if the window is already destroyed, and deleting null does nothing.
    for (const QPointer<QWidget>& window : alone_)
        delete window.data();
    area_.reset();
    frame_.reset();
    // Nothing of a run outlives the test: its work has ended before the services go back.
    ToolWorkers().waitForDone();
    // Delivers what the finished workers queued for this thread while the fakes are still in
    // place.
    QCoreApplication::processEvents();
    faults_.reset();
    chooser_.reset();
    messages_.reset();
    dir_.reset();
}

FaultyFileSystem& WindowFixture::Faults()
{
    if (!faults_)
        faults_.emplace();
    return **faults_;
}

void WindowFixture::ShowAlone(QWidget* window)
{
    alone_.append(window);
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("window not exposed");
}

QMdiArea& WindowFixture::Area()
{
    if (!area_) {
        area_ = std::make_unique<QMdiArea>();
        area_->resize(1000, 700);
        area_->show();
        if (!QTest::qWaitForWindowExposed(area_.get()))
            qFatal("workspace not exposed");
    }
    return *area_;
}

void WindowFixture::ShowInArea(QWidget* window)
{
    QMdiSubWindow* sub = Area().addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
}

frmMain& WindowFixture::Frame(const std::function<void()>& registerTools)
{
    if (!frame_) {
        // Only the call that creates the frame looks at registerTools; later calls ignore it.
        if (registerTools) {
            ClearToolRegistry();
            registerTools();
        }
        frame_ = std::make_unique<frmMain>();
        frame_->Start();
        ActivateFrame();
    }
    return *frame_;
}

void WindowFixture::ActivateFrame()
{
    QApplication::setActiveWindow(frame_.get());
    if (!QTest::qWaitForWindowActive(frame_.get()))
        qFatal("frame not active");
}

QWidget* WindowFixture::OpenToolInFrame(
    const QString& key, const std::function<void()>& registerTools)
{
    frmMain& frame = Frame(registerTools);
    frame.tlbMain_ButtonClick(key);
    // The opened window is taken to be the sub-window active after the click, so the key must name
    // a tool that opens one.
    QMdiSubWindow* active = frame.mdiArea()->activeSubWindow();
    if (!active || !active->widget())
        qFatal("no window for %s", qPrintable(key));
    if (!QTest::qWaitForWindowExposed(active))
        qFatal("window not exposed");
    return active->widget();
}

} // namespace parvane::test
