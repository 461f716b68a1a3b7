/*
 * Splits semicolon-separated filter lists into entries and tests names against them, keeps a run's
 * records reachable by number or key, and replaces a phrase in a string held in memory. The
 * records sit in two parallel vectors plus a map from key to position, which adding and removing
 * must change together. A record splits its path at the folder length stored by SetFound, so that
 * call has to come before Place for the chosen folder to be used.
 */
#include "replace/ReplaceEngine.h"

#include "common/General.h"
#include "common/TextCase.h"
#include "replace/PhraseMatcher.h"

#include <algorithm>
#include <stdexcept>

namespace parvane {

// ---- entry lists ------------------------------------------------------------------------

std::vector<std::string> ParseValueList(std::string_view text)
{
    std::string rest = ToLowerUtf8(text);
    rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
    // Only one closing separator is dropped: "Txt; C++;" gives "txt" and "c++", while the empty
    // entry inside "a;;b" is kept.
    if (!rest.empty() && rest.back() == ';')
        rest.pop_back();
    std::vector<std::string> entries;
    if (rest.empty())
        return entries;
    size_t start = 0;
    for (;;) {
        const size_t end = rest.find(';', start);
        // For the last entry end is npos, and substr cuts the oversized length to what is left.
        entries.push_back(rest.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return entries;
}

bool IsExtensionIncluded(std::string_view fileName, const std::vector<std::string>& entries)
{
    // The whole extension must be equal, so an empty list includes nothing.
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
    // The key is checked before anything changes, and it maps to the zero-based position the new
    // record is about to take.
    if (!key.empty()) {
        if (byKey_.count(key) != 0)
            throw std::invalid_argument("colFiles: the key '" + key + "' is already in use");
        byKey_.emplace(key, records_.size());
    }
    records_.emplace_back(std::move(filePath), replacements);
    keys_.push_back(key);
    // The reference points into a vector: a later Add or Remove can invalidate it.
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
    // Every later record has moved down one place, so its key must be mapped anew. Removing record
    // 2 of 4 gives at = 1, and the former records 3 and 4 now map to 1 and 2.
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
    // Without a usable folder length the path splits at its last slash: "/a" gives "/" and "a",
    // and a bare "a" gives "." and "a".
    if (rootSize_ == 0 || rootSize_ >= path.size()) {
        const size_t slash = path.rfind('/');
        if (slash == std::string_view::npos)
            return TreePath {".", filePath_};
        return TreePath {std::string(path.substr(0, slash == 0 ? 1 : slash)),
            std::string(path.substr(slash + 1))};
    }
    // A root ending in a slash already includes the separator. With root size 5, "/data/sub/a.txt"
    // gives "/data" and "sub/a.txt"; with size 1, "/a/b" gives "/" and "a/b".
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

std::string ReplaceText(std::string_view text, std::string_view findPhrase,
    std::string_view replacement, bool matchCase)
{
    PhraseMatcher matcher(findPhrase, matchCase, Replacement(replacement, false, false));
    std::string result;
    // This is only a starting capacity; longer replacements make the string grow.
    result.reserve(text.size());
    StringSink sink(result);
    matcher.Replace(text, sink);
    return result;
}

} // namespace parvane
