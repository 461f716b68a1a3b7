#include "replace/ReplaceEngine.h"

#include "common/General.h"
#include "common/OrderedWork.h"
#include "common/TextCase.h"
#include "replace/PhraseMatcher.h"
#include "replace/ReplaceFileStep.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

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

void clsFile::SetFound(size_t rootSize, bool isLink, uint64_t inode)
{
    rootSize_ = rootSize;
    isLink_ = isLink;
    inode_ = inode;
}

TreePath clsFile::Place() const
{
    const std::string_view path = filePath_;
    if (rootSize_ == 0 || rootSize_ >= path.size()) {
        const size_t slash = path.rfind('/');
        if (slash == std::string_view::npos)
            return TreePath {".", filePath_};
        return TreePath {std::string(path.substr(0, slash == 0 ? 1 : slash)),
            std::string(path.substr(slash + 1))};
    }
    const size_t relative = path[rootSize_ - 1] == '/' ? rootSize_ : rootSize_ + 1;
    return TreePath {std::string(path.substr(0, rootSize_)), std::string(path.substr(relative))};
}

void colFiles::Remove(const std::string& key)
{
    const auto found = byKey_.find(key);
    if (found == byKey_.end())
        throw std::out_of_range("colFiles: no record with the key '" + key + "'");
    Remove(static_cast<int32_t>(found->second + 1));
}

// ---- processing -------------------------------------------------------------------------

bool IsShortfall(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::Empty:
    case FileOutcome::Counted:
    case FileOutcome::Replaced:
        return false;
    case FileOutcome::RewriteFailed:
    case FileOutcome::Unreadable:
    case FileOutcome::NotRegular:
    case FileOutcome::LinkOutside:
    case FileOutcome::Changed:
        break;
    }
    return true;
}

namespace {

constexpr size_t kNoEarlier = std::numeric_limits<size_t>::max();

int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// For each record, the nearest earlier one that may be the same file (the same inode in the
// listing: a link and its target, hard links), or kNoEarlier. Inodes of different devices may
// coincide; such files then merely wait for each other.
std::vector<size_t> EarlierSameFile(const colFiles& list)
{
    std::vector<size_t> earlier;
    earlier.reserve(static_cast<size_t>(list.Count()));
    std::unordered_map<uint64_t, size_t> last;
    size_t index = 0;
    for (const clsFile& file : list) {
        size_t before = kNoEarlier;
        if (file.Inode() != 0) {
            const auto [at, added] = last.try_emplace(file.Inode(), index);
            if (!added) {
                before = at->second;
                at->second = index;
            }
        }
        earlier.push_back(before);
        ++index;
    }
    return earlier;
}

} // namespace

int32_t ProcessFiles(colFiles& list, const std::string& findPhrase, const std::string& replacement,
    ReplaceMode mode, ReplaceProgress& progress, std::stop_token stop, const EngineOptions& options)
{
    const size_t count = static_cast<size_t>(list.Count());
    const unsigned threads = std::max(1u, options.threads);
    std::vector<std::unique_ptr<FileStep>> steps(threads);
    // A rewrite must see what an earlier record of the same file did: it waits for it.
    const std::vector<size_t> earlier = mode == ReplaceMode::FindAndReplace && threads > 1
        ? EarlierSameFile(list)
        : std::vector<size_t>();
    std::unique_ptr<std::atomic<bool>[]> finished(
        earlier.empty() ? nullptr : new std::atomic<bool>[count]());
    const auto records = list.begin();

    OpenFolders folders; // each folder opened once for all its files
    const std::function<FileStepOutcome(size_t, unsigned)> work = [&](size_t i, unsigned worker) {
        const OpenFolders::Use use(folders);
        std::unique_ptr<FileStep>& step = steps[worker];
        if (!step)
            step = std::make_unique<FileStep>(findPhrase, replacement, mode, options.matchCase);
        if (!finished)
            return step->Run(records[static_cast<ptrdiff_t>(i)]);
        if (earlier[i] != kNoEarlier)
            finished[earlier[i]].wait(false);
        struct Finish {
            std::atomic<bool>& flag;
            ~Finish()
            {
                flag = true;
                flag.notify_all();
            }
        } finish {finished[i]};
        return step->Run(records[static_cast<ptrdiff_t>(i)]);
    };
    int64_t total = 0;
    const std::function<void(size_t, FileStepOutcome&)> deliver
        = [&](size_t i, FileStepOutcome& done) {
              const int32_t index = static_cast<int32_t>(i + 1);
              clsFile& record = records[static_cast<ptrdiff_t>(i)];
              progress.StatusChanged("Working - " + record.FilePath());
              progress.FileStarted(index);
              if (done.result.outcome == FileOutcome::RewriteFailed)
                  progress.RewriteFailed(record.FilePath(), done.rewriteFailure);
              progress.FileResult(index, done.result);
              record.SetReplacements(Clamp32(done.result.matches));
              total += done.result.matches;
              progress.FileDone(index);
          };
    // Finished files waiting for their turn hold only their results, so counting may run far
    // ahead of the reports. Replacing keeps close to them: while a failed rewrite's message
    // holds the reports, only a few files a thread go on being rewritten.
    const size_t window = (mode == ReplaceMode::FindOnly ? 64 : 4) * static_cast<size_t>(threads);
    RunInOrder<FileStepOutcome>(count, threads, work, deliver, stop, window);

    const std::string sum = std::to_string(Clamp32(total));
    progress.StatusChanged(mode == ReplaceMode::FindOnly ? sum + " total matches were found"
                                                         : sum + " total matches were replaced");
    return Clamp32(total);
}

std::string ReplaceText(std::string_view text, std::string_view findPhrase,
    std::string_view replacement, bool matchCase)
{
    PhraseMatcher matcher(findPhrase, matchCase);
    std::string result;
    matcher.Replace(text, replacement, result);
    return result;
}

} // namespace parvane
