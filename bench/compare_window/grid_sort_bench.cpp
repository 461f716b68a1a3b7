// Sorts and filters the comparison grid over generated rows (a million by default), shown in a
// table view with a current row, as the window does: by result, reversed, by name reversed, the
// comparison's order, then only the differences and all rows again. --proxy does the same sorts
// with Qt's QSortFilterProxyModel over the same model, by the cells' texts, for comparison;
// --load-only stops after the grid is filled.
//
//   parvane_bench_grid_sort [ROWS] [--proxy | --load-only]
//
// Prints the milliseconds of each step and the peak resident set. Runs offscreen.

#include "compare/CompareGridModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using parvane::CompareGridModel;
using parvane::ComparisonRow;
using parvane::FixMark;
using parvane::IconKey;
using parvane::ResultKind;

double PeakRssMiB()
{
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Rows in name order, most of them the same, as a large tree compared with its copy gives.
std::vector<ComparisonRow> MakeRows(size_t count)
{
    std::vector<ComparisonRow> rows(count);
    uint32_t seed = 12345;
    char name[64];
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        ComparisonRow& row = rows[i];
        std::snprintf(name, sizeof name, "/folder%05zu/file%07zu.txt", i / 100, i);
        row.displayName = name;
        switch ((seed >> 16) % 10) {
        case 0:
            row.resultIcon = IconKey::ArrowRedR;
            row.result = ResultKind::SourceFileNotInTarget;
            row.fixTarget = FixMark::Off;
            break;
        case 1:
            row.resultIcon = IconKey::ArrowRedL;
            row.result = ResultKind::TargetFileNotInSource;
            row.fixSource = FixMark::Off;
            break;
        case 2:
            row.resultIcon = IconKey::ArrowYellowDbl;
            row.result = ResultKind::SourceNewer;
            row.fixSource = FixMark::Off;
            row.fixTarget = FixMark::Off;
            break;
        default:
            break;
        }
    }
    return rows;
}

double Ms(QElapsedTimer& timer)
{
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    size_t count = 1'000'000;
    bool proxy = false;
    bool loadOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--proxy") == 0)
            proxy = true;
        else if (std::strcmp(argv[i], "--load-only") == 0)
            loadOnly = true;
        else
            count = std::strtoull(argv[i], nullptr, 10);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QElapsedTimer timer;
    timer.start();
    CompareGridModel model;
    model.SetRows(MakeRows(count));
    QSortFilterProxyModel sorter;
    QTableView view;
    if (proxy) {
        sorter.setSourceModel(&model);
        view.setModel(&sorter);
    } else {
        view.setModel(&model);
    }
    view.verticalHeader()->hide(); // as the window has it
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(1000, 700);
    view.show();
    view.setCurrentIndex(view.model()->index(static_cast<int>(count / 2), 1));
    QApplication::processEvents();
    std::printf("load %.0f ms", Ms(timer));
    if (loadOnly) {
        std::printf("  peak %.1f MiB\n", PeakRssMiB());
        return 0;
    }

    const auto step = [&](const char* what, auto&& action) {
        action();
        QApplication::processEvents(); // the view lays out and paints the new order
        std::printf("  %s %.0f ms", what, Ms(timer));
    };
    using Key = CompareGridModel::SortKey;
    if (proxy) {
        step("result", [&] { sorter.sort(CompareGridModel::ResultText, Qt::AscendingOrder); });
        step("reversed", [&] { sorter.sort(CompareGridModel::ResultText, Qt::DescendingOrder); });
        step("name-down", [&] { sorter.sort(CompareGridModel::Name, Qt::DescendingOrder); });
        step("name", [&] { sorter.sort(CompareGridModel::Name, Qt::AscendingOrder); });
        // Its filter is left out: over a sorted million rows it takes minutes.
    } else {
        step("result", [&] { model.Sort(Key::Result, Qt::AscendingOrder); });
        step("reversed", [&] { model.Sort(Key::Result, Qt::DescendingOrder); });
        step("name-down", [&] { model.Sort(Key::Name, Qt::DescendingOrder); });
        step("name", [&] { model.Sort(Key::Name, Qt::AscendingOrder); });
        step("differences", [&] { model.SetDifferencesOnly(true); });
        step("all", [&] { model.SetDifferencesOnly(false); });
    }
    std::printf("  row height %d", view.rowHeight(0));
    std::printf("  rows shown %d  peak %.1f MiB\n", view.model()->rowCount(), PeakRssMiB());
    return 0;
}
