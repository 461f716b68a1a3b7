#pragma once
// A find and replace run and a rename recorded in the history, for the history's tests.

#include "history/History.h"
#include "history/RunJournal.h"
#include "rename/RenameRun.h"
#include "replace/ReplaceRequest.h"

#include <memory>
#include <string>

namespace parvane::test {

// Replaces `from` by `to` in the *.txt files of folder, journaled; the journal is finished
// unless `unfinished` takes it (a run whose process ends before its end).
inline ReplaceRunSummary ReplaceIn(const std::string& folder, History& history, const char* from,
    const char* to, std::unique_ptr<RunJournal>* keep = nullptr, unsigned threads = 1,
    std::unique_ptr<RunJournal>* unfinished = nullptr)
{
    ReplaceRequest request;
    request.folder = folder;
    request.extensions = "txt";
    request.findPhrase = from;
    request.replacement = to;
    request.mode = ReplaceMode::FindAndReplace;
    request.threads = threads;
    std::unique_ptr<RunJournal> journal = history.BeginRun({"replace", folder, {folder}, "", 0});
    ReplaceProgress progress;
    colFiles list;
    ReplaceRunSummary summary;
    {
        const JournalScope scope(journal.get());
        summary = RunReplace(request, list, progress);
    }
    if (unfinished) {
        *unfinished = std::move(journal);
        return summary;
    }
    journal->Finish();
    if (keep)
        *keep = std::move(journal);
    return summary;
}

// Renames the list's ticked entries in place in folder, journaled (as the window does, the
// plan looks at the folder again).
inline RenameRunResult RenameIn(const std::string& folder, History& history, const RenameList& list)
{
    std::unique_ptr<RunJournal> journal = history.BeginRun({"rename", folder, {folder}, "", 0});
    RenameRunResult result;
    {
        const JournalScope scope(journal.get());
        result = RenameFiles(folder, list, false);
    }
    journal->Finish();
    return result;
}

} // namespace parvane::test
