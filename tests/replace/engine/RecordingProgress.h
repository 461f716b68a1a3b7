/*
 * Turns the notifications of an engine run into lines of text that tests can compare, and runs the
 * engine with its entry lists given as text. Each callback passes through one recording step,
 * which can also ask for a stop at a chosen event. Result texts, outcomes and causes of failed
 * rewrites are kept apart as well, for tests that don't need the full sequence. The scan fills the
 * outcome's files and the processing then works on them, both reporting to the same recorder and
 * obeying its stop source.
 */
#pragma once
// Records every notification of a run as one line of text, in order.

#include "replace/ReplaceEngine.h"

#include <algorithm>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace parvane::test {

class RecordingProgress : public ReplaceProgress {
public:
    void StatusChanged(const std::string& text) override { Record("status " + text); }
    // The reason is left out of the event, so tests see only which folder was skipped.
    void FolderSkipped(const std::string& path, const std::string&) override
    {
        Record("skipped " + path);
    }
    void FileListed(const std::string& path) override { Record("listed " + path); }
    void FileStarted(int32_t index) override { Record("started " + std::to_string(index)); }
    void FileResult(int32_t index, const FileStepResult& result) override
    {
        Record("result " + std::to_string(index) + " " + result.text);
        results.push_back(result.text);
        outcomes.push_back(result.outcome);
    }
    // The cause goes to its own list, so the event line depends on the path alone.
    void RewriteFailed(const std::string& path, const std::string& cause) override
    {
        Record("rewrite failed " + path);
        causes.push_back(cause);
    }
    // The hook runs after the event is stored, so it can already see this file as done.
    void FileDone(int32_t index) override
    {
        Record("done " + std::to_string(index));
        if (onFileDone)
            onFileDone(index);
    }

    std::vector<std::string> events;
    std::vector<std::string> results; // the result texts, in order
    std::vector<FileOutcome> outcomes;
    std::vector<std::string> causes; // of the failed rewrites, in order
    std::function<void(int32_t)> onFileDone;
    std::string stopOn; // a stop is asked for right after this event
    // A requested stop cannot be taken back, so a run after a stop needs a new recorder.
    std::stop_source stop;
    bool Saw(const std::string& event) const
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

private:
    void Record(std::string event)
    {
        // The comparison must come before the move below, which leaves event without a dependable
        // value.
        if (event == stopOn)
            stop.request_stop();
        events.push_back(std::move(event));
    }
};

// A whole run as the window makes it.
struct RunOutcome {
    colFiles files;
    int32_t total = 0;
    RecordingProgress progress;
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const clsFile& file : files)
            paths.push_back(file.FilePath());
        return paths;
    }
};

// Set stopOn, onFileDone or hooks on the outcome before the call, since both steps run to their
// end inside it. Both take a token from the same source, so a stop asked for during the scan is
// still in force when processing begins. A second call with the same outcome adds to its recorded
// events but overwrites total.
inline void RunEngine(RunOutcome& outcome, const std::string& folder, const std::string& extensions,
    const std::string& exclude, bool subfolders, const std::string& phrase,
    const std::string& replacement, ReplaceMode mode, const EngineOptions& options = {})
{
    ScanFolder(folder, ParseValueList(extensions), ParseValueList(exclude), subfolders,
        outcome.files, outcome.progress, outcome.progress.stop.get_token(), options.threads);
    outcome.total = ProcessFiles(outcome.files, phrase, replacement, mode, outcome.progress,
        outcome.progress.stop.get_token(), options);
}

} // namespace parvane::test
