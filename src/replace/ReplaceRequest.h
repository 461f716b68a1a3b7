#pragma once
// One find and replace run as the window and the command line ask for it: the folder, the
// filters, the phrase and its replacement; the values a new window starts with, the input checks
// in their order with their messages and questions, and the texts of the run.

#include "common/Cores.h"
#include "common/ToolRequest.h"
#include "replace/ReplaceEngine.h"
#include "replace/TextMatcher.h"

#include <optional>

#include <functional>
#include <string>
#include <vector>

namespace parvane {

struct ReplaceRequest {
    std::string folder;
    std::string extensions; // as typed: "txt;htm"
    std::string exclude; // name beginnings to leave out, as typed
    bool includeSubfolders = true;
    std::string findPhrase;
    std::string replacement;
    ReplaceMode mode = ReplaceMode::FindOnly;
    bool matchCase = false; // find only the phrase's exact bytes
    bool regex = false; // the phrase is a regular expression, the replacement its template
    bool wholeWord = false; // a match counts only between non-word characters
    bool preserveCase = false; // each replacement takes the case of what it replaces (not with
                               // Match case)
    bool dryRun = false; // replacing: say what would be replaced, and write nothing
    unsigned threads = UsableCores(); // the threads that list folders and read files
    // Replacing: asked with the listed files before the first is changed; false ends the run
    // there, with nothing changed (the history's question when not every original can be kept).
    std::function<bool(const colFiles& listed)> beforeChanges;

    // What a new window starts with: the remembered folder, extensions and exclusions ("Replace"
    // section), sub-folders included, empty phrases, case ignored, a thread per core.
    static ReplaceRequest FromSettings();

    // The input checks of the mode in their fixed order; the two questions of Find and replace
    // are asked through ask, the last one with what the replace will do when that is known
    // (plan: a dry run's matches and files). The first refusal, or nothing when the run may
    // start. A dry run asks nothing.
    struct Plan {
        int64_t matches = 0;
        int32_t files = 0;
    };
    CheckResult Check(const AskQuestion& ask, const std::optional<Plan>& plan = {}) const;
    // The checks without the closing question, and the closing question alone: the window
    // counts what the replace will do in between.
    CheckResult CheckInputs(const AskQuestion& ask) const;
    CheckResult Confirm(const AskQuestion& ask, const std::optional<Plan>& plan) const;

    // What the engine searches for.
    SearchSpec Spec() const;
};

// The closing question before a replace: "Replace {m} matches in {f} files?" and the sentence
// that asks to verify it.
std::string ConfirmationText(const ReplaceRequest::Plan& plan);

// What a run came to, beyond the rows.
struct ReplaceRunSummary {
    int32_t total = 0; // the closing total
    int32_t filesReplaced = 0; // files with matches replaced (or, a dry run, to be replaced)
    std::vector<std::string> skippedFolders; // the folders that could not be listed: path, reason
    int32_t unreadableFiles = 0;
    int32_t notRegularFiles = 0; // a pipe, socket, device or folder where a file was listed
    int32_t rewriteFailures = 0;
    int32_t linksOutside = 0; // links to files outside the folder that held the phrase
    int32_t changedFiles = 0; // changed by another program while the run had them
    bool stopped = false; // a stop was asked for: the rows are incomplete
    bool declined = false; // beforeChanges said no: nothing was changed

    // Something was skipped or failed (the command line's exit status 1).
    bool AnythingFailed() const
    {
        return !skippedFolders.empty() || unreadableFiles > 0 || notRegularFiles > 0
            || rewriteFailures > 0 || linksOutside > 0 || changedFiles > 0;
    }
};

// The run of a checked request: lists the files into list, tells ScanFinished, then (unless a
// stop was asked for) counts or replaces in each, with every notification sent to progress.
ReplaceRunSummary RunReplace(const ReplaceRequest& request, colFiles& list,
    ReplaceProgress& progress, std::stop_token stop = {});

// Remembers a value of the window ("Folder", "Extensions", "Exclude") while "SaveFormValues" is
// on; read before every write, since the options dialog may change it while the window is open.
// The files whose originals the history must be able to keep before a Find and Replace:
// every listed file, or (onlyRewritten) those the request would rewrite, found by reading them
// as a dry run does. The room check asks the second only when the first does not fit: most
// files of a tree rarely hold the phrase.
std::vector<std::string> FilesToKeep(const ReplaceRequest& request, const colFiles& listed,
    bool onlyRewritten, std::stop_token stop = {});

void SaveReplaceFormValue(const char* key, const std::string& value);

// A check box of the window as it was left ("MatchCase", "ShowOnlyMatches", "Regex",
// "WholeWord", "PreserveCase"); off when never stored. Stored as SaveReplaceFormValue stores.
bool RememberedReplaceFlag(const char* key);

// "Finds" or "Replaces": the result column's caption after a run of the mode.
const char* ResultColumnCaption(ReplaceMode mode);

// "Can't open {path}. It is possibly open in another application or you don't have permissions
// to modify the file.", then the cause the engine gave ("The disk is full.") when there is one.
std::string RewriteFailedMessage(const std::string& path, const std::string& cause = {});

// What a run had to leave out, for the message at its end; empty when nothing was.
std::string LeftOutMessage(const ReplaceRunSummary& summary);

} // namespace parvane
