// Times the comparison window against the engine alone over the same two trees, and scrolls
// the filled grid through page by page with a paint each.
//
//   parvane_bench_compare_window SOURCE TARGET [--engine] [--no-scroll] [--screenshot FILE]
//
// Prints one line of figures: the walk's seconds, the rows, the scroll seconds and pages, and
// the peak resident set. Runs offscreen, with settings kept in a temporary folder.

#include "compare/CompareEngine.h"
#include "compare/CompareGridModel.h"
#include "compare/frmCompare.h"
#include "controls/uctSelectDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

// Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so it covers everything
// since the process started.
double PeakRssMiB()
{
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int RunEngine(const std::string& source, const std::string& target)
{
    // Progress hooks as cheap as the window's: a clock check per entry.
    QElapsedTimer sinceReport;
    sinceReport.start();
    std::string latest;
    parvane::RunHooks hooks;
    hooks.progress = [&](std::string_view text) {
        // A text is kept only when 10 ms have passed since the last one kept; the others cost just
        // the clock check.
        if (sinceReport.elapsed() >= 10) {
            sinceReport.restart();
            latest.assign(text);
        }
    };
    QElapsedTimer timer;
    timer.start();
    const parvane::CompareResult result
        = parvane::CompareFolders(source, target, parvane::CompareOptions {}, hooks);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf(
        "engine walk %.3f s  rows %zu  peak %.1f MiB\n", seconds, result.rows.size(), PeakRssMiB());
    return 0;
}

// Drives the real window through its own controls, so the time includes the signals, model updates
// and painting that RunEngine does without.
int RunWindow(int argc, char** argv, const std::string& source, const std::string& target,
    bool scroll, const char* screenshot)
{
    // Declared before app and window, so the folder is removed only after both are gone.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The platform must be set before the QApplication is constructed, which reads it. A value
    // already in the environment wins, so the run can also be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    parvane::frmCompare window;
    // The names must match the object names the window gives its controls: findChild returns null
    // otherwise.
    window.findChild<parvane::uctSelectDir*>(QStringLiteral("uctSelSource"))
        ->SetFolder(QString::fromStdString(source));
    window.findChild<parvane::uctSelectDir*>(QStringLiteral("uctSelTarget"))
        ->SetFolder(QString::fromStdString(target));
    window.resize(1200, 800);
    window.show();
    // Handles the pending show and paint events now, so that they don't count in the walk's time.
    QApplication::processEvents();

    QEventLoop loop;
    QObject::connect(&window, &parvane::frmCompare::ComparisonFinished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    window.findChild<QPushButton*>(QStringLiteral("cmdCompare"))->click();
    loop.exec();
    const double walk = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const int rows = window.GridModel()->rowCount();

    auto* grid = window.findChild<QTableView*>(QStringLiteral("grdCompare"));
    double scrollSeconds = 0;
    int pages = 0;
    if (scroll && rows > 0) {
        // Whole rows that fit: a viewport of 700 pixels with rows of 30 gives 23. At least 1, or a
        // viewport lower than one row would leave the loop below standing still.
        const int perPage = qMax(1, grid->viewport()->height() / grid->rowHeight(0));
        timer.restart();
        // With 100 rows and 23 per page, it stops at rows 0, 23, 46, 69 and 92: 5 pages.
        for (int row = 0; row < rows; row += perPage, ++pages) {
            grid->scrollTo(window.GridModel()->index(row, 1), QAbstractItemView::PositionAtTop);
            // repaint() paints at once, where update() would let Qt merge several pages into one
            // paint.
            grid->viewport()->repaint();
        }
        scrollSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    if (screenshot) {
        grid->scrollToTop();
        window.grab().save(QString::fromLocal8Bit(screenshot));
    }
    // With no pages, after --no-scroll or an empty grid, the time per page is given as 0 instead
    // of dividing by zero.
    std::printf("window walk %.3f s  rows %d  scroll %.3f s over %d pages (%.3f ms a page)  "
                "peak %.1f MiB\n",
        walk, rows, scrollSeconds, pages, pages ? scrollSeconds * 1000 / pages : 0.0, PeakRssMiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
            "usage: %s SOURCE TARGET [--engine] [--no-scroll] "
            "[--screenshot FILE]\n",
            argv[0]);
        return 2;
    }
    bool engine = false;
    bool scroll = true;
    const char* screenshot = nullptr;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--engine") == 0)
            engine = true;
        else if (std::strcmp(argv[i], "--no-scroll") == 0)
            scroll = false;
        else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
    }
    // Returns before any QApplication exists, so the engine's peak holds no window memory.
    if (engine)
        return RunEngine(argv[1], argv[2]);
    return RunWindow(argc, argv, argv[1], argv[2], scroll, screenshot);
}
