#include "compare/CompareEngine.h"

#include "common/TextCase.h"
#include "compare/CompareWalk.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <numeric>
#include <sched.h>
#include <system_error>
#include <thread>

namespace parvane {

const std::array<const char*, 7> kCompareFlagKeys = {
    "SRC_NOT_TGT",
    "TGT_NOT_SRC",
    "SRC_NEWER",
    "TGT_NEWER",
    "SRC_SIZE",
    "DIR_IN_SRC",
    "DIR_IN_TGT",
};

const char* IconKeyText(IconKey key)
{
    switch (key) {
    case IconKey::File:
        return "File";
    case IconKey::FolderOpen:
        return "FolderOpen";
    case IconKey::ArrowRedR:
        return "ArrowRedR";
    case IconKey::ArrowRedL:
        return "ArrowRedL";
    case IconKey::ArrowYellowDbl:
        return "ArrowYellowDbl";
    case IconKey::ArrowGreenDbl:
        return "ArrowGreenDbl";
    case IconKey::Checkmark:
        return "Checkmark";
    }
    return "";
}

const char* FixMarkText(FixMark mark)
{
    switch (mark) {
    case FixMark::None:
        return "None";
    case FixMark::Off:
        return "Off";
    case FixMark::On:
        return "On";
    }
    return "";
}

namespace {

std::string UnreadableText(const ComparisonRow& row)
{
    const bool isFile = row.kindIcon == IconKey::File;
    const char* other = row.targetSide ? "source" : "target";
    std::string text;
    switch (row.readFailure) {
    case ReadFailure::Folder:
        text = "Could not read this folder";
        break;
    case ReadFailure::Properties:
        text = isFile ? "Could not read this file's properties"
                      : "Could not read this folder's properties";
        break;
    case ReadFailure::CounterpartFolder:
        text = std::string("Could not read the ") + other + " folder";
        break;
    case ReadFailure::CounterpartProperties:
        text = std::string("Could not read the ") + other + " file's properties";
        break;
    }
    text += ": ";
    // A folder is never listed through a link: ELOOP is the link itself, not a loop of them.
    const bool folderFailure = row.readFailure == ReadFailure::Folder
        || row.readFailure == ReadFailure::CounterpartFolder;
    if (folderFailure && row.errorNumber == ELOOP)
        text += "it is a symbolic link";
    else
        text += std::generic_category().message(row.errorNumber);
    return text;
}

} // namespace

std::string ComparisonRow::resultText() const
{
    std::string text;
    switch (result) {
    case ResultKind::Same:
        break;
    case ResultKind::SourceFileNotInTarget:
        text = "Source file was not found in target folder";
        break;
    case ResultKind::SourceNewer:
        text = "Source file is newer than target file";
        break;
    case ResultKind::TargetNewer:
        text = "Target file is newer than source file";
        break;
    case ResultKind::SizeDiffers:
        text = "Source and target files are different size";
        break;
    case ResultKind::SourceFolderNotInTarget:
        text = "Sub-folder was not found in target folder";
        break;
    case ResultKind::TargetFileNotInSource:
        text = "Target file was not found in source folder";
        break;
    case ResultKind::TargetFolderNotInSource:
        text = "Sub-folder was not found in source folder";
        break;
    case ResultKind::Unreadable:
        text = UnreadableText(*this);
        break;
    }
    if (fixed)
        text += " (FIXED)";
    return text;
}

std::string NormaliseCompareList(std::string_view text)
{
    std::string normalised;
    normalised.reserve(text.size());
    for (const char c : text) {
        if (c != ' ')
            normalised += c;
    }
    if (!normalised.empty() && normalised.back() == ';')
        normalised.pop_back();
    return normalised;
}

namespace {

// A stable sort of order by less, in chunks sorted side by side and then merged pairwise
// (earlier chunk first on ties, so the result is the one-thread stable sort's).
template<class Less> void StableSortOn(std::vector<uint32_t>& order, Less less, unsigned threads)
{
    constexpr size_t kLeastChunk = size_t(1) << 14;
    const size_t chunks = std::min<size_t>(threads, order.size() / kLeastChunk);
    if (chunks <= 1) {
        std::stable_sort(order.begin(), order.end(), less);
        return;
    }
    std::vector<size_t> bounds;
    for (size_t i = 0; i <= chunks; ++i)
        bounds.push_back(order.size() * i / chunks);
    const auto at
        = [](std::vector<uint32_t>& v, size_t i) { return v.begin() + static_cast<ptrdiff_t>(i); };
    {
        std::vector<std::jthread> sorting;
        for (size_t i = 0; i < chunks; ++i)
            sorting.emplace_back(
                [&, i] { std::stable_sort(at(order, bounds[i]), at(order, bounds[i + 1]), less); });
    }
    std::vector<uint32_t> merged(order.size());
    while (bounds.size() > 2) {
        std::vector<size_t> next;
        {
            std::vector<std::jthread> merging;
            for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
                next.push_back(bounds[i]);
                // A last chunk without a partner is copied as it is.
                const size_t middle = bounds[i + 1];
                const size_t end = i + 2 < bounds.size() ? bounds[i + 2] : middle;
                merging.emplace_back([&, from = bounds[i], middle, end] {
                    std::merge(at(order, from), at(order, middle), at(order, middle),
                        at(order, end), at(merged, from), less);
                });
            }
            next.push_back(order.size());
        }
        order.swap(merged);
        bounds.swap(next);
    }
}

// Stable, by display name without regard to case. The sort moves row positions rather than the
// rows, so its scratch space is a few bytes per row instead of half the rows again; the rows are
// then put in place one cycle of the permutation at a time.
void SortRows(std::vector<ComparisonRow>& rows, unsigned threads)
{
    auto byName = [](const ComparisonRow& a, const ComparisonRow& b) {
        return CompareNoCase(a.displayName, b.displayName) < 0;
    };
    if (rows.size() >= std::numeric_limits<uint32_t>::max()) {
        std::stable_sort(rows.begin(), rows.end(), byName);
        return;
    }
    std::vector<uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    StableSortOn(
        order, [&](uint32_t a, uint32_t b) { return byName(rows[a], rows[b]); }, threads);
    // Position i takes the row that was at order[i]; a done position gets order[i] == i.
    for (uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        ComparisonRow held = std::move(rows[start]);
        uint32_t to = start;
        while (order[to] != start) {
            const uint32_t from = order[to];
            rows[to] = std::move(rows[from]);
            order[to] = to;
            to = from;
        }
        rows[to] = std::move(held);
        order[to] = to;
    }
}

} // namespace

unsigned CompareThreadCount(unsigned requested)
{
    if (requested > 0)
        return requested;
    // The cores this process may run on: a run pinned to one core gets one thread.
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

CompareResult CompareFolders(const std::string& sourceRoot, const std::string& targetRoot,
    const CompareOptions& options, const RunHooks& hooks)
{
    CompareResult result;
    result.extensionList = NormaliseCompareList(options.extensionList);
    result.prefixList = NormaliseCompareList(options.prefixList);

    CompareOptions normalised = options;
    normalised.extensionList = result.extensionList;
    normalised.prefixList = result.prefixList;
    const unsigned threads = CompareThreadCount(options.threads);
    result.cancelled = !WalkTrees(sourceRoot, targetRoot, normalised, threads, hooks, result.rows);

    SortRows(result.rows, threads);
    hooks.Report({});
    return result;
}

} // namespace parvane
