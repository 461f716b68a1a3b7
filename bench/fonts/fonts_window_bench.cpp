// The font sample window on the fonts fontconfig is configured with (run.sh makes 3,000
// faces): the time from opening the window to the list shown and its faces marked, then
// (with --sample) from pressing Sample with every face checked to the top of the page shown
// and to all of it, a jump to its end, and the page laid out again for a wider window, with
// the longest time the window could not repaint.
//
//   parvane_bench_fonts_window [--sample] [--screenshot FILE]
//
// Runs offscreen, with settings and the temporary folder kept in a folder of its own; exits
// when done, so a whole-process timing of it is the time a user waits.

#include "StallMeter.h"
#include "WindowBench.h"
#include "fonts/FontListModel.h"
#include "fonts/frmFontDisplay.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>

#include <cstdio>

namespace {

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

template<class Signal> void WaitFor(parvane::frmFontDisplay* window, Signal signal)
{
    QEventLoop loop;
    QObject::connect(window, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace parvane;
    const bench::WindowBenchOptions options = bench::ReadWindowBenchOptions(argc, argv, "--sample");
    QTemporaryDir work;
    bench::KeepOutOfTheUsersProfile(work);
    QApplication app(argc, argv);

    // Qt reads the installed fonts once per program, at the first text it draws: in Parvane
    // the frame has done so before any tool opens.
    QElapsedTimer timer;
    timer.start();
    const qsizetype families = QFontDatabase::families().size();
    std::printf("Qt's font database: %lld families, %.1f ms\n", static_cast<long long>(families),
        Milliseconds(timer));

    bench::StallMeter stalls;
    timer.restart();
    stalls.Start();
    auto* window = new parvane::frmFontDisplay;
    window->show();
    if (window->IsLoading())
        WaitFor(window, &parvane::frmFontDisplay::FontsLoaded);
    const double listed = Milliseconds(timer);
    if (window->IsMarking())
        WaitFor(window, &parvane::frmFontDisplay::MarksUpdated);
    const double marked = Milliseconds(timer);
    const double listStall = stalls.Stop();
    auto* list = window->findChild<QTreeView*>(QStringLiteral("lvwFonts"));
    std::printf("list of %d faces shown %.1f ms, marked %.1f ms, longest stall %.1f ms\n",
        list->model()->rowCount(), listed, marked, listStall);

    if (options.flag) {
        auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("webSample"));
        timer.restart();
        stalls.Start();
        window->findChild<QPushButton*>(QStringLiteral("cmdSample"))->click();
        WaitFor(window, &parvane::frmFontDisplay::SampleFinished);
        const double topShown = Milliseconds(timer);
        if (window->IsSampling())
            WaitFor(window, &parvane::frmFontDisplay::PageShown);
        const double allShown = Milliseconds(timer);
        const double fillStall = stalls.Stop();
        // Whatever of the page is not laid out yet is, by a jump to its end.
        timer.restart();
        QScrollBar* bar = browser->verticalScrollBar();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        const double toEnd = Milliseconds(timer);
        std::printf("page of every face: top shown %.1f ms, all of it %.1f ms, longest stall "
                    "%.1f ms; then a jump to its end %.1f ms, %d paragraphs\n",
            topShown, allShown, fillStall, toEnd, browser->document()->blockCount());
        // A wider window lays the whole page out again, with the fonts it has opened.
        timer.restart();
        stalls.Start();
        window->resize(window->width() + 200, window->height());
        QApplication::processEvents();
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        std::printf("laid out again for a wider window %.1f ms, longest stall %.1f ms\n",
            Milliseconds(timer), stalls.Stop());
    }
    if (options.screenshot)
        window->grab().save(QString::fromLocal8Bit(options.screenshot));
    delete window;
    return 0;
}
