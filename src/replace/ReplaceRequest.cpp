/*
 * Turns a find and replace request into a checked run and words its messages. Check passes the
 * inputs through CheckInputs and then, for a real replace, through Confirm; an empty result means
 * go ahead, and a refusal ends the sequence. RunReplace then scans the folder into the caller's
 * list and processes that list, with SummaryProgress between engine and caller to fill the summary
 * that LeftOutMessage puts into words. Spec and OptionsOf derive what is checked and what is run
 * from the same request fields, so the two must stay in step.
 */
#include "replace/ReplaceRequest.h"

#include "common/FileSystem.h"
#include "common/Settings.h"
#include "common/TextCase.h"
#include "common/Utf8.h"

#include <algorithm>
#include <optional>

namespace parvane {

namespace {

const QString kSection = QStringLiteral("Replace");

// A key that was never stored reads as an empty string, which CheckInputs refuses for the folder
// and extensions and RememberedReplaceFlag takes as off.
std::string Remembered(const char* key)
{
    return ToUtf8(ReadSetting(kSection, QString::fromLatin1(key), QString()));
}

CheckMessage Refuse(const char* text, const char* focus = "")
{
    return Refusal(text, MsgIcon::Exclamation, focus);
}

} // namespace

// Only these three texts come from the settings; all other fields keep their member initialisers,
// so a fresh request is a Find only one.
ReplaceRequest ReplaceRequest::FromSettings()
{
    ReplaceRequest request;
    request.folder = Remembered("Folder");
    request.extensions = Remembered("Extensions");
    request.exclude = Remembered("Exclude");
    return request;
}

// Match case overrides preserve case: with both set, the spec carries preserveCase as false.
// OptionsOf applies the same rule, so the check judges the search that will run.
SearchSpec ReplaceRequest::Spec() const
{
    return SearchSpec {
        findPhrase, replacement, matchCase, regex, wholeWord, preserveCase && !matchCase};
}

std::string ConfirmationText(const ReplaceRequest::Plan& plan)
{
    return "Replace " + std::to_string(plan.matches) + " matches in " + std::to_string(plan.files)
        + " files?\n\nPlease verify that you want to do the replacement.";
}

// The order decides which message the user sees when several inputs are wrong, and no question is
// asked before the folder, extensions and phrase have passed.
CheckResult ReplaceRequest::CheckInputs(const AskQuestion& ask) const
{
    const bool findOnly = mode == ReplaceMode::FindOnly;
    if (folder.empty())
        return Refuse("Please select the path to find files in.");
    if (!gFSO().FolderExists(folder))
        return Refuse("Please path you selected does not exist.");
    if (extensions.empty())
        return Refuse(
            "Please select the extensions of the files you want to search in.", "txtExtensions");
    // These two rules on the extension text hold for Find only; Find and replace lets an asterisk
    // or comma through to the scan.
    if (findOnly && extensions.find('*') != std::string::npos)
        return Refuse(
            "Do not use the asterisk wildcard when specifying extensions.", "txtExtensions");
    if (findOnly && extensions.find(',') != std::string::npos)
        return Refuse(
            "Separate multiple file extensions with semi-colons, not commas.", "txtExtensions");
    if (findPhrase.empty())
        return Refuse("Please specify the text string to find.", "txtFind");
    // Evaluated once but reported at two points: a problem with the phrase is refused at once,
    // while one in another field waits until the empty replacement question and the comparison of
    // both texts are done.
    const SpecProblem problem = CheckSearchSpec(Spec(), !findOnly);
    if (findOnly || (!problem.text.empty() && std::string_view(problem.field) == "txtFind")) {
        if (!problem.text.empty())
            return Refuse(problem.text.c_str(), problem.field);
        return std::nullopt;
    }

    // A refusal without text still counts as a refusal, so the caller stops without a message to
    // show; std::nullopt here would let the run start.
    const CheckMessage declined = Refusal({});
    if (replacement.empty() && !dryRun
        && !ask(Question(
            "Are you sure you want to replace the 'find string' with nothing?", MsgButtons::YesNo)))
        return declined;
    // Compared as the engine matches: exactly with Match case, else lower-cased alike. A
    // pattern and its replacement are not the same kind of text.
    if (!regex
        && (matchCase ? findPhrase == replacement
                      : ToLowerUtf8(findPhrase) == ToLowerUtf8(replacement)))
        return Refuse("Your find and replace text strings are the same.", "txtReplace");
    if (!problem.text.empty())
        return Refuse(problem.text.c_str(), problem.field);
    return std::nullopt;
}

// CheckInputs may already have asked about an empty replacement, so a real replace can put two
// questions to the user.
CheckResult ReplaceRequest::Check(const AskQuestion& ask, const std::optional<Plan>& plan) const
{
    if (CheckResult refusal = CheckInputs(ask))
        return refusal;
    if (mode == ReplaceMode::FindOnly || dryRun)
        return std::nullopt;
    return Confirm(ask, plan);
}

// With a plan of 12 matches in 3 files the question opens "Replace 12 matches in 3 files?";
// without one only the request to verify is shown.
CheckResult ReplaceRequest::Confirm(const AskQuestion& ask, const std::optional<Plan>& plan) const
{
    const std::string verify = plan
        ? ConfirmationText(*plan)
        : std::string("Please verify that you want to do the replacement.");
    if (!ask(Question(verify.c_str(), MsgButtons::OkCancel)))
        return Refusal({});
    return std::nullopt;
}

namespace {

// Passes every notification on and notes what the summary needs.
class SummaryProgress final : public ReplaceProgress {
public:
    SummaryProgress(ReplaceProgress& inner, ReplaceRunSummary& summary)
        : inner_(inner)
        , summary_(summary)
    { }
    void StatusChanged(const std::string& text) override { inner_.StatusChanged(text); }
    void FolderSkipped(const std::string& path, const std::string& description) override
    {
        // Only the description is kept, and LeftOutMessage prints it as it stands.
        summary_.skippedFolders.push_back(description);
        inner_.FolderSkipped(path, description);
    }
    void FileListed(const std::string& path) override { inner_.FileListed(path); }
    void ScanFinished(int32_t count) override { inner_.ScanFinished(count); }
    void FileStarted(int32_t index) override { inner_.FileStarted(index); }
    void FileResult(int32_t index, const FileStepResult& result) override
    {
        // Outcomes without a counter of their own give null and are merely passed on.
        if (int32_t* counter = CounterOf(result.outcome))
            ++*counter;
        if (result.outcome == FileOutcome::Replaced && result.matches > 0)
            ++summary_.filesReplaced;
        inner_.FileResult(index, result);
    }
    // Not counted here: FileResult counts the outcome RewriteFailed, and a second count would
    // report one file twice.
    void RewriteFailed(const std::string& path, const std::string& cause) override
    {
        inner_.RewriteFailed(path, cause);
    }
    void FileDone(int32_t index) override { inner_.FileDone(index); }

private:
    int32_t* CounterOf(FileOutcome outcome) const
    {
        switch (outcome) {
        case FileOutcome::Unreadable:
            return &summary_.unreadableFiles;
        case FileOutcome::NotRegular:
            return &summary_.notRegularFiles;
        case FileOutcome::RewriteFailed:
            return &summary_.rewriteFailures;
        case FileOutcome::LinkOutside:
            return &summary_.linksOutside;
        case FileOutcome::Changed:
            return &summary_.changedFiles;
        case FileOutcome::Empty:
        case FileOutcome::Counted:
        case FileOutcome::Replaced:
        case FileOutcome::SameFile:
            break;
        }
        return nullptr;
    }

    // Both references must outlive this object; RunReplace declares the summary first for that
    // reason.
    ReplaceProgress& inner_;
    ReplaceRunSummary& summary_;
};

} // namespace

// The values are positional, so their order must follow the fields of EngineOptions.
EngineOptions OptionsOf(const ReplaceRequest& request)
{
    return {request.threads, request.matchCase, request.regex, request.wholeWord,
        request.preserveCase && !request.matchCase, request.dryRun};
}

ReplaceRunSummary RunReplace(
    const ReplaceRequest& request, colFiles& list, ReplaceProgress& progress, std::stop_token stop)
{
    ReplaceRunSummary summary;
    SummaryProgress noting(progress, summary);
    // The folders the listing opened are kept for the files' work, which then opens few again;
    // not across a question, while which a folder may be moved (even out of the chosen one):
    // the work then finds each folder by its name again.
    std::optional<OpenFolders> listed;
    // A thread count of 0 still gives one place, which the scan's calling thread uses as worker 0.
    listed.emplace(std::max(1u, request.threads));
    ScanFolder(request.folder, ParseValueList(request.extensions), ParseValueList(request.exclude),
        request.includeSubfolders, list, noting, stop, request.threads, &*listed);
    noting.ScanFinished(list.Count());
    // A stop during the scan skips the question and also the processing below. A "no" returns at
    // once, with total still 0 and stopped false.
    if (request.mode == ReplaceMode::FindAndReplace && request.beforeChanges) {
        listed.reset();
        if (!stop.stop_requested() && !request.beforeChanges(list)) {
            summary.declined = true;
            return summary;
        }
    }
    if (!stop.stop_requested())
        summary.total = ProcessFiles(list, request.findPhrase, request.replacement, request.mode,
            noting, stop, OptionsOf(request), listed ? &*listed : nullptr);
    // Read last, so that a stop during the scan, the question or the processing marks the rows as
    // incomplete.
    summary.stopped = stop.stop_requested();
    return summary;
}

std::vector<std::string> FilesToKeep(
    const ReplaceRequest& request, const colFiles& listed, bool onlyRewritten, std::stop_token stop)
{
    std::vector<std::string> paths;
    if (!onlyRewritten) {
        paths.reserve(static_cast<size_t>(listed.Count()));
        for (const clsFile& file : listed)
            paths.push_back(file.FilePath());
        return paths;
    }
    // The processing records its counts in the list it is given, so it gets one of its own and the
    // caller's stays const. Forcing dryRun keeps this pass from writing, whatever the request
    // says.
    colFiles read = listed;
    ReplaceProgress quiet;
    EngineOptions options = OptionsOf(request);
    options.dryRun = true;
    ProcessFiles(read, request.findPhrase, request.replacement, ReplaceMode::FindAndReplace, quiet,
        stop, options);
    for (const clsFile& file : read)
        if (file.Replacements() > 0)
            paths.push_back(file.FilePath());
    return paths;
}

// SaveFormValues counts as on when it was never stored; while it is off, the value stored earlier
// stays as it is.
void SaveReplaceFormValue(const char* key, const std::string& value)
{
    if (SettingTrueFalse(ReadSetting(kSection, QStringLiteral("SaveFormValues"), 1)))
        WriteSetting(kSection, QString::fromLatin1(key), FromUtf8(value));
}

// Any stored text other than exactly "1" reads as off.
bool RememberedReplaceFlag(const char* key)
{
    return Remembered(key) == "1";
}

const char* ResultColumnCaption(ReplaceMode mode)
{
    return mode == ReplaceMode::FindOnly ? "Finds" : "Replaces";
}

std::string RewriteFailedMessage(const std::string& path, const std::string& cause)
{
    std::string text = "Can't open " + path
        + ". It is possibly open in another application or you don't have permissions to "
          "modify the file.";
    if (!cause.empty())
        text.append(" ").append(cause);
    return text;
}

// At most ten folders are named: with 12 skipped, ten descriptions are followed by "and 2 more.",
// with 10 there is no such line.
std::string LeftOutMessage(const ReplaceRunSummary& summary)
{
    constexpr size_t kShown = 10;
    std::string text;
    // The line break goes before each part but the first, so the text neither starts nor ends with
    // one and stays empty when nothing was left out.
    const auto line = [&text](const std::string& part) {
        if (!text.empty())
            text += '\n';
        text += part;
    };
    const std::vector<std::string>& folders = summary.skippedFolders;
    if (!folders.empty()) {
        line(std::to_string(folders.size()) + " folder(s) could not be searched:");
        for (size_t i = 0; i < folders.size() && i < kShown; ++i)
            line(folders[i]);
        if (folders.size() > kShown)
            line("and " + std::to_string(folders.size() - kShown) + " more.");
    }
    if (summary.unreadableFiles > 0)
        line(std::to_string(summary.unreadableFiles)
            + " file(s) could not be read; their rows say why.");
    if (summary.notRegularFiles > 0)
        line(std::to_string(summary.notRegularFiles)
            + " listed file(s) are not regular files (a pipe, socket, device or folder) and "
              "were not searched.");
    if (summary.linksOutside > 0)
        line(std::to_string(summary.linksOutside)
            + " file(s) are links to files outside the folder; nothing was replaced in them.");
    if (summary.changedFiles > 0)
        line(std::to_string(summary.changedFiles)
            + " file(s) were changed by another program during the run; they were left as they "
              "are now.");
    return text;
}

} // namespace parvane
