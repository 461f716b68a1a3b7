#pragma once
// The find and replace engine: lists the files of a folder tree by extension and exclusions,
// counts a phrase in each without regard to case and, in replace mode, rewrites the files that
// hold it. Files are bytes; no byte outside a match ever changes. All access through gFSO().
//
// The walk and the files may be spread over several threads; every notification still comes on
// the calling thread, in the order one thread gives, so rows, messages and reports are the same
// for any number of threads.

#include "common/FileSystem.h"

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

    // Where the scan found the file: the length of the chosen folder at the start of FilePath,
    // whether the entry is a link, and the inode the listing gave (0 when unknown). A record
    // added by hand has none; its own folder then stands for the chosen one.
    void SetFound(size_t rootSize, bool isLink, uint64_t inode);
    // The file below the chosen folder, for the file-system layer's operations that never pass
    // a link inside it.
    TreePath Place() const;
    bool IsLink() const { return isLink_; }
    uint64_t Inode() const { return inode_; }
    // The scan found a named pipe, socket or device (or a link to one): never opened, its row
    // says it was not searched.
    void MarkNotRegular() { notRegular_ = true; }
    bool IsNotRegular() const { return notRegular_; }

private:
    std::string filePath_;
    int32_t replacements_ = 0;
    bool isLink_ = false;
    bool notRegular_ = false;
    size_t rootSize_ = 0; // 0: not found by a scan
    uint64_t inode_ = 0;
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
    Unreadable, // could not be read (vanished, no right to read it)
    NotRegular, // a named pipe, socket or device was listed (never opened), or one (or a
                // folder) stands where a file was listed
    LinkOutside, // a link to a file outside the chosen folder, which is never rewritten
    Changed, // another program changed the file while the run had it; left as it now is
    SameFile, // another name of a file an earlier row already took (a hard link, or a link to
              // a file of the tree); nothing more is counted or replaced
};

// A file's result: its outcome, what it adds to the total, and the text its row shows.
struct FileStepResult {
    FileOutcome outcome = FileOutcome::Empty;
    int64_t matches = 0; // found, or really replaced; 0 for a failed step
    std::string text;
};

// The notifications of a run, sent synchronously on the thread that called ScanFolder or
// ProcessFiles, in the order of the listing whatever the number of threads. For each listed
// file, once its step is over, in this order: StatusChanged("Working - {path}"), FileStarted,
// then (a failed rewrite only) RewriteFailed, then exactly one FileResult, then FileDone.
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
    // The file's result. In replace mode it is sent once the file has been rewritten: its new
    // content is on the disk under its name.
    virtual void FileResult(int32_t index, const FileStepResult& result)
    {
        (void)index;
        (void)result;
    }
    // The file could not be rewritten; it is left as it was. cause says why in the user's words
    // ("The disk is full."). A window may hold the run here until the user has seen the
    // message; the other threads go on meanwhile with the files after it, at most a few files
    // a thread ahead, and a stop asked for meanwhile starts no file after those.
    virtual void RewriteFailed(const std::string& path, const std::string& cause)
    {
        (void)path;
        (void)cause;
    }
    virtual void FileDone(int32_t index) { (void)index; }
};

// The tail of the result text of a file that held the phrase but could not be rewritten
// ("3 matches found, but the file could not be rewritten; nothing was replaced").
inline constexpr const char* kRewriteFailedText
    = " matches found, but the file could not be rewritten; nothing was replaced";
// The tails of the result texts of a file that held the phrase and was a link to a file outside
// the folder, or was changed by another program during the run.
inline constexpr const char* kLinkOutsideText
    = " matches found, but the file is a link to a file outside the folder; nothing was replaced";
inline constexpr const char* kChangedText = " matches found, but the file was changed by another "
                                            "program during the run; nothing was replaced";
// The tail of the result text of a file that another program had open for writing.
inline constexpr const char* kOpenElsewhereText
    = " matches found, but it is possibly open in another application; nothing was replaced";
// The result text of a second name of one file (a hard link, a link to a file of the tree):
// kSameFileText, the first name's path, kSameFileTail.
inline constexpr const char* kSameFileText = "The same file as ";
inline constexpr const char* kSameFileTail = "; its matches are in that row";
// The start of the result text of a listed file that could not be read, followed by the reason.
inline constexpr const char* kUnreadableText = "Could not read the file: ";
// The result text of a listed file that is no longer a regular file.
inline constexpr const char* kNotRegularText = "Could not read the file: it is not a regular file";
// The result text of a named pipe, socket or device the scan listed.
inline constexpr const char* kNotSearchedText = "Not a regular file: not searched";

// How a run spreads and matches.
struct EngineOptions {
    // 1: the walk and the files on the calling thread, one after another (replacing, the
    // flushes of the rewritten files still overlap on threads of their own)
    unsigned threads = 1;
    bool matchCase = false; // the phrase's exact bytes only
    bool regex = false; // the phrase is a regular expression (checked with CheckSearchSpec)
    bool wholeWord = false; // a match counts only between non-word characters
    bool preserveCase = false; // each replacement takes the case of what it replaces
    // Replacing: everything a real run does but putting the new contents in place; the rows
    // say what a real run would do ("3 matches would be replaced").
    bool dryRun = false;
};

// Lists the folder's own files that pass the filters, then (with includeSubfolders) each
// sub-folder that is not excluded, depth first. Named pipes, sockets and devices that pass
// the filters are listed among the files, marked (clsFile::IsNotRegular), and never opened. Links
// to folders are never entered, and no folder below the chosen one is reached through a link. With
// several threads the folders are listed ahead, in parallel, and handed over in this order.
// `folders`, when given (made for `threads` workers), keeps the folders listed open for the run's
// ProcessFiles given the same.
void ScanFolder(const std::string& folder, const std::vector<std::string>& extensions,
    const std::vector<std::string>& exclusions, bool includeSubfolders, colFiles& list,
    ReplaceProgress& progress, std::stop_token stop = {}, unsigned threads = 1,
    OpenFolders* folders = nullptr);

// Counts, and in replace mode replaces, the phrase in every listed file and sets each record's
// Replacements. A file that could not be read or rewritten gets 0 and adds nothing. Returns the
// total of what was found, or really replaced (32-bit, held at its largest value rather than
// wrapping). The stop token is asked before each folder's scan and before each file: once a
// stop is asked for no file starts, and the files already started are finished and reported.
//
// Files are read a window at a time, so a file of any size needs no more memory than the
// window. A link to a file is read where it leads; in replace mode it is rewritten only when
// that lies inside the chosen folder. A rewrite replaces the file only if it is still as it was
// read; its flush overlaps with those of the files after it, and the file is reported once its
// new content is flushed and in its place. A file met under several names (a link and its
// target inside the folder, hard links) is counted and worked on once, under the first; the
// later names' rows say so (FileOutcome::SameFile). Whatever a file's step throws becomes that
// file's row: nothing is replaced, and the reason is given.
// `folders`, when given (made for options.threads workers), holds the folders the listing kept
// open; else the run keeps its own.
int32_t ProcessFiles(colFiles& list, const std::string& findPhrase, const std::string& replacement,
    ReplaceMode mode, ReplaceProgress& progress, std::stop_token stop = {},
    const EngineOptions& options = {}, OpenFolders* folders = nullptr);

// Every occurrence of findPhrase, without regard to case (or of its exact bytes), replaced from
// the left without overlapping; the bytes between matches are kept exactly.
std::string ReplaceText(std::string_view text, std::string_view findPhrase,
    std::string_view replacement, bool matchCase = false);

} // namespace parvane
