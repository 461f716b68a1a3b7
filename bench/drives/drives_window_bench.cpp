// The drive information window: the time from opening it to the window shown and to its list
// shown, with the longest time the window could not repaint meanwhile.
//
//   parvane_bench_drives_window [--fabricated] [--screenshot FILE]
//
// The machine's own drives (run.sh mounts 200), or with --fabricated a fabricated machine of
// 200 mounts with a dead network mount, read with the usual time limit.
//
// Runs offscreen, with settings and the temporary folder kept in a folder of its own; exits
// when the list is shown, so a whole-process timing of it is the time a user waits.

#include "FabricatedMachine.h"
#include "StallMeter.h"
#include "WindowBench.h"
#include "drives/DriveListModel.h"
#include "drives/frmDrives.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    using namespace parvane;
    const bench::WindowBenchOptions options
        = bench::ReadWindowBenchOptions(argc, argv, "--fabricated");
    QTemporaryDir work;
    bench::KeepOutOfTheUsersProfile(work);
    QApplication app(argc, argv);

    parvane::DriveListRequest request = parvane::DriveListRequest::FromSettings();
    std::unique_ptr<parvane::test::FakeMachine> machine;
    if (options.flag) {
        machine = std::make_unique<parvane::test::FakeMachine>();
        bench::FabricateMachine(*machine, true);
        request.sources = machine->Sources();
    }

    bench::StallMeter stalls;
    QElapsedTimer timer;
    timer.start();
    stalls.Start();
    auto* window = new parvane::frmDrives(nullptr, request);
    window->show();
    QApplication::processEvents();
    const double shown = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (window->IsReading()) {
        QEventLoop loop;
        QObject::connect(window, &parvane::frmDrives::DrivesListed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double listed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("window shown %.1f ms, %d drives listed %.1f ms (time limit %lld ms), longest "
                "stall %.1f ms\n",
        shown, window->Model()->rowCount(), listed,
        static_cast<long long>(request.timeLimit.count()), stalls.Stop());
    if (options.screenshot)
        window->grab().save(QString::fromLocal8Bit(options.screenshot));
    delete window;
    if (machine)
        machine->space->Release(); // the dead mount's read may end now
    return 0;
}
