// The drive list's engine on a fabricated machine of 200 mounts: 120 read-only loop images
// (snaps), 50 bind mounts of one file system, 20 RAM disks, a few disks, and one dead network
// mount whose sizes never come. Prints milliseconds per list: with the dead mount (the wait
// is bounded by the time limit), again (its hanging read is not asked a second time), and
// without it.

#include "FabricatedMachine.h"
#include "drives/DriveList.h"

#include <chrono>
#include <iostream>

namespace {

using namespace parvane;

double ListMilliseconds(
    const test::FakeMachine& machine, std::chrono::milliseconds limit, size_t& drives)
{
    DriveListRequest request;
    request.sources = machine.Sources();
    request.timeLimit = limit;
    const auto start = std::chrono::steady_clock::now();
    drives = request.Run().drives.size();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main()
{
    const std::chrono::milliseconds limit = DriveListRequest::FromSettings().timeLimit;
    test::FakeMachine dead;
    parvane::bench::FabricateMachine(dead, true);
    test::FakeMachine healthy;
    parvane::bench::FabricateMachine(healthy, false);
    size_t drives = 0;
    std::cout << "200 mounts, time limit " << limit.count() << " ms\n";
    std::cout << "with a dead network mount: " << ListMilliseconds(dead, limit, drives) << " ms, "
              << drives << " drives\n";
    std::cout << "again, the dead mount's read still out: " << ListMilliseconds(dead, limit, drives)
              << " ms\n";
    double best = 1e9;
    for (int i = 0; i < 20; ++i)
        best = std::min(best, ListMilliseconds(healthy, limit, drives));
    std::cout << "without it (best of 20): " << best << " ms, " << drives << " drives\n";
    dead.space->Release();
    return 0;
}
