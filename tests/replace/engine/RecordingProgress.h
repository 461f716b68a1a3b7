#pragma once
// Records every notification of a run as one line of text, in order.

#include "replace/ReplaceEngine.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace parvane::test {

class RecordingProgress : public ReplaceProgress {
public:
    void StatusChanged(const std::string& text) override { events.push_back("status " + text); }
    void FolderSkipped(const std::string& path, const std::string&) override
    {
        events.push_back("skipped " + path);
    }
    void FileListed(const std::string& path) override { events.push_back("listed " + path); }
    void FileStarted(int32_t index) override
    {
        events.push_back("started " + std::to_string(index));
    }
    void FileResult(int32_t index, const std::string& text) override
    {
        events.push_back("result " + std::to_string(index) + " " + text);
        results.push_back(text);
    }
    void RewriteFailed(const std::string& path, const std::string&) override
    {
        events.push_back("rewrite failed " + path);
    }
    void FileDone(int32_t index) override
    {
        events.push_back("done " + std::to_string(index));
        if (onFileDone)
            onFileDone(index);
    }
    bool StopRequested() override { return stopWhen && stopWhen(); }

    std::vector<std::string> events;
    std::vector<std::string> results; // the result texts, in order
    std::function<void(int32_t)> onFileDone;
    std::function<bool()> stopWhen;
    bool Saw(const std::string& event) const
    {
        return std::find(events.begin(), events.end(), event) != events.end();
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

inline void RunEngine(RunOutcome& outcome, const std::string& folder, const std::string& extensions,
    const std::string& exclude, bool subfolders, const std::string& phrase,
    const std::string& replacement, ReplaceMode mode)
{
    ScanFolder(folder, ParseValueList(extensions), ParseValueList(exclude), subfolders,
        outcome.files, outcome.progress);
    outcome.total = ProcessFiles(outcome.files, phrase, replacement, mode, outcome.progress);
}

} // namespace parvane::test
