#pragma once
// The find and replace engine: lists the files of a folder tree by extension and exclusions,
// counts a phrase in each without regard to case and, in replace mode, rewrites the files that
// hold it. Files are bytes; no byte outside a match ever changes. All access through gFSO().

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace parvane {

std::vector<std::string> ParseValueList(std::string_view text);
bool IsExtensionIncluded(std::string_view fileName, const std::vector<std::string>& entries);
bool IsNameExcluded(std::string_view name, const std::vector<std::string>& entries);

// One listed file and its count.
class clsFile {
public:
    clsFile() = default;
    clsFile(std::string path, int32_t replacements)
        : filePath_(std::move(path))
        , replacements_(replacements)
    {
    }
    const std::string& FilePath() const { return filePath_; }
    void SetFilePath(std::string path) { filePath_ = std::move(path); }
    int32_t Replacements() const { return replacements_; }
    void SetReplacements(int32_t count) { replacements_ = count; }

private:
    std::string filePath_;
    int32_t replacements_ = 0;
};

// The ordered records of one run; Item and Remove count from 1.
class colFiles {
public:
    // Throws std::invalid_argument for a key already in use (nothing is added then).
    clsFile& Add(std::string filePath, int32_t replacements, const std::string& key = {});
    clsFile& Item(int32_t index);           // throws std::out_of_range
    clsFile& Item(const std::string& key);  // throws std::out_of_range
    int32_t Count() const;
    void Remove(int32_t index);             // throws std::out_of_range
    void Remove(const std::string& key);    // throws std::out_of_range
    std::vector<clsFile>::iterator begin() { return records_.begin(); }
    std::vector<clsFile>::iterator end() { return records_.end(); }

private:
    std::vector<clsFile> records_;
    std::vector<std::string> keys_; // parallel to records_, "" when none
    std::unordered_map<std::string, size_t> byKey_;
};

enum class ReplaceMode { FindOnly, FindAndReplace };

// The notifications of a run, sent synchronously on the caller's thread.
class ReplaceProgress {
public:
    virtual ~ReplaceProgress() = default;
    virtual void StatusChanged(const std::string& text) { (void)text; }
    virtual void FileListed(const std::string& path) { (void)path; }
    virtual void FileStarted(int32_t index) { (void)index; }
    virtual void FileResult(int32_t index, const std::string& text) { (void)index; (void)text; }
    // The file could not be rewritten; it is left as it was. description names the reason.
    virtual void RewriteFailed(const std::string& path, const std::string& description)
    {
        (void)path;
        (void)description;
    }
    virtual void FileDone(int32_t index) { (void)index; }
    // Asked between files: true stops the run after the current file.
    virtual bool StopRequested() { return false; }
};

void ScanFolder(const std::string& folder, const std::vector<std::string>& extensions,
                const std::vector<std::string>& exclusions, bool includeSubfolders,
                colFiles& list, ReplaceProgress& progress);

// Returns the total of what was found, or really replaced.
int32_t ProcessFiles(colFiles& list, const std::string& findPhrase, const std::string& replacement,
                     ReplaceMode mode, ReplaceProgress& progress);

// Every occurrence of findPhrase, without regard to case, replaced from the left without
// overlapping; the bytes between matches are kept exactly.
std::string ReplaceText(std::string_view text, std::string_view findPhrase,
                        std::string_view replacement);

} // namespace parvane
