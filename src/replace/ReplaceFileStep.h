#pragma once
// One listed file's step: open it (never through a link it should not pass), count the phrase
// a window at a time and, in replace mode, write its new content. Runs on a worker thread and
// notifies nobody: what it came to goes back to the thread that reports it, in order. The new
// content takes the file's place only in Commit, which may run on another thread, so that the
// flushes of several files overlap.

#include "replace/PhraseMatcher.h"
#include "replace/ReplaceEngine.h"

#include <exception>
#include <memory>
#include <string>

namespace parvane {

struct FileStepOutcome {
    FileStepResult result;
    std::string rewriteFailure; // not empty: the rewrite failed, for this reason (FsCause)
    // The new content, written and not yet in the file's place; result is what the file comes
    // to once Commit has put it there.
    std::unique_ptr<RewriteHandle> pending;
    int64_t count = 0; // of the pending rewrite
};

// Flushes the pending new content and puts it in the file's place, and sets the outcome to
// what that came to (replaced, changed during the run, or a failed rewrite). Never throws.
void Commit(FileStepOutcome& outcome) noexcept;

// What an exception that escaped a file's step comes to: a row that says nothing was replaced
// (or, counting, that the file could not be read) and why. Never throws.
FileStepOutcome StepFailure(ReplaceMode mode, std::exception_ptr failure) noexcept;

// Opens a listed file to be searched: its own file, or where a link leads. Replacing, a link is
// followed only to a file inside the folder, which is then what a rewrite changes (target);
// target is empty for a link out of the folder, which is still read. Throws FsError.
std::unique_ptr<ReadHandle> OpenListedFile(
    const clsFile& file, bool replacing, std::optional<TreePath>& target);

// Reads the file up to the size it had when opened: no read is spent on finding its end, and a
// file that grows meanwhile is taken as it was (a rewrite then finds it changed).
WindowedSearch::Read ReaderOf(ReadHandle& handle, int64_t& left);

// Each worker has its own: the matcher's lowered copy and the window are reused file after file.
class FileStep {
public:
    // dryRun: replacing, everything but the rewrite itself (whether it could be made is
    // checked), and the rows in the conditional.
    FileStep(const SearchSpec& spec, ReplaceMode mode, bool dryRun = false);

    // sameAs: the first name of the file when an earlier record is the same file (replacing),
    // else null.
    FileStepOutcome Run(const clsFile& file, const std::string* sameAs = nullptr);

private:
    FileStepOutcome Read(const clsFile& file);
    FileStepOutcome Rewrite(const TreePath& target, ReadHandle& read, int64_t count);

    std::unique_ptr<TextMatcher> matcher_;
    WindowedSearch search_;
    ReplaceMode mode_;
    bool dryRun_;
};

// A row's text, or a closing text, as a dry run says it: "3 matches would be replaced".
std::string InTheConditional(std::string text);

} // namespace parvane
