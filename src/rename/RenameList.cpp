#include "rename/RenameList.h"
#include "rename/RenamePlan.h"

#include "common/ErrorText.h"
#include "common/FileSystem.h"
#include "common/General.h"
#include "common/TextCase.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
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
        // An unused typed field is an empty string, which would otherwise match every file that
        // has no extension.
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

// Listings that have not come back, across calls: each folder with the times its listings
// started. Never destroyed: a thread still blocked in a listing at exit may come back and use it.
struct OutstandingListings {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::multimap<std::string, Clock::time_point> started;

    // Notes a listing of the folder about to start, unless one has been outstanding longer than
    // the limit: that folder does not answer, and is given no more threads until it does.
    std::optional<std::multimap<std::string, Clock::time_point>::iterator> Start(
        const std::string& folder, std::chrono::milliseconds limit)
    {
        const auto now = Clock::now();
        std::lock_guard lock(mutex);
        const auto [first, last] = started.equal_range(folder);
        for (auto at = first; at != last; ++at)
            if (now - at->second >= limit)
                return std::nullopt;
        return started.emplace(folder, now);
    }
    void End(std::multimap<std::string, Clock::time_point>::iterator listing)
    {
        std::lock_guard lock(mutex);
        started.erase(listing);
    }
    bool Out(const std::string& folder)
    {
        std::lock_guard lock(mutex);
        return started.count(folder) > 0;
    }
};

OutstandingListings& Outstanding()
{
    static OutstandingListings* listings = new OutstandingListings;
    return *listings;
}

// What the listing's thread hands back; shared, as the caller may give up on it.
struct PendingListing {
    std::mutex mutex;
    std::condition_variable_any answered;
    bool done = false;
    FolderListing listing;
    std::optional<FsError> error;
};

// The folder listed on a thread of its own, waited for at most the limit; nothing when it did
// not answer (or the stop token asked). Throws the listing's FsError.
std::optional<FolderListing> ListWithin(const std::string& folder, ListDetail detail,
    std::chrono::milliseconds limit, std::stop_token stop)
{
    const auto started = Outstanding().Start(folder, limit);
    if (!started)
        return std::nullopt; // an earlier listing of it hangs
    auto pending = std::make_shared<PendingListing>();
    FileSystem& fs = gFSO();
    const auto listFolder = [pending, &fs, folder, detail, listing = *started] {
        FolderListing read;
        std::optional<FsError> error;
        try {
            read = fs.ListFolder(folder, detail);
        } catch (const FsError& e) {
            error = e;
        } catch (const std::exception& e) {
            error = FsError(EIO, "cannot read folder " + folder + ": " + e.what());
        }
        Outstanding().End(listing);
        std::lock_guard lock(pending->mutex);
        pending->listing = std::move(read);
        pending->error = std::move(error);
        pending->done = true;
        pending->answered.notify_all();
    };
    try {
        std::thread(listFolder).detach();
    } catch (const std::system_error&) {
        listFolder(); // no thread to be had: read it here
    }
    std::unique_lock lock(pending->mutex);
    pending->answered.wait_for(lock, stop, limit, [&] { return pending->done; });
    if (!pending->done)
        return std::nullopt;
    if (pending->error)
        throw *pending->error;
    return std::move(pending->listing);
}

} // namespace

bool IsExtensionSelected(std::string_view extension, const ExtensionSelection& selection)
{
    return PreparedSelection(selection).Matches(extension);
}

ListResult ListImageFiles(const std::string& folder, const ExtensionSelection& selection,
    RenameList& list, const RunHooks& hooks, ListDetail detail, std::chrono::milliseconds timeLimit)
{
    ListResult result;
    if (folder.empty())
        return result;
    list.clear();
    if (hooks.StopRequested()) {
        result.outcome = ListOutcome::Stopped;
        return result;
    }
    hooks.Report(folder);
    FolderListing listing;
    try {
        std::optional<FolderListing> answered = ListWithin(folder, detail, timeLimit, hooks.stop);
        if (!answered) {
            result.outcome = hooks.StopRequested() ? ListOutcome::Stopped : ListOutcome::NoAnswer;
            return result;
        }
        listing = std::move(*answered);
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
        // The temporaries of a run going on, or left by a killed one, are never renamed: the
        // run would lose its file, or a leftover become a photo of the user's.
        if (IsTemporaryName(file.name) || file.name.starts_with(kParkedNamePrefix))
            continue;
        const bool selected = prepared.MatchesName(file.name);
        // A link that points nowhere is still a name of the folder: renamed in place as the
        // link it is; a copy of it fails with that reason.
        if (selected && (file.error == 0 || file.isLink)) {
            RenameEntry& entry = list.emplace_back(std::move(file.name));
            if (!file.isLink)
                entry.inode = file.inode; // a link's stat is its target's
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

bool ListingOutstanding(const std::string& folder)
{
    return Outstanding().Out(folder);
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
    // The row is known to exist here, so the list is not empty: of three entries, row 0 cannot go
    // up and row 2 cannot go down.
    if (direction == MoveDirection::Up ? row == 0 : row + 1 == list.size())
        return std::nullopt;
    const size_t target = direction == MoveDirection::Up ? row - 1 : row + 1;
    std::swap(list[row], list[target]);
    // After the swap the moved entry stands at target. The neighbour it displaced keeps its
    // planned name.
    list[target].NewName.clear();
    return target;
}

std::optional<size_t> MoveEntryTo(RenameList& list, size_t row, size_t to)
{
    if (row >= list.size() || to >= list.size() || row == to)
        return std::nullopt;
    const auto from = list.begin() + static_cast<std::ptrdiff_t>(row);
    const auto place = list.begin() + static_cast<std::ptrdiff_t>(to);
    if (row < to)
        std::rotate(from, from + 1, place + 1);
    else
        std::rotate(place, from, from + 1);
    list[to].NewName.clear();
    return to;
}

bool HasNewNames(const RenameList& list)
{
    for (const RenameEntry& entry : list)
        if (!entry.NewName.empty())
            return true;
    return false;
}

} // namespace parvane
