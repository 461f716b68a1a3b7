#pragma once
// The find and replace engine: lists the files of a folder tree by extension and exclusions,
// counts a phrase in each without regard to case and, in replace mode, rewrites the files that
// hold it. Files are bytes; no byte outside a match ever changes. All access through gFSO().

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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
    { }
    const std::string& FilePath() const { return filePath_; }
    void SetFilePath(std::string path) { filePath_ = std::move(path); }
    int32_t Replacements() const { return replacements_; }
    void SetReplacements(int32_t count) { replacements_ = count; }

private:
    std::string filePath_;
    int32_t replacements_ = 0;
};

// The ordered records of one run; Item and Remove count from 1. Range-for walks them in order.
class colFiles {
public:
    // Throws std::invalid_argument for a key already in use (nothing is added then).
    clsFile& Add(std::string filePath, int32_t replacements, const std::string& key = {});
    clsFile& Item(int32_t index); // throws std::out_of_range
    clsFile& Item(const std::string& key); // throws std::out_of_range
    int32_t Count() const;
    void Remove(int32_t index); // throws std::out_of_range
    void Remove(const std::string& key); // throws std::out_of_range
    std::vector<clsFile>::iterator begin() { return records_.begin(); }
    std::vector<clsFile>::iterator end() { return records_.end(); }
    std::vector<clsFile>::const_iterator begin() const { return records_.begin(); }
    std::vector<clsFile>::const_iterator end() const { return records_.end(); }

private:
    std::vector<clsFile> records_;
    std::vector<std::string> keys_; // parallel to records_, "" when none
    std::unordered_map<std::string, size_t> byKey_;
};

enum class ReplaceMode { FindOnly, FindAndReplace };

// What one listed file's step came to.
enum class FileOutcome : uint8_t {
    Empty, // "File has 0 size"
    Counted, // "{n} matches found" (Find only)
    Replaced, // "{n} matches replaced"
    RewriteFailed, // held the phrase but could not be rewritten; nothing was replaced
    Unreadable, // could not be read (vanished, no right to read it, not a regular file)
};

// A file's result: its outcome, what it adds to the total, and the text its row shows.
struct FileStepResult {
    FileOutcome outcome = FileOutcome::Empty;
    int64_t matches = 0; // found, or really replaced; 0 for a failed step
    std::string text;
};

// The notifications of a run, sent synchronously on the thread that runs it. For each listed
// file, in this order: StatusChanged("Working - {path}"), FileStarted, then (a failed rewrite
// only) RewriteFailed, then exactly one FileResult, then FileDone.
class ReplaceProgress {
public:
    virtual ~ReplaceProgress() = default;
    // "Scanning - {folder}", "Working - {path}", and the closing total.
    virtual void StatusChanged(const std::string& text) { (void)text; }
    // A folder that could not be listed; the scan goes on without it. description names the
    // path and the reason ("cannot open folder /x: Permission denied").
    virtual void FolderSkipped(const std::string& path, const std::string& description)
    {
        (void)path;
        (void)description;
    }
    virtual void FileListed(const std::string& path) { (void)path; }
    // The scan has ended with count listed files (RunReplace only).
    virtual void ScanFinished(int32_t count) { (void)count; }
    virtual void FileStarted(int32_t index) { (void)index; }
    // The file's result. In replace mode it is sent once the file has been rewritten.
    virtual void FileResult(int32_t index, const FileStepResult& result)
    {
        (void)index;
        (void)result;
    }
    // The file could not be rewritten; it is left as it was. description names the reason. A
    // window may hold the run here until the user has seen the message.
    virtual void RewriteFailed(const std::string& path, const std::string& description)
    {
        (void)path;
        (void)description;
    }
    virtual void FileDone(int32_t index) { (void)index; }
};

// The tail of the result text of a file that held the phrase but could not be rewritten
// ("3 matches found, but the file could not be rewritten; nothing was replaced").
inline constexpr const char* kRewriteFailedText
    = " matches found, but the file could not be rewritten; nothing was replaced";
// The start of the result text of a listed file that could not be read, followed by the reason.
inline constexpr const char* kUnreadableText = "Could not read the file: ";

// Lists the folder's own files that pass the filters, then (with includeSubfolders) each
// sub-folder that is not excluded, depth first. Links to folders are never entered.
void ScanFolder(const std::string& folder, const std::vector<std::string>& extensions,
    const std::vector<std::string>& exclusions, bool includeSubfolders, colFiles& list,
    ReplaceProgress& progress, std::stop_token stop = {});

// Counts, and in replace mode replaces, the phrase in every listed file and sets each record's
// Replacements. A file that could not be read or rewritten gets 0 and adds nothing. Returns the
// total of what was found, or really replaced (32-bit, held at its largest value rather than
// wrapping). The stop token is asked before each folder's scan and after each file.
int32_t ProcessFiles(colFiles& list, const std::string& findPhrase, const std::string& replacement,
    ReplaceMode mode, ReplaceProgress& progress, std::stop_token stop = {});

// Every occurrence of findPhrase, without regard to case, replaced from the left without
// overlapping; the bytes between matches are kept exactly.
std::string ReplaceText(
    std::string_view text, std::string_view findPhrase, std::string_view replacement);

} // namespace parvane
