// parvane-cli replace: the find and replace window's run without the window.

#include "cli/CliCommands.h"

#include "cli/CliArgs.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "common/Settings.h"
#include "common/TextCase.h"
#include "replace/ReplaceEngine.h"
#include "replace/ReplaceReport.h"

#include <map>
#include <optional>
#include <set>

namespace parvane::cli {

namespace {

const char* const kReplaceUsage
    = "Usage: parvane-cli replace FOLDER [--ext TEXT] [--exclude TEXT] [--subfolders 0|1]\n"
      "                           --find PHRASE [--replace TEXT] [--report FILE]\n"
      "Without --replace the phrase is only counted; with it (an empty TEXT included) every\n"
      "occurrence is replaced. --ext and --exclude default to the find and replace window's\n"
      "remembered texts; sub-folders are searched unless --subfolders 0.\n";

struct ReplaceOptions {
    std::optional<std::string> folder;
    std::optional<std::string> extensions;
    std::optional<std::string> exclude;
    std::optional<std::string> subfolders;
    std::optional<std::string> findPhrase;
    std::optional<std::string> replacement;
    std::optional<std::string> report;
    bool help = false;
};

// Reads the arguments; on bad usage returns the reason.
std::optional<std::string> ParseOptions(const Args& args, ReplaceOptions& options)
{
    const std::map<std::string, std::optional<std::string> ReplaceOptions::*> valued = {
        {"--ext", &ReplaceOptions::extensions},
        {"--exclude", &ReplaceOptions::exclude},
        {"--subfolders", &ReplaceOptions::subfolders},
        {"--find", &ReplaceOptions::findPhrase},
        {"--replace", &ReplaceOptions::replacement},
        {"--report", &ReplaceOptions::report},
    };
    std::set<std::string> names;
    for (const auto& entry : valued)
        names.insert(entry.first);
    ParsedArgs parsed;
    if (std::string usage = ParseArgs(args, names, parsed); !usage.empty())
        return usage;
    options.help = parsed.help;
    for (const auto& [name, value] : parsed.options) {
        std::optional<std::string>& field = options.*(valued.at(name));
        if (field)
            return "the option " + name + " is given twice";
        field = value;
    }
    if (parsed.positional.size() > 1)
        return "more than one folder given ('" + parsed.positional[1] + "')";
    if (!parsed.positional.empty())
        options.folder = parsed.positional.front();
    if (options.subfolders && *options.subfolders != "0" && *options.subfolders != "1")
        return "--subfolders takes 0 or 1";
    if (!options.help && !options.folder)
        return "no folder given";
    return std::nullopt;
}

std::string RememberedText(const char* key)
{
    return ReadSetting("Replace", key, QString()).toStdString();
}

// The window's input checks, in its order; the two questions are answered yes. Returns the
// message of the first check that fails.
std::optional<std::string> CheckInput(const std::string& folder, const std::string& extensions,
    const std::string& findPhrase, const std::optional<std::string>& replacement)
{
    const bool findOnly = !replacement.has_value();
    if (folder.empty())
        return "Please select the path to find files in.";
    if (!gFSO().FolderExists(folder))
        return "Please path you selected does not exist.";
    if (extensions.empty())
        return "Please select the extensions of the files you want to search in.";
    if (findOnly && extensions.find('*') != std::string::npos)
        return "Do not use the asterisk wildcard when specifying extensions.";
    if (findOnly && extensions.find(',') != std::string::npos)
        return "Separate multiple file extensions with semi-colons, not commas.";
    if (findPhrase.empty())
        return "Please specify the text string to find.";
    if (!findOnly && ToLowerUtf8(findPhrase) == ToLowerUtf8(*replacement))
        return "Your find and replace text strings are the same.";
    return std::nullopt;
}

// Prints each file's line as its step ends, and notes every failure.
class CliProgress : public ReplaceProgress {
public:
    CliProgress(const colFiles& list, std::ostream& out, std::ostream& err)
        : list_(list)
        , out_(out)
        , err_(err)
    { }

    void StatusChanged(const std::string& text) override { lastStatus_ = text; }
    void FolderSkipped(const std::string&, const std::string& description) override
    {
        err_ << description << "\n";
        failed_ = true;
    }
    void FileResult(int32_t, const std::string& text) override
    {
        result_ = text;
        if (text.starts_with(kUnreadableText))
            failed_ = true;
    }
    void RewriteFailed(const std::string& path, const std::string& description) override
    {
        err_ << "Can't open " << path
             << ". It is possibly open in another application or you don't have permissions to "
                "modify the file. ("
             << description << ")\n";
        failed_ = true;
    }
    void FileDone(int32_t index) override
    {
        const std::string& path = ListedPath(index);
        out_ << path << '\t' << result_ << '\n';
        rows_.push_back({path, result_});
    }

    const std::string& ListedPath(int32_t index) const
    {
        return (list_.begin() + (index - 1))->FilePath();
    }
    bool Failed() const { return failed_; }
    const std::string& LastStatus() const { return lastStatus_; }
    std::vector<std::vector<std::string>>& Rows() { return rows_; }

private:
    const colFiles& list_;
    std::ostream& out_;
    std::ostream& err_;
    std::string lastStatus_;
    std::string result_;
    bool failed_ = false;
    std::vector<std::vector<std::string>> rows_;
};

} // namespace

int RunReplace(const Args& args, std::ostream& out, std::ostream& err)
{
    ReplaceOptions options;
    if (const auto problem = ParseOptions(args, options)) {
        err << "parvane-cli replace: " << *problem << "\n\n" << kReplaceUsage;
        return 2;
    }
    if (options.help) {
        out << kReplaceUsage;
        return 0;
    }
    const std::string folder = *options.folder;
    const std::string extensions = options.extensions.value_or(RememberedText("Extensions"));
    const std::string exclude = options.exclude.value_or(RememberedText("Exclude"));
    const bool includeSubfolders = options.subfolders.value_or("1") == "1";
    const std::string findPhrase = options.findPhrase.value_or(std::string());
    if (const auto message = CheckInput(folder, extensions, findPhrase, options.replacement)) {
        err << *message << "\n";
        return 2;
    }
    const ReplaceMode mode
        = options.replacement ? ReplaceMode::FindAndReplace : ReplaceMode::FindOnly;
    const std::string replacement = options.replacement.value_or(std::string());

    colFiles list;
    CliProgress progress(list, out, err);
    ScanFolder(folder, ParseValueList(extensions), ParseValueList(exclude), includeSubfolders, list,
        progress);
    ProcessFiles(list, findPhrase, replacement, mode, progress);
    out << progress.LastStatus() << "\n";
    out.flush();

    bool failed = progress.Failed();
    if (options.report) {
        ReplaceReportInput report;
        report.title = "Find and Replace";
        report.folder = folder;
        report.extensions = extensions;
        report.exclude = exclude;
        report.findPhrase = findPhrase;
        report.replacement = replacement;
        report.results = ReplaceResultList(
            mode == ReplaceMode::FindOnly ? "Finds" : "Replaces", std::move(progress.Rows()));
        try {
            WriteTextFile(*options.report, true, BuildReplaceReport(report));
        } catch (const FsError& error) {
            err << "parvane-cli replace: the report was not written: " << error.description()
                << "\n";
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

} // namespace parvane::cli
