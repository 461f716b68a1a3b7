#include "replace/ReplaceEngine.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "common/TextCase.h"
#include "replace/PhraseMatcher.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>

namespace parvane {

// ---- entry lists ------------------------------------------------------------------------

std::vector<std::string> ParseValueList(std::string_view text)
{
    std::string rest = ToLowerUtf8(text);
    rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
    if (!rest.empty() && rest.back() == ';')
        rest.pop_back();
    std::vector<std::string> entries;
    if (rest.empty())
        return entries;
    size_t start = 0;
    for (;;) {
        const size_t end = rest.find(';', start);
        entries.push_back(rest.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return entries;
}

bool IsExtensionIncluded(std::string_view fileName, const std::vector<std::string>& entries)
{
    const std::string extension = ToLowerUtf8(GetFileExtension(fileName));
    return std::any_of(entries.begin(), entries.end(),
        [&](const std::string& entry) { return ToLowerUtf8(entry) == extension; });
}

bool IsNameExcluded(std::string_view name, const std::vector<std::string>& entries)
{
    // Lower-cased UTF-8 is compared as bytes: a byte prefix that ends on a character boundary
    // is the same as a prefix of whole characters.
    const std::string lowered = ToLowerUtf8(name);
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
        return std::string_view(lowered).starts_with(ToLowerUtf8(entry));
    });
}

// ---- records ----------------------------------------------------------------------------

clsFile& colFiles::Add(std::string filePath, int32_t replacements, const std::string& key)
{
    if (!key.empty()) {
        if (byKey_.count(key) != 0)
            throw std::invalid_argument("colFiles: the key '" + key + "' is already in use");
        byKey_.emplace(key, records_.size());
    }
    records_.emplace_back(std::move(filePath), replacements);
    keys_.push_back(key);
    return records_.back();
}

clsFile& colFiles::Item(int32_t index)
{
    if (index < 1 || index > Count())
        throw std::out_of_range("colFiles: no record number " + std::to_string(index));
    return records_[static_cast<size_t>(index - 1)];
}

clsFile& colFiles::Item(const std::string& key)
{
    const auto found = byKey_.find(key);
    if (found == byKey_.end())
        throw std::out_of_range("colFiles: no record with the key '" + key + "'");
    return records_[found->second];
}

int32_t colFiles::Count() const
{
    return static_cast<int32_t>(records_.size());
}

void colFiles::Remove(int32_t index)
{
    if (index < 1 || index > Count())
        throw std::out_of_range("colFiles: no record number " + std::to_string(index));
    const size_t at = static_cast<size_t>(index - 1);
    if (!keys_[at].empty())
        byKey_.erase(keys_[at]);
    records_.erase(records_.begin() + static_cast<ptrdiff_t>(at));
    keys_.erase(keys_.begin() + static_cast<ptrdiff_t>(at));
    for (size_t later = at; later < keys_.size(); ++later)
        if (!keys_[later].empty())
            byKey_[keys_[later]] = later;
}

void colFiles::Remove(const std::string& key)
{
    const auto found = byKey_.find(key);
    if (found == byKey_.end())
        throw std::out_of_range("colFiles: no record with the key '" + key + "'");
    Remove(static_cast<int32_t>(found->second + 1));
}

// ---- the scan ---------------------------------------------------------------------------

void ScanFolder(const std::string& folder, const std::vector<std::string>& extensions,
    const std::vector<std::string>& exclusions, bool includeSubfolders, colFiles& list,
    ReplaceProgress& progress, std::stop_token stop)
{
    if (stop.stop_requested())
        return;
    progress.StatusChanged("Scanning - " + folder);
    FolderListing listing;
    try {
        listing = gFSO().ListFolder(folder, ListDetail::Kinds);
    } catch (const FsError& error) {
        progress.FolderSkipped(folder, error.description());
        return;
    }
    for (const EntryInfo& file : listing.files) {
        // A dangling link is listed too: processing then says that it cannot be read.
        if (IsExtensionIncluded(file.name, extensions) && !IsNameExcluded(file.name, exclusions)) {
            const std::string& path = list.Add(JoinPath(folder, file.name), 0).FilePath();
            progress.FileListed(path);
        }
    }
    if (!includeSubfolders)
        return;
    for (const EntryInfo& sub : listing.folders) {
        if (sub.isLink || IsNameExcluded(sub.name, exclusions))
            continue;
        ScanFolder(JoinPath(folder, sub.name), extensions, exclusions, includeSubfolders, list,
            progress, stop);
        if (stop.stop_requested())
            return;
    }
}

// ---- processing -------------------------------------------------------------------------

namespace {

int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

std::string ReasonOf(const FsError& error)
{
    return error.number() != 0 ? std::generic_category().message(error.number())
                               : error.description();
}

// Reads, counts and (in replace mode) rewrites one file. The buffers live across files.
class FileStep {
public:
    FileStep(const std::string& phrase, const std::string& replacement, ReplaceMode mode)
        : matcher_(phrase)
        , replacement_(replacement)
        , mode_(mode)
    { }

    FileStepResult Run(const std::string& path, ReplaceProgress& progress)
    {
        try {
            const EntryInfo info = gFSO().GetInfo(path);
            const uint32_t type = info.mode & S_IFMT;
            if (type != 0 && type != S_IFREG) // replaced by a pipe or a folder since the scan
                return Unreadable("it is not a regular file");
            if (info.size == 0)
                return {FileOutcome::Empty, 0, "File has 0 size"};
            content_ = gFSO().ReadFile(path);
        } catch (const FsError& error) {
            return Unreadable(ReasonOf(error));
        } catch (const std::bad_alloc&) {
            return Unreadable("not enough memory to hold it");
        } catch (const std::exception& error) {
            return Unreadable(error.what());
        }
        matcher_.SetText(content_);
        const int64_t count = matcher_.Count();
        const std::string n = std::to_string(Clamp32(count));
        if (mode_ == ReplaceMode::FindOnly)
            return {FileOutcome::Counted, count, n + " matches found"};
        if (count > 0) {
            try {
                matcher_.Replace(replacement_, rewritten_);
                gFSO().RewriteFile(path, rewritten_);
            } catch (const FsError& error) {
                return RewriteFailed(path, n, error.description(), progress);
            } catch (const std::bad_alloc&) {
                return RewriteFailed(
                    path, n, "not enough memory to build the new content", progress);
            } catch (const std::exception& error) {
                return RewriteFailed(path, n, error.what(), progress);
            }
        }
        return {FileOutcome::Replaced, count, n + " matches replaced"};
    }

private:
    static FileStepResult Unreadable(const std::string& reason)
    {
        return {FileOutcome::Unreadable, 0, kUnreadableText + reason};
    }
    static FileStepResult RewriteFailed(const std::string& path, const std::string& count,
        const std::string& description, ReplaceProgress& progress)
    {
        progress.RewriteFailed(path, description);
        return {FileOutcome::RewriteFailed, 0, count + kRewriteFailedText};
    }

    PhraseMatcher matcher_;
    const std::string& replacement_;
    ReplaceMode mode_;
    std::string content_;
    std::string rewritten_;
};

} // namespace

int32_t ProcessFiles(colFiles& list, const std::string& findPhrase, const std::string& replacement,
    ReplaceMode mode, ReplaceProgress& progress, std::stop_token stop)
{
    FileStep step(findPhrase, replacement, mode);
    int64_t total = 0;
    const int32_t count = list.Count();
    for (int32_t i = 1; i <= count; ++i) {
        const std::string path = list.Item(i).FilePath();
        progress.StatusChanged("Working - " + path);
        progress.FileStarted(i);
        const FileStepResult result = step.Run(path, progress);
        progress.FileResult(i, result);
        list.Item(i).SetReplacements(Clamp32(result.matches));
        total += result.matches;
        progress.FileDone(i);
        if (i < count && stop.stop_requested())
            break;
    }
    const std::string sum = std::to_string(Clamp32(total));
    progress.StatusChanged(mode == ReplaceMode::FindOnly ? sum + " total matches were found"
                                                         : sum + " total matches were replaced");
    return Clamp32(total);
}

std::string ReplaceText(
    std::string_view text, std::string_view findPhrase, std::string_view replacement)
{
    PhraseMatcher matcher(findPhrase);
    matcher.SetText(text);
    std::string result;
    matcher.Replace(replacement, result);
    return result;
}

} // namespace parvane
