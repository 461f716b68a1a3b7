#include "compare/CompareEngine.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "common/TextCase.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <system_error>
#include <unordered_set>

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

constexpr size_t kNoRow = static_cast<size_t>(-1);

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

class Exclusions {
public:
    Exclusions(const std::string& extensionList, const std::string& prefixList)
        : extensions_(UpperEntries(extensionList))
        , prefixes_(UpperEntries(prefixList))
    { }

    bool IsExcluded(std::string_view name) const
    {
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

private:
    std::vector<std::string> extensions_;
    std::vector<std::string> prefixes_;
};

// The entry of a sorted listing with exactly this name. Both listings are in NameLess order and
// are visited in that order, so the cursor only moves forward: one merge per folder.
const EntryInfo* FindByName(
    const std::vector<EntryInfo>& sorted, size_t& cursor, std::string_view name)
{
    while (cursor < sorted.size() && NameLess(sorted[cursor].name, name))
        ++cursor;
    if (cursor < sorted.size() && sorted[cursor].name == name)
        return &sorted[cursor];
    return nullptr;
}

void AppendName(std::string& path, std::string_view name)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    path.append(name);
}

enum Flag : size_t {
    kSrcNotTgt,
    kTgtNotSrc,
    kSrcNewer,
    kTgtNewer,
    kSrcSize,
    kDirInSrc,
    kDirInTgt,
};

// One comparison. Each walk goes through its own tree and, folder by folder, through the
// counterpart folder of the other tree, listing both once and matching entries by name, so
// every entry costs one stat and counterpart paths are never looked up one by one.
class Comparison {
public:
    Comparison(const std::string& sourceRoot, const std::string& targetRoot,
        const CompareOptions& options, const RunHooks& hooks, std::vector<ComparisonRow>& rows)
        : sourceRoot_(sourceRoot)
        , targetRoot_(targetRoot)
        , options_(options)
        , hooks_(hooks)
        , exclusions_(options.extensionList, options.prefixList)
        , rows_(rows)
    { }

    bool Run()
    {
        StartWalk(sourceRoot_, targetRoot_, false);
        SourceFolder(kNoRow, true);
        if (stopped_)
            return false;
        StartWalk(targetRoot_, sourceRoot_, true);
        TargetFolder(true);
        return !stopped_;
    }

private:
    static constexpr std::string_view kChecking = "Checking ";

    // The walk's current path lives behind "Checking " in one buffer, so the progress text of
    // every entry is the buffer itself.
    std::string_view OwnPath() const { return std::string_view(line_).substr(kChecking.size()); }
    std::string_view Relative() const { return OwnPath().substr(ownRoot_->size()); }

    void StartWalk(const std::string& ownRoot, const std::string& otherRoot, bool targetWalk)
    {
        ownRoot_ = &ownRoot;
        targetWalk_ = targetWalk;
        line_.assign(kChecking);
        line_.append(ownRoot);
        otherPath_ = otherRoot;
    }

    size_t EnterOwn(std::string_view name)
    {
        const size_t mark = line_.size();
        AppendName(line_, name);
        hooks_.Report(line_);
        return mark;
    }

    void LeaveOwn(size_t mark) { line_.resize(mark); }

    // After every entry, excluded ones included: false once a stop was asked for.
    bool GoOn()
    {
        if (!stopped_ && hooks_.StopRequested())
            stopped_ = true;
        return !stopped_;
    }

    size_t AddRow(
        IconKey kind, IconKey resultIcon, ResultKind result, FixMark fixSource, FixMark fixTarget)
    {
        ComparisonRow& row = rows_.emplace_back();
        row.displayName = options_.showFullPath ? OwnPath() : Relative();
        row.kindIcon = kind;
        row.resultIcon = resultIcon;
        row.result = result;
        row.fixSource = fixSource;
        row.fixTarget = fixTarget;
        row.targetSide = targetWalk_;
        return rows_.size() - 1;
    }

    size_t AddSame(IconKey kind)
    {
        return AddRow(kind, IconKey::ArrowGreenDbl, ResultKind::Same, FixMark::None, FixMark::None);
    }

    // Turns an existing row into an Unreadable one, or adds one for an item without a row (a
    // root gets its own path as the name).
    void MarkUnreadable(size_t index, IconKey kind, ReadFailure failure, int error)
    {
        if (index == kNoRow) {
            index = AddRow(kind, IconKey::ArrowYellowDbl, ResultKind::Unreadable, FixMark::None,
                FixMark::None);
            if (Relative().empty())
                rows_[index].displayName = OwnPath();
        }
        ComparisonRow& row = rows_[index];
        row.kindIcon = kind;
        row.resultIcon = IconKey::ArrowYellowDbl;
        row.result = ResultKind::Unreadable;
        row.readFailure = failure;
        row.errorNumber = error;
        row.fixSource = FixMark::None;
        row.fixTarget = FixMark::None;
        row.targetSide = targetWalk_;
    }

    static bool List(const std::string& path, ListDetail detail, FolderListing& listing, int& error)
    {
        try {
            listing = gFSO().ListFolder(path, detail);
            return true;
        } catch (const FsError& failure) {
            error = failure.number();
            return false;
        }
    }

    // A folder of the current walk that could not be listed, unless a row already says so.
    void FolderUnreadable(
        size_t row, ReadFailure failure, int error, std::unordered_set<std::string>& reported)
    {
        std::string_view below = Relative();
        if (below.starts_with('/'))
            below.remove_prefix(1); // the same key whichever root ends in "/"
        std::string relative(below);
        if (reported.count(relative))
            return;
        MarkUnreadable(row, IconKey::FolderOpen, failure, error);
        reported.insert(std::move(relative));
    }

    void SourceFile(const EntryInfo& file, const EntryInfo* target)
    {
        const auto& flags = options_.flags;
        if (file.error) {
            MarkUnreadable(kNoRow, IconKey::File, ReadFailure::Properties, file.error);
        } else if (!target) {
            // Without its own rule switched on, a missing counterpart is no flagged difference.
            if (flags[kSrcNotTgt])
                AddRow(IconKey::File, IconKey::ArrowRedR, ResultKind::SourceFileNotInTarget,
                    FixMark::None, FixMark::Off);
            else
                AddSame(IconKey::File);
        } else if (target->error) {
            MarkUnreadable(
                kNoRow, IconKey::File, ReadFailure::CounterpartProperties, target->error);
        } else if (flags[kSrcNewer] && file.modifiedNs > target->modifiedNs) {
            AddRow(IconKey::File, IconKey::ArrowYellowDbl, ResultKind::SourceNewer, FixMark::Off,
                FixMark::Off);
        } else if (flags[kTgtNewer] && target->modifiedNs > file.modifiedNs) {
            AddRow(IconKey::File, IconKey::ArrowYellowDbl, ResultKind::TargetNewer, FixMark::Off,
                FixMark::Off);
        } else if (flags[kSrcSize] && file.size != target->size) {
            AddRow(IconKey::File, IconKey::ArrowYellowDbl, ResultKind::SizeDiffers, FixMark::Off,
                FixMark::Off);
        } else {
            AddSame(IconKey::File);
        }
    }

    // The folder at the current path; row is its own row (none for the root), and
    // hasCounterpart tells whether the target tree has the same folder.
    void SourceFolder(size_t row, bool hasCounterpart)
    {
        FolderListing own;
        FolderListing other;
        int error = 0;
        if (!List(std::string(OwnPath()), ListDetail::Full, own, error)) {
            FolderUnreadable(row, ReadFailure::Folder, error, failedSource_);
            return;
        }
        if (hasCounterpart && !List(otherPath_, ListDetail::Full, other, error)) {
            // A root has no row to carry this; the target walk reports its own root.
            if (row != kNoRow)
                FolderUnreadable(row, ReadFailure::CounterpartFolder, error, failedTarget_);
            return;
        }

        size_t cursor = 0;
        for (const EntryInfo& file : own.files) {
            if (!exclusions_.IsExcluded(file.name)) {
                const size_t mark = EnterOwn(file.name);
                SourceFile(file, FindByName(other.files, cursor, file.name));
                LeaveOwn(mark);
            }
            if (!GoOn())
                return;
        }
        if (!options_.compareSubfolders)
            return;

        cursor = 0;
        for (const EntryInfo& folder : own.folders) {
            if (!exclusions_.IsExcluded(folder.name)) {
                const size_t mark = EnterOwn(folder.name);
                const EntryInfo* target = FindByName(other.folders, cursor, folder.name);
                if (folder.error) {
                    MarkUnreadable(
                        kNoRow, IconKey::FolderOpen, ReadFailure::Properties, folder.error);
                } else if (!target && options_.flags[kDirInSrc]) {
                    AddRow(IconKey::FolderOpen, IconKey::ArrowRedR,
                        ResultKind::SourceFolderNotInTarget, FixMark::None, FixMark::Off);
                } else {
                    const size_t ownRow = AddSame(IconKey::FolderOpen);
                    if (!folder.isLink) {
                        const size_t otherMark = otherPath_.size();
                        AppendName(otherPath_, folder.name);
                        SourceFolder(ownRow, target != nullptr);
                        otherPath_.resize(otherMark);
                    }
                }
                LeaveOwn(mark);
            }
            if (stopped_ || !GoOn())
                return;
        }
    }

    // The target walk needs names and kinds only: everything present on both sides was
    // compared by the source walk.
    void TargetFolder(bool hasCounterpart)
    {
        FolderListing own;
        FolderListing other;
        int error = 0;
        if (!List(std::string(OwnPath()), ListDetail::Kinds, own, error)) {
            FolderUnreadable(kNoRow, ReadFailure::Folder, error, failedTarget_);
            return;
        }
        if (hasCounterpart && !List(otherPath_, ListDetail::Kinds, other, error)) {
            FolderUnreadable(kNoRow, ReadFailure::CounterpartFolder, error, failedSource_);
            return;
        }

        size_t cursor = 0;
        for (const EntryInfo& file : own.files) {
            if (!exclusions_.IsExcluded(file.name)) {
                const size_t mark = EnterOwn(file.name);
                const bool inSource = FindByName(other.files, cursor, file.name) != nullptr;
                if (!inSource && file.error)
                    MarkUnreadable(kNoRow, IconKey::File, ReadFailure::Properties, file.error);
                else if (!inSource && options_.flags[kTgtNotSrc])
                    AddRow(IconKey::File, IconKey::ArrowRedL, ResultKind::TargetFileNotInSource,
                        FixMark::Off, FixMark::None);
                LeaveOwn(mark);
            }
            if (!GoOn())
                return;
        }
        if (!options_.compareSubfolders)
            return;

        cursor = 0;
        for (const EntryInfo& folder : own.folders) {
            if (!exclusions_.IsExcluded(folder.name)) {
                const size_t mark = EnterOwn(folder.name);
                const bool inSource = FindByName(other.folders, cursor, folder.name) != nullptr;
                if (!inSource && folder.error) {
                    MarkUnreadable(
                        kNoRow, IconKey::FolderOpen, ReadFailure::Properties, folder.error);
                } else if (!inSource && options_.flags[kDirInTgt]) {
                    AddRow(IconKey::FolderOpen, IconKey::ArrowRedL,
                        ResultKind::TargetFolderNotInSource, FixMark::Off, FixMark::None);
                } else if (!folder.isLink && !folder.error) {
                    const size_t otherMark = otherPath_.size();
                    AppendName(otherPath_, folder.name);
                    TargetFolder(inSource);
                    otherPath_.resize(otherMark);
                }
                LeaveOwn(mark);
            }
            if (stopped_ || !GoOn())
                return;
        }
    }

    const std::string& sourceRoot_;
    const std::string& targetRoot_;
    const CompareOptions& options_;
    const RunHooks& hooks_;
    const Exclusions exclusions_;
    std::vector<ComparisonRow>& rows_;

    const std::string* ownRoot_ = nullptr;
    bool targetWalk_ = false;
    std::string line_; // "Checking " + the current path of the walk's own tree
    std::string otherPath_; // the counterpart of the current folder in the other tree
    bool stopped_ = false;

    // Folders (by path below the root) whose failure to list already has a row, so the target
    // walk does not report them a second time.
    std::unordered_set<std::string> failedSource_;
    std::unordered_set<std::string> failedTarget_;
};

// Stable, by display name without regard to case. The sort moves row positions rather than the
// rows, so its scratch space is a few bytes per row instead of half the rows again; the rows are
// then put in place one cycle of the permutation at a time.
void SortRows(std::vector<ComparisonRow>& rows)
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
    std::stable_sort(order.begin(), order.end(),
        [&](uint32_t a, uint32_t b) { return byName(rows[a], rows[b]); });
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

CompareResult CompareFolders(const std::string& sourceRoot, const std::string& targetRoot,
    const CompareOptions& options, const RunHooks& hooks)
{
    CompareResult result;
    result.extensionList = NormaliseCompareList(options.extensionList);
    result.prefixList = NormaliseCompareList(options.prefixList);

    CompareOptions normalised = options;
    normalised.extensionList = result.extensionList;
    normalised.prefixList = result.prefixList;
    Comparison comparison(sourceRoot, targetRoot, normalised, hooks, result.rows);
    result.cancelled = !comparison.Run();

    SortRows(result.rows);
    hooks.Report({});
    return result;
}

} // namespace parvane
