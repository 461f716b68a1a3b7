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

// Each worker has its own: the matcher's lowered copy and the window are reused file after file.
class FileStep {
public:
    FileStep(const std::string& phrase, const std::string& replacement, ReplaceMode mode,
        bool matchCase);

    // sameAs: the first name of the file when an earlier record is the same file (replacing),
    // else null.
    FileStepOutcome Run(const clsFile& file, const std::string* sameAs = nullptr);

private:
    FileStepOutcome Read(const clsFile& file);
    FileStepOutcome Rewrite(const TreePath& target, ReadHandle& read, int64_t count);

    PhraseMatcher matcher_;
    WindowedSearch search_;
    const std::string& replacement_;
    ReplaceMode mode_;
};

} // namespace parvane
