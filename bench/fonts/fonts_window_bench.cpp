// The font sample window on the fonts fontconfig is configured with (run.sh makes 3,000
// faces): the time from opening the window to the list shown and its faces marked, then
// (with --sample) from pressing Sample with every face checked to the faces in view drawn,
// paging through the whole page, a jump from its top to its end, the page laid out again for
// a wider window and following a change of the size, each with the longest time the window
// could not repaint.
//
//   parvane_bench_fonts_window [--sample] [--screenshot FILE]
//
// Runs offscreen, with settings and the temporary folder kept in a folder of its own; exits
// when done, so a whole-process timing of it is the time a user waits.

#include "StallMeter.h"
#include "WindowBench.h"
#include "fonts/FontListModel.h"
#include "fonts/SampleView.h"
#include "fonts/frmFontDisplay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

namespace {

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

template<class Sender, class Signal> void WaitFor(Sender* sender, Signal signal)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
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
        auto* view = window->findChild<SampleView*>(QStringLiteral("webSample"));
        // Until the next paint that leaves no row in view without its sample.
        const auto drawn = [view] { WaitFor(view, &SampleView::Drawn); };
        timer.restart();
        stalls.Start();
        window->findChild<QPushButton*>(QStringLiteral("cmdSample"))->click();
        WaitFor(window, &parvane::frmFontDisplay::SampleFinished);
        const double written = Milliseconds(timer);
        drawn();
        const double inView = Milliseconds(timer);
        std::printf("page of every face: written %.1f ms, the faces in view drawn %.1f ms, "
                    "longest stall %.1f ms\n",
            written, inView, stalls.Stop());

        // A jump to the end, where no face is open yet, then back to the top.
        QScrollBar* bar = view->verticalScrollBar();
        timer.restart();
        stalls.Start();
        bar->setValue(bar->maximum());
        drawn();
        std::printf("a jump to the end: %.1f ms, longest stall %.1f ms\n", Milliseconds(timer),
            stalls.Stop());
        bar->setValue(0);
        drawn();

        // A page down at a time to the end, each screenful drawn whole before the next.
        timer.restart();
        stalls.Start();
        int pages = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            drawn();
            ++pages;
        }
        std::printf("paged to the end: %d pages in %.1f ms, longest stall %.1f ms\n", pages,
            Milliseconds(timer), stalls.Stop());

        // A wider window lays the rows out again.
        timer.restart();
        stalls.Start();
        window->resize(window->width() + 200, window->height());
        drawn();
        std::printf("laid out again for a wider window %.1f ms, longest stall %.1f ms\n",
            Milliseconds(timer), stalls.Stop());

        // The page follows a change of the size: every face again at the new size.
        timer.restart();
        stalls.Start();
        window->findChild<QLineEdit*>(QStringLiteral("txtFontSize"))->setText(QStringLiteral("20"));
        WaitFor(window, &parvane::frmFontDisplay::PageShown);
        drawn();
        std::printf("the page at another size, from the change (%d ms pause included): "
                    "%.1f ms, longest stall %.1f ms\n",
            parvane::frmFontDisplay::kPreviewPauseMilliseconds, Milliseconds(timer), stalls.Stop());
    }
    if (options.screenshot)
        window->grab().save(QString::fromLocal8Bit(options.screenshot));
    delete window;
    return 0;
}
