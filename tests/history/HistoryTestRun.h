#pragma once
// A find and replace run recorded in the history, for the history's tests.

#include "history/History.h"
#include "history/RunJournal.h"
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

} // namespace parvane::test
