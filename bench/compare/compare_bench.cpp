// Runs the comparison engine on two folders and prints the row count, the time, the peak
// resident memory and what the rows take: the engine's own figures, without the program's
// start or its output (bench/engines/run.sh times parvane-cli beside its peers).
//
//   parvane_bench_compare SOURCE TARGET [--threads N] [--flags BITS] [--plan source|target]
//       [--quiet]
//
// The progress hook counts its calls, as a window's would be called. --plan then ticks every
// row that offers that direction and times the plan of the repair (what the window shows
// before Fix).

#include "compare/CompareEngine.h"
#include "compare/ComparePlan.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <sys/resource.h>

namespace {

long PeakRssKiB()
{
    struct rusage usage { };
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    bool quiet = false;
    const char* plan = nullptr;
    parvane::CompareOptions options;
    bool usable = argc >= 3;
    for (int i = 3; usable && i < argc; ++i) {
        if (std::strcmp(argv[i], "--quiet") == 0)
            quiet = true;
        else if (std::strcmp(argv[i], "--plan") == 0 && i + 1 < argc)
            plan = argv[++i];
        else if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc
            && std::strlen(argv[i + 1]) == options.flags.size()) {
            const char* bits = argv[++i];
            for (size_t bit = 0; bit < options.flags.size(); ++bit)
                options.flags[bit] = bits[bit] == '1';
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            options.threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else
            usable = false;
    }
    if (!usable) {
        std::fprintf(stderr,
            "usage: %s SOURCE TARGET [--threads N] [--flags BITS] [--plan source|target] "
            "[--quiet]\n",
            argv[0]);
        return 2;
    }
    const long rssBefore = PeakRssKiB();

    long progressCalls = 0;
    parvane::RunHooks hooks;
    hooks.progress = [&](std::string_view) { ++progressCalls; };

    const auto start = std::chrono::steady_clock::now();
    parvane::CompareResult result = parvane::CompareFolders(argv[1], argv[2], options, hooks);
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peakKiB = PeakRssKiB();

    size_t flagged = 0;
    size_t nameBytes = 0; // characters of the names
    size_t nameHeap = 0; // what the names keep on the heap beyond the row itself
    for (const parvane::ComparisonRow& row : result.rows) {
        if (row.resultIcon != parvane::IconKey::ArrowGreenDbl)
            ++flagged;
        nameBytes += row.displayName.size();
        // A name past the string's own buffer is a heap block: its usable size and the
        // allocator's header.
        if (row.displayName.capacity() > std::string().capacity())
            nameHeap += malloc_usable_size(const_cast<char*>(row.displayName.data())) + 8;
    }
    const size_t rows = result.rows.size();
    const double perRow = rows
        ? static_cast<double>(result.rows.capacity() * sizeof(parvane::ComparisonRow) + nameHeap)
            / static_cast<double>(rows)
        : 0.0;
    if (quiet)
        return 0;
    std::printf("threads         %u\n", parvane::CompareThreadCount(options.threads));
    std::printf(
        "rows            %zu (%zu flagged), %ld progress texts\n", rows, flagged, progressCalls);
    std::printf("seconds         %.3f\n", seconds);
    std::printf("peak RSS        %.1f MiB (%.1f MiB before the run)\n", peakKiB / 1024.0,
        rssBefore / 1024.0);
    std::printf("row             %zu bytes + heap of the name; %.1f bytes per row in all, for "
                "names of %.1f characters on average\n",
        sizeof(parvane::ComparisonRow), perRow,
        rows ? static_cast<double>(nameBytes) / static_cast<double>(rows) : 0.0);
    std::printf("beyond the rows %.1f MiB\n",
        (peakKiB - rssBefore) / 1024.0 - perRow * static_cast<double>(rows) / 1048576.0);
    if (plan) {
        const bool intoSource = std::strcmp(plan, "source") == 0;
        size_t ticked = 0;
        for (parvane::ComparisonRow& row : result.rows) {
            parvane::FixMark& mark = intoSource ? row.fixSource : row.fixTarget;
            if (mark == parvane::FixMark::Off) {
                mark = parvane::FixMark::On;
                ++ticked;
            }
        }
        const auto planStart = std::chrono::steady_clock::now();
        const parvane::FixPlan fix
            = parvane::PlanFix(result.rows, {argv[1], argv[2], options.showFullPath});
        const double planSeconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - planStart).count();
        std::printf("plan            %zu rows ticked, %zu items, %.3f s\n", ticked,
            fix.items.size(), planSeconds);
    }
    return 0;
}
