// The History window over a history of many runs (10,000 by default, each with three changed
// files, made in a history of the benchmark's own): the time from opening the window to the
// runs listed and painted, then to the files of the selected run shown, and a Refresh; for each,
// the longest time the window could not repaint.
//
//   parvane_bench_history_window [--entries N] [--screenshot FILE]
//
// Runs offscreen, with settings, the history and the temporary folder kept in a folder of its
// own.

#include "StallMeter.h"
#include "WindowBench.h"
#include "history/History.h"
#include "history/HistoryModels.h"
#include "history/frmHistory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace parvane;

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

template<class Signal> void WaitFor(frmHistory* window, Signal signal)
{
    QEventLoop loop;
    QObject::connect(window, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

template<class Step> void Timed(bench::StallMeter& stalls, const char* what, Step step)
{
    QElapsedTimer timer;
    timer.start();
    stalls.Start();
    step();
    QApplication::processEvents();
    const double took = Milliseconds(timer);
    std::printf("%-44s %9.1f ms, longest stall %7.1f ms\n", what, took, stalls.Stop());
}

// Runs as the tools leave them: an entry each, its steps recorded and done, then ended.
bool MakeEntries(History& history, const std::string& tree, int count)
{
    using namespace std::chrono;
    const int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const char* tools[] = {"replace", "compare", "rename"};
    try {
        for (int i = 0; i < count; ++i) {
            EntryRecord entry;
            entry.startedMs = now - int64_t {count - i} * 1000;
            entry.tool = tools[i % 3];
            entry.folder = tree + "/run" + std::to_string(i);
            entry.roots = entry.folder;
            entry.state = "running";
            const int64_t id = history.Store().BeginEntry(entry, [](int64_t) {});
            std::vector<StepRecord> steps(3);
            for (int s = 0; s < 3; ++s) {
                steps[s].entry = id;
                steps[s].seq = s + 1;
                steps[s].state = StepState::Done;
                steps[s].path = entry.folder + "/file" + std::to_string(s) + ".txt";
            }
            history.Store().UpdateSteps(steps);
            history.Store().FinishEntry(id, "done", entry.startedMs + 500, 0);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot make the history: %s\n", error.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::WindowBenchOptions options = bench::ReadWindowBenchOptions(argc, argv, "");
    int entries = 10000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--entries") == 0)
            entries = std::atoi(argv[i + 1]);
    QTemporaryDir work;
    bench::KeepOutOfTheUsersProfile(work);
    qputenv("XDG_DATA_HOME", (work.path() + QStringLiteral("/data")).toUtf8());
    QApplication app(argc, argv);

    QElapsedTimer made;
    made.start();
    if (!MakeEntries(History::Mine(), work.path().toStdString() + "/tree", entries))
        return 1;
    std::printf("%d runs recorded in %.1f ms\n", entries, Milliseconds(made));

    bench::StallMeter stalls;
    frmHistory* window = nullptr;
    Timed(stalls, "opened to the runs listed and painted", [&] {
        window = new frmHistory;
        window->resize(1000, 700);
        window->show();
        if (window->Entries()->rowCount() == 0)
            WaitFor(window, &frmHistory::EntriesListed);
        window->repaint();
    });
    std::printf("  %d runs listed\n", window->Entries()->rowCount());
    Timed(stalls, "the files of the newest run shown", [&] {
        if (window->IsBusy())
            WaitFor(window, &frmHistory::FilesListed);
    });
    Timed(stalls, "Refresh to the runs listed again", [&] {
        window->findChild<QPushButton*>(QStringLiteral("cmdRefresh"))->click();
        WaitFor(window, &frmHistory::EntriesListed);
        window->repaint();
    });
    if (options.screenshot)
        window->grab().save(QString::fromLocal8Bit(options.screenshot));
    delete window;
    return 0;
}
