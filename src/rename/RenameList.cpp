#include "rename/RenameList.h"

#include "common/ErrorText.h"
#include "common/FileSystem.h"
#include "common/General.h"
#include "common/TextCase.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace parvane {

namespace {

// A selection made ready for testing many files: the typed lists split and upper-cased once.
class PreparedSelection {
public:
    explicit PreparedSelection(const ExtensionSelection& selection)
        : selection_(selection)
    {
        for (const std::string& text : selection.other) {
            size_t start = 0;
            while (start <= text.size()) {
                const size_t end = std::min(text.find(';', start), text.size());
                const std::string_view item = std::string_view(text).substr(start, end - start);
                if (item == "*")
                    everything_ = true;
                else if (!item.empty())
                    otherUpper_.push_back(ToUpperUtf8(item));
                start = end + 1;
            }
        }
    }

    bool Matches(std::string_view extension) const
    {
        if (everything_)
            return true;
        for (size_t i = 0; i < kKnownExtensions.size(); ++i)
            if (selection_.known[i] && extension == kKnownExtensions[i])
                return true;
        if (extension.empty())
            return false;
        for (const std::string& other : otherUpper_)
            if (extension == other)
                return true;
        return false;
    }

    // The same for a file's name: its extension upper-cased as GetFileExtension does, in a
    // buffer kept between names.
    bool MatchesName(std::string_view name)
    {
        if (everything_)
            return true;
        const size_t dot = name.rfind('.');
        const std::string_view extension
            = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
        if (std::any_of(extension.begin(), extension.end(),
                [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return Matches(ToUpperUtf8(extension));
        upper_.assign(extension);
        for (char& c : upper_)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return Matches(upper_);
    }

private:
    const ExtensionSelection& selection_;
    std::string upper_;
    bool everything_ = false;
    std::vector<std::string> otherUpper_;
};

} // namespace

bool IsExtensionSelected(std::string_view extension, const ExtensionSelection& selection)
{
    return PreparedSelection(selection).Matches(extension);
}

ListResult ListImageFiles(const std::string& folder, const ExtensionSelection& selection,
    RenameList& list, const RunHooks& hooks, ListDetail detail)
{
    ListResult result;
    if (folder.empty())
        return result;
    list.clear();
    hooks.Report(folder);
    FolderListing listing;
    try {
        listing = gFSO().ListFolder(folder, detail);
    } catch (const FsError& error) {
        result.outcome = ListOutcome::FolderUnreadable;
        result.error = error.description();
        return result;
    }
    PreparedSelection prepared(selection);
    list.reserve(listing.files.size());
    constexpr size_t kStopCheckEvery = 4096;
    for (size_t i = 0; i < listing.files.size(); ++i) {
        if (i % kStopCheckEvery == 0 && hooks.StopRequested()) {
            list.clear();
            result.outcome = ListOutcome::Stopped;
            return result;
        }
        EntryInfo& file = listing.files[i];
        const bool selected = prepared.MatchesName(file.name);
        // A link that points nowhere is still a name of the folder: renamed in place as the
        // link it is; a copy of it fails with that reason.
        if (selected && (file.error == 0 || file.isLink)) {
            RenameEntry& entry = list.emplace_back(std::move(file.name));
            if (detail == ListDetail::Full && file.error == 0)
                SetFileTimes(entry.facts, file.size, file.modifiedNs);
            continue;
        }
        if (selected)
            result.skipped.push_back(JoinPath(folder, file.name) + ": " + ErrorText(file.error));
        result.otherFiles.push_back(std::move(file.name));
    }
    for (EntryInfo& sub : listing.folders)
        result.folders.push_back(std::move(sub.name));
    result.outcome = ListOutcome::Listed;
    return result;
}

void SetAllChecked(RenameList& list, bool checked)
{
    for (RenameEntry& entry : list)
        entry.Checked = checked;
}

std::optional<size_t> MoveEntry(RenameList& list, size_t row, MoveDirection direction)
{
    if (row >= list.size())
        return std::nullopt;
    if (direction == MoveDirection::Up ? row == 0 : row + 1 == list.size())
        return std::nullopt;
    const size_t target = direction == MoveDirection::Up ? row - 1 : row + 1;
    std::swap(list[row], list[target]);
    list[target].NewName.clear();
    return target;
}

bool HasNewNames(const RenameList& list)
{
    for (const RenameEntry& entry : list)
        if (!entry.NewName.empty())
            return true;
    return false;
}

} // namespace parvane
