// The source walk and the target walk of a comparison.
//
// The source walk goes through the source tree and, folder by folder, the same folder of the
// target tree, matching entries by name: everything present on both sides is compared there.
// The target walk then goes through the target tree for what the source lacks. Neither walk
// lists a folder itself: a TreePrefetch lists each folder ahead of the walk, on worker threads,
// and the source walk's listing of a target folder also leaves behind what the target walk will
// do there (a TargetPlan). So each folder of both trees is listed once, and the target walk
// lists only the folders the source walk never saw.
//
// Folders are listed below their root (TreePath), never through a link: a link to a folder is
// never entered on either side, and one swapped in during the run fails that folder's listing.
//
// Both walks go down from a stack of their own (one level for each folder in hand), never a call
// a level, so a tree thousands of folders deep fits in any thread's stack.

#include "compare/CompareWalk.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "common/TextCase.h"
#include "common/TreePrefetch.h"
#include "compare/CompareContent.h"
#include "compare/CompareRepair.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace parvane {

namespace {

constexpr size_t kNoRow = static_cast<size_t>(-1);
constexpr size_t kNoSlot = static_cast<size_t>(-1);

enum Flag : size_t {
    kSrcNotTgt,
    kTgtNotSrc,
    kSrcNewer,
    kTgtNewer,
    kSrcSize,
    kDirInSrc,
    kDirInTgt,
};

// The entries of a normalised list, upper-cased. An empty text has no entries; an empty piece
// between two ";" is an entry of its own.
std::vector<std::string> UpperEntries(const std::string& list)
{
    std::vector<std::string> entries;
    if (list.empty())
        return entries;
    size_t start = 0;
    while (true) {
        const size_t end = list.find(';', start);
        entries.push_back(ToUpperUtf8(std::string_view(list).substr(start, end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return entries;
}

// Whether name begins with upperPrefix when both are upper-cased. ASCII is compared in place;
// only a name with other characters in the compared part is upper-cased as a whole.
bool StartsWithNoCase(std::string_view name, std::string_view upperPrefix)
{
    size_t i = 0;
    for (; i < upperPrefix.size(); ++i) {
        if (i >= name.size())
            return false;
        const auto c = static_cast<unsigned char>(name[i]);
        const auto p = static_cast<unsigned char>(upperPrefix[i]);
        if (c >= 0x80 || p >= 0x80)
            break;
        const unsigned char upper = (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
        if (upper != p)
            return false;
    }
    if (i == upperPrefix.size())
        return true;
    return ToUpperUtf8(name.substr(i)).starts_with(upperPrefix.substr(i));
}

// The options as both walks and their workers read them (never changed during the run).
class Rules {
public:
    explicit Rules(const CompareOptions& options)
        : flags(options.flags)
        , subfolders(options.compareSubfolders)
        , contents(options.compareContents)
        , times_(options)
        , extensions_(UpperEntries(options.extensionList))
        , prefixes_(UpperEntries(options.prefixList))
        , isLeftover_(options.isLeftover)
    { }

    bool IsExcluded(std::string_view name) const
    {
        // A temporary's name starts with a dot; the test is asked of those alone.
        if (isLeftover_ && name.starts_with('.') && isLeftover_(name))
            return true;
        if (!extensions_.empty()) {
            const std::string ext = GetFileExtension(name);
            for (const std::string& entry : extensions_) {
                if (entry == ext)
                    return true;
            }
        }
        for (const std::string& entry : prefixes_) {
            if (StartsWithNoCase(name, entry))
                return true;
        }
        return false;
    }

    Newer NewerOf(const EntryInfo& source, const EntryInfo& target) const
    {
        return parvane::NewerOf(source.modifiedNs, target.modifiedNs, times_);
    }

    const std::array<bool, 7> flags;
    const bool subfolders;
    const bool contents;

private:
    const CompareOptions times_; // the tolerance and the hour shift
    std::vector<std::string> extensions_;
    std::vector<std::string> prefixes_;
    std::function<bool(std::string_view)> isLeftover_;
};

// The entry of a sorted listing with exactly this name. Both listings are in NameLess order and
// are visited in that order, so the cursor only moves forward (past the entry found, which no
// later name can be): one merge per folder.
const EntryInfo* FindByName(
    const std::vector<EntryInfo>& sorted, size_t& cursor, std::string_view name)
{
    // Most names are on both sides: the same bytes at the cursor need no comparison by case.
    if (cursor < sorted.size() && sorted[cursor].name == name)
        return &sorted[cursor++];
    while (cursor < sorted.size() && NameLess(sorted[cursor].name, name))
        ++cursor;
    if (cursor < sorted.size() && sorted[cursor].name == name)
        return &sorted[cursor++];
    return nullptr;
}

// What the source walk does with a sub-folder, given the target's folder of that name.
enum class SourceFolderStep {
    PropertiesRow,
    NotInTargetRow,
    SameRow,
    OwnLinkRow,
    OtherLinkRow,
    Enter
};

SourceFolderStep StepForSourceFolder(
    const EntryInfo& folder, const EntryInfo* target, const Rules& rules)
{
    if (folder.error)
        return SourceFolderStep::PropertiesRow;
    if (!target && rules.flags[kDirInSrc])
        return SourceFolderStep::NotInTargetRow;
    // A link to a folder is never entered. Links on both sides (or a link without a counterpart)
    // are listed as they are; a link facing a real folder leaves nothing below comparable.
    if (folder.isLink)
        return target && !target->isLink ? SourceFolderStep::OwnLinkRow : SourceFolderStep::SameRow;
    if (target && target->isLink)
        return SourceFolderStep::OtherLinkRow;
    return SourceFolderStep::Enter;
}

// What the target walk does with an entry of a target folder. Entries it has nothing to do with
// (found in the source, or without a rule that flags them) are not kept.
enum class TargetStep : uint8_t { Skip, PropertiesRow, NotInSourceRow, NotRegularRow, Enter };

TargetStep StepForTargetFile(const EntryInfo& file, bool inSource, const Rules& rules)
{
    if (inSource)
        return TargetStep::Skip;
    if (file.error)
        return TargetStep::PropertiesRow;
    return rules.flags[kTgtNotSrc] ? TargetStep::NotInSourceRow : TargetStep::Skip;
}

TargetStep StepForTargetFolder(const EntryInfo& folder, const EntryInfo* source, const Rules& rules)
{
    if (!source && folder.error)
        return TargetStep::PropertiesRow;
    if (!source && rules.flags[kDirInTgt])
        return TargetStep::NotInSourceRow;
    // A link on either side is never entered; the source walk's row tells which side has one.
    if (folder.isLink || folder.error || (source && source->isLink))
        return TargetStep::Skip;
    return TargetStep::Enter;
}

// What the target walk does in one target folder.
struct TargetPlan {
    struct Entry {
        std::string name;
        int32_t error = 0;
        TargetStep step = TargetStep::Skip;
        bool folder = false;
        bool inSource = false; // a folder entered with its source counterpart
        std::unique_ptr<TargetPlan> below; // left by the source walk for a folder entered
    };
    int32_t targetError = 0; // the target folder could not be listed
    int32_t sourceError = 0; // its source counterpart could not be listed
    bool targetReported = false; // the source walk already has a row for that failure
    bool sourceReported = false;
    std::vector<Entry> entries; // files, then pipes, sockets and devices, then folders, each
                                // in listing order

    TargetPlan() = default;
    TargetPlan(const TargetPlan&) = delete;
    TargetPlan& operator=(const TargetPlan&) = delete;
    // The plans below go one after another, not one inside the other's destructor: a tree
    // thousands of folders deep must not run out of stack.
    ~TargetPlan()
    {
        std::vector<std::unique_ptr<TargetPlan>> pending;
        const auto takeBelow = [&](TargetPlan& plan) {
            for (Entry& entry : plan.entries)
                if (entry.below)
                    pending.push_back(std::move(entry.below));
        };
        takeBelow(*this);
        while (!pending.empty()) {
            std::unique_ptr<TargetPlan> plan = std::move(pending.back());
            pending.pop_back();
            takeBelow(*plan);
        }
    }
};

std::unique_ptr<TargetPlan> PlanTargetFolder(const FolderListing& target, int targetError,
    const FolderListing& source, int sourceError, bool hasCounterpart, const Rules& rules)
{
    auto plan = std::make_unique<TargetPlan>();
    plan->targetError = targetError;
    plan->sourceError = hasCounterpart ? sourceError : 0;
    if (plan->targetError || plan->sourceError)
        return plan;
    const auto keep = [&](const EntryInfo& entry, TargetStep step, bool folder, bool inSource) {
        if (step == TargetStep::Skip)
            return;
        TargetPlan::Entry& kept = plan->entries.emplace_back();
        kept.name = entry.name;
        kept.error = entry.error;
        kept.step = step;
        kept.folder = folder;
        kept.inSource = inSource;
    };
    size_t cursor = 0;
    size_t otherCursor = 0;
    const auto inSource = [&](const EntryInfo& entry) {
        // Two cursors, each only moving forward: files and the others are each in name order.
        const bool file = FindByName(source.files, cursor, entry.name) != nullptr;
        const bool other = FindByName(source.others, otherCursor, entry.name) != nullptr;
        return file || other; // a name in both lists on the source side is found either way
    };
    for (const EntryInfo& file : target.files) {
        const bool found = inSource(file);
        if (!found && !rules.IsExcluded(file.name))
            keep(file, StepForTargetFile(file, found, rules), false, false);
    }
    // A pipe, socket or device is never passed over: the source walk tells of one whose name
    // the source has, the target walk of the others.
    cursor = 0;
    otherCursor = 0;
    for (const EntryInfo& other : target.others) {
        if (!inSource(other) && !rules.IsExcluded(other.name))
            keep(other, TargetStep::NotRegularRow, false, false);
    }
    if (!rules.subfolders)
        return plan;
    cursor = 0;
    for (const EntryInfo& folder : target.folders) {
        const EntryInfo* counterpart = FindByName(source.folders, cursor, folder.name);
        if (!rules.IsExcluded(folder.name))
            keep(folder, StepForTargetFolder(folder, counterpart, rules), true, counterpart);
    }
    return plan;
}

// The plan entry of a target folder the target walk enters, or kNoSlot. Plan entries follow the
// listing's order, so the cursor only moves forward.
size_t EnteredSlot(const TargetPlan& plan, size_t& cursor, const EntryInfo& folder)
{
    const auto& entries = plan.entries;
    while (cursor < entries.size()
        && (!entries[cursor].folder || NameLess(entries[cursor].name, folder.name)))
        ++cursor;
    if (cursor < entries.size() && entries[cursor].name == folder.name
        && entries[cursor].step == TargetStep::Enter)
        return cursor;
    return kNoSlot;
}

std::string Below(const std::string& relative, std::string_view name)
{
    return relative.empty() ? std::string(name) : JoinPath(relative, name);
}

// Lists a folder below its root; the errno when it cannot be listed.
int ListBelow(
    const std::string& root, const std::string& relative, ListDetail detail, FolderListing& into)
{
    try {
        into = gFSO().ListFolderAt(TreePath {root, relative}, detail);
        return 0;
    } catch (const FsError& error) {
        if (error.fault() == FsFault::LinkRefused)
            return ELOOP;
        return error.number() != 0 ? error.number() : EIO;
    }
}

ComparisonRow Row(std::string name, IconKey kind, IconKey resultIcon, ResultKind result,
    FixMark fixSource, FixMark fixTarget, bool targetSide)
{
    ComparisonRow row;
    row.displayName = std::move(name);
    row.kindIcon = kind;
    row.resultIcon = resultIcon;
    row.result = result;
    row.fixSource = fixSource;
    row.fixTarget = fixTarget;
    row.targetSide = targetSide;
    return row;
}

ComparisonRow SameRow(std::string name, IconKey kind)
{
    return Row(std::move(name), kind, IconKey::ArrowGreenDbl, ResultKind::Same, FixMark::None,
        FixMark::None, false);
}

// A row made, or turned, into one that says what could not be read.
void MakeUnreadable(
    ComparisonRow& row, IconKey kind, ReadFailure failure, int error, bool targetSide)
{
    row.kindIcon = kind;
    row.resultIcon = IconKey::ArrowYellowDbl;
    row.result = ResultKind::Unreadable;
    row.readFailure = failure;
    row.errorNumber = error;
    row.fixSource = FixMark::None;
    row.fixTarget = FixMark::None;
    row.targetSide = targetSide;
}

ComparisonRow UnreadableRow(
    std::string name, IconKey kind, ReadFailure failure, int error, bool targetSide)
{
    ComparisonRow row;
    row.displayName = std::move(name);
    MakeUnreadable(row, kind, failure, error, targetSide);
    return row;
}

// A named pipe, socket or device: never opened, never repaired, never passed over in silence.
ComparisonRow NotRegularRow(std::string name, bool targetSide)
{
    return Row(std::move(name), IconKey::File, IconKey::ArrowYellowDbl, ResultKind::NotRegular,
        FixMark::None, FixMark::None, targetSide);
}

// The row of a source file, given the target's file of that name. With the contents compared,
// a pair of equal size is left pending (a green row for now, pending set): the reading decides.
ComparisonRow SourceFileRow(std::string name, const EntryInfo& file, const EntryInfo* target,
    const Rules& rules, bool& pending)
{
    pending = false;
    const auto& flags = rules.flags;
    const IconKey kFile = IconKey::File;
    if (file.error)
        return UnreadableRow(std::move(name), kFile, ReadFailure::Properties, file.error, false);
    if (!target) {
        // Without its own rule switched on, a missing counterpart is no flagged difference.
        if (!flags[kSrcNotTgt])
            return SameRow(std::move(name), kFile);
        return Row(std::move(name), kFile, IconKey::ArrowRedR, ResultKind::SourceFileNotInTarget,
            FixMark::None, FixMark::Off, false);
    }
    if (target->error)
        return UnreadableRow(
            std::move(name), kFile, ReadFailure::CounterpartProperties, target->error, false);
    const Newer newer = rules.NewerOf(file, *target);
    ResultKind differs = ResultKind::Same;
    if (rules.contents && file.size == target->size)
        pending = true;
    else if (flags[kSrcNewer] && newer == Newer::Source)
        differs = ResultKind::SourceNewer;
    else if (flags[kTgtNewer] && newer == Newer::Target)
        differs = ResultKind::TargetNewer;
    else if (flags[kSrcSize] && file.size != target->size)
        differs = ResultKind::SizeDiffers;
    ComparisonRow row = differs == ResultKind::Same
        ? SameRow(std::move(name), kFile)
        : Row(std::move(name), kFile, IconKey::ArrowYellowDbl, differs, FixMark::Off, FixMark::Off,
            false);
    row.newer = newer;
    return row;
}

ComparisonRow SourceFolderRow(std::string name, SourceFolderStep step, const EntryInfo& folder)
{
    const IconKey kFolder = IconKey::FolderOpen;
    switch (step) {
    case SourceFolderStep::PropertiesRow:
        return UnreadableRow(
            std::move(name), kFolder, ReadFailure::Properties, folder.error, false);
    case SourceFolderStep::NotInTargetRow:
        return Row(std::move(name), kFolder, IconKey::ArrowRedR,
            ResultKind::SourceFolderNotInTarget, FixMark::None, FixMark::Off, false);
    case SourceFolderStep::OwnLinkRow:
        return UnreadableRow(std::move(name), kFolder, ReadFailure::Folder, ELOOP, false);
    case SourceFolderStep::OtherLinkRow:
        return UnreadableRow(
            std::move(name), kFolder, ReadFailure::CounterpartFolder, ELOOP, false);
    case SourceFolderStep::SameRow:
    case SourceFolderStep::Enter:
        break;
    }
    return SameRow(std::move(name), kFolder);
}

// A folder of the source walk: listed on both sides when the target has it.
struct SourceJob {
    std::string relative; // below both roots
    bool hasCounterpart = false;
    size_t planSlot = kNoSlot; // the entry of the parent's plan whose folder this is
};

// A source folder as its worker left it: the rows of its entries, ready for the walk.
struct SourceListing {
    int sourceError = 0;
    int targetError = 0;
    std::vector<ComparisonRow> rows; // files, then folders, each in listing order; none excluded
    // Rows whose contents are to be read (positions in `rows`) and their sizes.
    std::vector<std::pair<uint32_t, int64_t>> pending;
    std::vector<uint32_t> entered; // the rows of the folders the walk enters, in order
    uint32_t fileRows = 0; // rows of regular files (first), then otherRows of the others
    uint32_t otherRows = 0;
    // The rows go into the result in name order: the file rows in this order, and before each
    // sub-folder's row (by its place after the file rows) so many of them.
    std::vector<uint32_t> filesByName;
    std::vector<uint32_t> filesBefore;
    std::unique_ptr<TargetPlan> plan; // when the target has the folder
};

// Works out the name order of a listing's rows (SourceListing::filesByName, filesBefore).
void ArrangeByName(SourceListing& listing)
{
    const auto byName = [&](uint32_t a, uint32_t b) {
        return NameLess(listing.rows[a].displayName, listing.rows[b].displayName);
    };
    std::vector<uint32_t>& order = listing.filesByName;
    order.resize(listing.fileRows + listing.otherRows);
    std::iota(order.begin(), order.end(), 0u);
    if (listing.otherRows > 0)
        std::inplace_merge(order.begin(), order.begin() + listing.fileRows, order.end(), byName);
    size_t file = 0;
    for (auto folder = static_cast<uint32_t>(order.size()); folder < listing.rows.size();
         ++folder) {
        while (file < order.size() && byName(order[file], folder))
            ++file;
        listing.filesBefore.push_back(static_cast<uint32_t>(file));
    }
}

// A folder of the target walk: the source walk's plan for it, or listed anew.
struct TargetJob {
    std::string relative;
    bool hasCounterpart = false;
    const TargetPlan* plan = nullptr;
};

struct TargetListing {
    const TargetPlan* plan = nullptr;
    std::unique_ptr<TargetPlan> owned; // listed here: the source walk never saw this folder
};

class Comparison {
public:
    Comparison(const std::string& sourceRoot, const std::string& targetRoot,
        const CompareOptions& options, unsigned threads, const RunHooks& hooks,
        std::vector<ComparisonRow>& rows, ContentFeed* contents)
        : sourceRoot_(sourceRoot)
        , targetRoot_(targetRoot)
        , showFullPath_(options.showFullPath)
        , rules_(options)
        , threads_(threads)
        , folders_(threads)
        , hooks_(hooks)
        , rows_(rows)
        , contents_(contents)
        , roots_ {sourceRoot, targetRoot, options.showFullPath}
    { }

    bool Run()
    {
        {
            TreePrefetch<SourceJob, SourceListing> prefetch(
                threads_,
                [this](const SourceJob& job, SourceListing& listing,
                    std::vector<SourceJob>& children, unsigned thread) {
                    const OpenFolders::Use use(folders_, thread);
                    return ListSourceFolder(job, listing, children);
                },
                hooks_.stop);
            SourceWalk(prefetch, prefetch.Start(SourceJob {{}, true}));
        }
        if (stopped_)
            return false;
        TreePrefetch<TargetJob, TargetListing> prefetch(
            threads_,
            [this](const TargetJob& job, TargetListing& listing, std::vector<TargetJob>& children,
                unsigned thread) {
                const OpenFolders::Use use(folders_, thread);
                return ListTargetFolder(job, listing, children);
            },
            hooks_.stop);
        StartTargetWalk();
        TargetWalk(prefetch, prefetch.Start(TargetJob {{}, true, rootPlan_.get()}));
        return !stopped_;
    }

private:
    using SourcePrefetch = TreePrefetch<SourceJob, SourceListing>;
    using TargetPrefetch = TreePrefetch<TargetJob, TargetListing>;
    static constexpr std::string_view kChecking = "Checking ";

    // ---- on the workers (or the walk's thread): listings, rows and what the walks enter ----

    // What the names of a folder's entries begin with: the path below the root (after a "/"
    // unless the root ends in one), after the root itself when full paths are shown.
    std::string NamesIn(const std::string& root, const std::string& relative) const
    {
        std::string names = showFullPath_ ? root : std::string();
        if (!root.ends_with('/'))
            names += '/';
        if (!relative.empty())
            names.append(relative).append("/");
        return names;
    }

    static std::string Named(const std::string& folderNames, std::string_view name)
    {
        std::string shown;
        shown.reserve(folderNames.size() + name.size());
        shown.append(folderNames).append(name);
        return shown;
    }

    size_t ListSourceFolder(
        const SourceJob& job, SourceListing& out, std::vector<SourceJob>& children) const
    {
        FolderListing source;
        FolderListing target;
        out.sourceError = ListBelow(sourceRoot_, job.relative, ListDetail::Files, source);
        if (job.hasCounterpart) {
            out.targetError = ListBelow(targetRoot_, job.relative, ListDetail::Files, target);
            out.plan
                = PlanTargetFolder(target, out.targetError, source, out.sourceError, true, rules_);
        }
        if (out.sourceError || (job.hasCounterpart && out.targetError))
            return 0;

        const std::string names = NamesIn(sourceRoot_, job.relative);
        out.rows.reserve(source.files.size() + source.others.size() + source.folders.size());
        size_t cursor = 0;
        size_t otherCursor = 0;
        for (const EntryInfo& file : source.files) {
            if (rules_.IsExcluded(file.name))
                continue;
            const EntryInfo* counterpart = FindByName(target.files, cursor, file.name);
            if (!counterpart && FindByName(target.others, otherCursor, file.name))
                out.rows.push_back(
                    Row(Named(names, file.name), IconKey::File, IconKey::ArrowYellowDbl,
                        ResultKind::CounterpartNotRegular, FixMark::None, FixMark::None, false));
            else {
                bool pending = false;
                out.rows.push_back(
                    SourceFileRow(Named(names, file.name), file, counterpart, rules_, pending));
                if (pending)
                    out.pending.emplace_back(static_cast<uint32_t>(out.rows.size() - 1), file.size);
            }
        }
        out.fileRows = static_cast<uint32_t>(out.rows.size());
        for (const EntryInfo& other : source.others) {
            if (!rules_.IsExcluded(other.name))
                out.rows.push_back(NotRegularRow(Named(names, other.name), false));
        }
        out.otherRows = static_cast<uint32_t>(out.rows.size()) - out.fileRows;
        if (!rules_.subfolders) {
            ArrangeByName(out);
            return out.rows.size();
        }
        cursor = 0;
        size_t slotCursor = 0;
        for (const EntryInfo& folder : source.folders) {
            if (rules_.IsExcluded(folder.name))
                continue;
            const EntryInfo* counterpart = FindByName(target.folders, cursor, folder.name);
            const SourceFolderStep step = StepForSourceFolder(folder, counterpart, rules_);
            if (step == SourceFolderStep::Enter) {
                out.entered.push_back(static_cast<uint32_t>(out.rows.size()));
                SourceJob& child = children.emplace_back();
                child.relative = Below(job.relative, folder.name);
                child.hasCounterpart = counterpart != nullptr;
                if (counterpart && out.plan)
                    child.planSlot = EnteredSlot(*out.plan, slotCursor, *counterpart);
            }
            out.rows.push_back(SourceFolderRow(Named(names, folder.name), step, folder));
        }
        ArrangeByName(out);
        return out.rows.size();
    }

    size_t ListTargetFolder(
        const TargetJob& job, TargetListing& out, std::vector<TargetJob>& children) const
    {
        size_t held = 0;
        out.plan = job.plan;
        if (!out.plan) {
            FolderListing target;
            FolderListing source;
            const int targetError = ListBelow(targetRoot_, job.relative, ListDetail::Kinds, target);
            const int sourceError = job.hasCounterpart && !targetError
                ? ListBelow(sourceRoot_, job.relative, ListDetail::Kinds, source)
                : 0;
            out.owned = PlanTargetFolder(
                target, targetError, source, sourceError, job.hasCounterpart, rules_);
            out.plan = out.owned.get();
            held = out.plan->entries.size();
        }
        for (const TargetPlan::Entry& entry : out.plan->entries) {
            if (entry.step == TargetStep::Enter)
                children.push_back(
                    {Below(job.relative, entry.name), entry.inSource, entry.below.get()});
        }
        return held;
    }

    // ---- on the walk's thread: rows and progress in the walk's order ----

    // After every entry: false once a stop was asked for.
    bool GoOn()
    {
        if (!stopped_ && hooks_.StopRequested())
            stopped_ = true;
        return !stopped_;
    }

    // "Checking {path}" for an entry of the source walk, named as its row is.
    void ReportSource(const std::string& name)
    {
        if (!hooks_.progress)
            return;
        line_.assign(kChecking);
        if (!showFullPath_)
            line_.append(sourceRoot_);
        line_.append(name);
        hooks_.Report(line_);
    }

    // A folder that could not be listed: its own row says so, or a row of its own for a root
    // (named by its path).
    void FolderUnreadable(
        size_t row, const std::string& root, ReadFailure failure, int error, bool targetSide)
    {
        if (row == kNoRow)
            rows_.push_back(UnreadableRow(root, IconKey::FolderOpen, failure, error, targetSide));
        else
            MakeUnreadable(rows_[row], IconKey::FolderOpen, failure, error, targetSide);
    }

    // A source folder in hand: where the walk is in its rows. The walk keeps one for each level
    // it has gone down, in a stack of its own: a tree thousands of folders deep must not run out
    // of the thread's stack.
    struct SourceLevel {
        SourcePrefetch::Node* node = nullptr;
        std::unique_ptr<TargetPlan>* keepPlan = nullptr; // where the target walk's plan goes
        SourceListing* here = nullptr; // null: the folder could not be listed, it is done
        std::vector<int64_t> pendingSize; // by row, for those whose contents are to be read
        size_t next = 0; // the next row to report
        size_t nextFile = 0; // the next file row to add, in name order
        size_t entered = 0; // the sub-folders gone into so far
    };

    // Waits for the folder's listing; a folder that could not be listed gets its row (or, for a
    // root, a row of its own) and is done at once.
    SourceLevel OpenSource(SourcePrefetch& prefetch, SourcePrefetch::Node& node, size_t row,
        std::unique_ptr<TargetPlan>* keepPlan)
    {
        SourceLevel level;
        level.node = &node;
        level.keepPlan = keepPlan;
        SourceListing& here = prefetch.Wait(node).listing;
        if (here.sourceError) {
            FolderUnreadable(row, sourceRoot_, ReadFailure::Folder, here.sourceError, false);
            if (here.plan)
                here.plan->sourceReported = true;
        } else if (node.job.hasCounterpart && here.targetError) {
            // A root has no row to carry this; the target walk reports its own root.
            if (row != kNoRow) {
                FolderUnreadable(
                    row, sourceRoot_, ReadFailure::CounterpartFolder, here.targetError, false);
                here.plan->targetReported = true;
            }
        } else {
            level.here = &here;
            if (!here.pending.empty()) {
                level.pendingSize.assign(here.rows.size(), -1);
                for (const auto& [at, size] : here.pending)
                    level.pendingSize[at] = size;
            }
        }
        return level;
    }

    // Progress goes in the walk's order (the files, then the sub-folders), but the rows go in
    // name order: a file's row just before the first sub-folder whose name comes after it (the
    // listing's worker worked out that order: filesByName, filesBefore). The final sort then
    // finds them almost in place. Adds the file rows up to upTo that have been reported.
    void AddSourceFiles(SourceLevel& level, size_t upTo)
    {
        SourceListing& here = *level.here;
        for (; level.nextFile < upTo; ++level.nextFile) {
            const uint32_t i = here.filesByName[level.nextFile];
            if (i >= level.next)
                continue; // not reached before a stop
            if (!level.pendingSize.empty() && level.pendingSize[i] >= 0 && contents_)
                contents_->Add(rows_.size(), level.pendingSize[i],
                    RowPathBelowRootView(here.rows[i], roots_).value_or(std::string_view()));
            rows_.push_back(std::move(here.rows[i]));
        }
    }

    // The source walk from the root down, depth first.
    void SourceWalk(SourcePrefetch& prefetch, SourcePrefetch::Node& root)
    {
        std::vector<SourceLevel> levels;
        levels.push_back(OpenSource(prefetch, root, kNoRow, &rootPlan_));
        while (!levels.empty()) {
            SourceLevel& level = levels.back();
            if (level.here && level.next < level.here->rows.size()) {
                SourceListing& here = *level.here;
                const size_t i = level.next++;
                ReportSource(here.rows[i].displayName);
                const size_t files = here.filesByName.size();
                if (i >= files) { // a sub-folder
                    AddSourceFiles(level, here.filesBefore[i - files]);
                    rows_.push_back(std::move(here.rows[i]));
                    if (level.entered < here.entered.size() && here.entered[level.entered] == i) {
                        SourcePrefetch::Node& child = ChildOf(*level.node, level.entered++);
                        std::unique_ptr<TargetPlan>* slot
                            = child.job.planSlot != kNoSlot && here.plan
                            ? &here.plan->entries[child.job.planSlot].below
                            : nullptr;
                        // Reference to level is not used past this point: the stack may move.
                        levels.push_back(OpenSource(prefetch, child, rows_.size() - 1, slot));
                        continue; // its entry is done once the sub-folder is
                    }
                }
                if (!stopped_ && !GoOn())
                    break;
                continue;
            }
            // The folder is done: the rest of its files, then the plan kept for the target walk.
            if (level.here)
                AddSourceFiles(level, level.here->filesByName.size());
            if (level.keepPlan && level.here)
                *level.keepPlan = std::move(level.here->plan);
            else if (level.keepPlan && level.node->listing.plan)
                *level.keepPlan = std::move(level.node->listing.plan);
            prefetch.Release(*level.node);
            levels.pop_back();
            // The entry of the sub-folder in its parent is done.
            if (!levels.empty() && !GoOn())
                break;
        }
        if (stopped_) {
            // The reported files of every folder in hand go in; the prefetch ends with the walk.
            for (auto level = levels.rbegin(); level != levels.rend(); ++level)
                if (level->here)
                    AddSourceFiles(*level, level->here->filesByName.size());
        }
    }

    // The target walk's current path lives behind "Checking " in one buffer, so the progress
    // text of every entry is the buffer itself.
    std::string_view OwnPath() const { return std::string_view(line_).substr(kChecking.size()); }

    void StartTargetWalk()
    {
        line_.assign(kChecking);
        line_.append(targetRoot_);
    }

    size_t EnterOwn(std::string_view name)
    {
        const size_t mark = line_.size();
        if (line_.back() != '/')
            line_ += '/';
        line_.append(name);
        hooks_.Report(line_);
        return mark;
    }

    void LeaveOwn(size_t mark) { line_.resize(mark); }

    std::string OwnName() const
    {
        return std::string(showFullPath_ ? OwnPath() : OwnPath().substr(targetRoot_.size()));
    }

    // A folder that could not be listed is named as its entry would be; a root by its path.
    std::string FolderName() const
    {
        return OwnPath().size() == targetRoot_.size() ? std::string(OwnPath()) : OwnName();
    }

    // A target folder in hand, as SourceLevel for the source walk.
    struct TargetLevel {
        TargetPrefetch::Node* node = nullptr;
        const TargetPlan* plan = nullptr; // null: the folder could not be listed, it is done
        std::vector<ComparisonRow> files; // rows of files not yet added
        bool filesSorted = false;
        size_t next = 0; // the next entry of the plan
        size_t entered = 0;
        size_t mark = 0; // where its name ends in line_, while a sub-folder is walked
    };

    TargetLevel OpenTarget(TargetPrefetch& prefetch, TargetPrefetch::Node& node)
    {
        TargetLevel level;
        level.node = &node;
        const TargetPlan& plan = *prefetch.Wait(node).listing.plan;
        if (plan.targetError) {
            if (!plan.targetReported)
                FolderUnreadable(kNoRow, FolderName(), ReadFailure::Folder, plan.targetError, true);
        } else if (plan.sourceError) {
            if (!plan.sourceReported)
                FolderUnreadable(
                    kNoRow, FolderName(), ReadFailure::CounterpartFolder, plan.sourceError, true);
        } else {
            level.plan = &plan;
        }
        return level;
    }

    // As in the source walk: progress in the walk's order, rows in name order.
    void AddTargetFiles(TargetLevel& level, const std::string* before)
    {
        std::vector<ComparisonRow>& files = level.files;
        if (!level.filesSorted) {
            std::stable_sort(
                files.begin(), files.end(), [](const ComparisonRow& a, const ComparisonRow& b) {
                    return NameLess(a.displayName, b.displayName);
                });
            level.filesSorted = true;
        }
        size_t taken = 0;
        while (taken < files.size() && (!before || NameLess(files[taken].displayName, *before)))
            rows_.push_back(std::move(files[taken++]));
        files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(taken));
    }

    // The target walk from the root down, depth first, with a stack of its own.
    void TargetWalk(TargetPrefetch& prefetch, TargetPrefetch::Node& root)
    {
        std::vector<TargetLevel> levels;
        levels.push_back(OpenTarget(prefetch, root));
        bool stop = false;
        while (!levels.empty() && !stop) {
            TargetLevel& level = levels.back();
            if (level.plan && level.next < level.plan->entries.size()) {
                const TargetPlan::Entry& entry = level.plan->entries[level.next++];
                const size_t mark = EnterOwn(entry.name);
                const IconKey kind = entry.folder ? IconKey::FolderOpen : IconKey::File;
                std::optional<ComparisonRow> made;
                switch (entry.step) {
                case TargetStep::Skip:
                case TargetStep::Enter:
                    break;
                case TargetStep::PropertiesRow:
                    made = UnreadableRow(
                        OwnName(), kind, ReadFailure::Properties, entry.error, true);
                    break;
                case TargetStep::NotRegularRow:
                    made = NotRegularRow(OwnName(), true);
                    break;
                case TargetStep::NotInSourceRow:
                    made = Row(OwnName(), kind, IconKey::ArrowRedL,
                        entry.folder ? ResultKind::TargetFolderNotInSource
                                     : ResultKind::TargetFileNotInSource,
                        FixMark::Off, FixMark::None, true);
                    break;
                }
                if (!entry.folder) {
                    if (made)
                        level.files.push_back(std::move(*made));
                } else {
                    const std::string name = OwnName();
                    AddTargetFiles(level, &name);
                    if (made)
                        rows_.push_back(std::move(*made));
                    if (entry.step == TargetStep::Enter) {
                        level.mark = mark;
                        TargetPrefetch::Node& child = ChildOf(*level.node, level.entered++);
                        levels.push_back(OpenTarget(prefetch, child));
                        continue; // its entry is done once the sub-folder is
                    }
                }
                LeaveOwn(mark);
                stop = stopped_ || !GoOn();
                continue;
            }
            AddTargetFiles(level, nullptr);
            prefetch.Release(*level.node);
            levels.pop_back();
            if (!levels.empty()) { // the sub-folder's entry in its parent is done
                LeaveOwn(levels.back().mark);
                stop = stopped_ || !GoOn();
            }
        }
        // After a stop the rows of every folder in hand go in; the prefetch ends with the walk.
        for (auto level = levels.rbegin(); level != levels.rend(); ++level)
            AddTargetFiles(*level, nullptr);
    }

    // The k-th folder the walk enters below node, as the listing's work found it.
    template<class Node> static Node& ChildOf(Node& node, size_t k)
    {
        if (k >= node.children.size())
            throw std::logic_error("the comparison entered a folder its listing did not plan");
        return *node.children[k];
    }

    const std::string& sourceRoot_;
    const std::string& targetRoot_;
    const bool showFullPath_;
    const Rules rules_;
    const unsigned threads_;
    // Each folder is opened once, from the one above it (or below it), whatever the depth.
    OpenFolders folders_;
    const RunHooks& hooks_;
    std::vector<ComparisonRow>& rows_;
    ContentFeed* contents_;
    const RepairRoots roots_; // to name a pair's files below the roots

    std::string line_; // a progress text: "Checking " + a path
    bool stopped_ = false;
    std::unique_ptr<TargetPlan> rootPlan_; // what the target walk does in the target root
};

} // namespace

bool WalkTrees(const std::string& sourceRoot, const std::string& targetRoot,
    const CompareOptions& options, unsigned threads, const RunHooks& hooks,
    std::vector<ComparisonRow>& rows, ContentFeed* contents)
{
    Comparison comparison(sourceRoot, targetRoot, options, threads, hooks, rows, contents);
    return comparison.Run();
}

} // namespace parvane
