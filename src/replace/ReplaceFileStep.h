#pragma once
// One listed file's step: open it (never through a link it should not pass), count the phrase
// a window at a time and, in replace mode, rewrite it. Runs on a worker thread and notifies
// nobody: what it came to goes back to the thread that reports it, in order.

#include "replace/PhraseMatcher.h"
#include "replace/ReplaceEngine.h"

#include <string>

namespace parvane {

struct FileStepOutcome {
    FileStepResult result;
    std::string rewriteFailure; // not empty: the rewrite failed, for this reason (FsCause)
};

// Each worker has its own: the matcher's lowered copy and the window are reused file after file.
class FileStep {
public:
    FileStep(const std::string& phrase, const std::string& replacement, ReplaceMode mode,
        bool matchCase);

    FileStepOutcome Run(const clsFile& file);

private:
    FileStepOutcome Rewrite(const TreePath& target, ReadHandle& read, int64_t count);

    PhraseMatcher matcher_;
    WindowedSearch search_;
    const std::string& replacement_;
    ReplaceMode mode_;
};

} // namespace parvane
