// parvane-cli's help texts keep the grammar its manual page and completion are made from, and
// the completion, sourced into a real bash, offers what each place takes.

#include "CliRun.h"
#include "TestDir.h"

#include "clidocs/HelpText.h"

#include <QProcess>
#include <cctype>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

namespace parvane::test {
namespace {

using clidocs::CommandHelp;
using clidocs::Synopsis;

CliRun Cli(const QStringList& args)
{
    return RunCli(QStringLiteral(PARVANE_CLI_PATH), args);
}

std::set<std::string> OptionNames(const Synopsis& synopsis)
{
    std::set<std::string> names;
    for (const clidocs::Option& option : synopsis.options)
        names.insert(option.name);
    return names;
}

// Every "--name" the texts mention anywhere.
std::set<std::string> MentionedOptions(const std::string& text)
{
    std::set<std::string> names;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < text.size()
            && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
            ++end;
        if (end > at + 2 && (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))))
            names.insert(text.substr(at, end - at));
    }
    return names;
}

TEST(CliDocs, EveryCommandsHelpAgreesWithTheListAndTheParser)
{
    const CliRun main = Cli({"--help"});
    ASSERT_EQ(main.status, 0);
    const auto commands = clidocs::ListCommands(main.out);
    ASSERT_GE(commands.size(), 7u) << main.out;
    std::vector<std::pair<std::string, CommandHelp>> helps;
    std::set<std::string> mentioned = MentionedOptions(main.out);
    for (const auto& [name, listed] : commands) {
        const QString command = QString::fromStdString(name);
        const CliRun help = Cli({command, "--help"});
        ASSERT_EQ(help.status, 0) << name;
        mentioned.merge(MentionedOptions(help.out));
        helps.emplace_back(listed, clidocs::ParseCommandHelp(help.out));
        EXPECT_EQ(helps.back().second.name, name) << help.out;
    }
    mentioned.erase("--help");
    for (const auto& [listed, parsed] : helps) {
        const std::string& name = parsed.name;
        const QString command = QString::fromStdString(name);
        // The main list and the command's own text name the same options.
        EXPECT_EQ(OptionNames(clidocs::ParseSynopsis(listed)), OptionNames(parsed.synopsis))
            << name << ": the synopsis under Commands: in CliMain.cpp differs from the command's";
        // Every option the text names is one the command knows ("--help" after it stops
        // before any work).
        for (const clidocs::Option& option : parsed.synopsis.options) {
            QStringList args {command, QString::fromStdString(option.name)};
            if (option.value)
                args << QStringLiteral("1");
            const CliRun run = Cli(args << QStringLiteral("--help"));
            EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("unknown option")))
                << name << " " << option.name;
        }
        // And an option the texts mention elsewhere is one the command refuses, unless its
        // synopsis names it (the second "--help" is there for an option that takes a value).
        const std::set<std::string> own = OptionNames(parsed.synopsis);
        for (const std::string& option : mentioned) {
            if (own.count(option))
                continue;
            const CliRun run = Cli({command, QString::fromStdString(option), "--help", "--help"});
            EXPECT_THAT(run.err, ::testing::HasSubstr("unknown option"))
                << name << " takes " << option << ", which its synopsis does not name";
        }
    }
}

std::string ReadAll(const char* path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The window program, started where there is no display.
CliRun WithoutDisplay(const QStringList& args)
{
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QLatin1String(variable));
    return RunProgram(QStringLiteral(PARVANE_PROGRAM_PATH), args, noDisplay);
}

TEST(CliDocs, OneVersionInTheProgramTheMetainfoAndThePages)
{
    const std::string version = PARVANE_PROJECT_VERSION;
    EXPECT_EQ(Cli({"--version"}).out, "parvane-cli " + version + "\n");
    // The window program answers without a display, Qt's own options given or not.
    for (const QStringList& args : {QStringList {"--version"}, {"-platform", "xcb", "--version"}}) {
        const CliRun run = WithoutDisplay(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Parvane " + version + "\n");
    }
    for (const char* help : {"--help", "--help-all"}) {
        SCOPED_TRACE(help);
        const CliRun run = WithoutDisplay({QLatin1String(help)});
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.out, ::testing::HasSubstr("Usage:"));
    }
    EXPECT_THAT(ReadAll(PARVANE_METAINFO_PATH),
        ::testing::HasSubstr("<release version=\"" + version + "\""));
    for (const char* page : {PARVANE_MAN_PAGE, PARVANE_CLI_MAN_PAGE})
        EXPECT_THAT(ReadAll(page), ::testing::HasSubstr("\"Parvane " + version + "\""));
}

// An option the window program does not know is refused with Qt's own words, before Qt looks
// for a display (without one it would end the program first).
TEST(CliDocs, TheWindowProgramRefusesAnUnknownOptionWithoutADisplay)
{
    for (const QStringList& args : {QStringList {"--bogus"}, {"-bogus"}, {"-reverse", "--bogus"},
             {"--style=fusion", "--bogus", "--version"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = WithoutDisplay(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Parvane: Unknown option 'bogus'.\n");
        EXPECT_EQ(run.out, "");
    }
}

class Completion : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.MakeFolder("alpha");
        dir.MakeFolder("beta");
        dir.MakeFile("notes.txt", "x");
    }

    // The words bash offers for the last of words, each in <>, sorted.
    std::string Offered(const QStringList& words)
    {
        const QString script
            = QStringLiteral("source \"$1\" && cd \"$2\" && shift 2 && COMP_WORDS=(\"$@\") "
                             "&& COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _parvane_cli "
                             "&& if ((${#COMPREPLY[@]})); then mapfile -d '' -t sorted "
                             "< <(printf '%s\\0' \"${COMPREPLY[@]}\" | LC_ALL=C sort -z) "
                             "&& printf '<%s>' \"${sorted[@]}\"; fi");
        QProcess bash;
        bash.start(QStringLiteral("bash"),
            QStringList {QStringLiteral("-c"), script, QStringLiteral("bash"),
                QStringLiteral(PARVANE_COMPLETION_PATH), QString::fromStdString(dir.path()),
                QStringLiteral("parvane-cli")}
                + words);
        if (!bash.waitForFinished(30000))
            return "(bash did not end)";
        return bash.readAllStandardOutput().trimmed().toStdString()
            + bash.readAllStandardError().toStdString();
    }

    TestDir dir;
};

TEST_F(Completion, CommandsOptionsValuesAndFolders)
{
    struct Case {
        QStringList words;
        const char* offered;
    };
    const Case cases[] = {
        {{"comp"}, "<compare>"}, {{"--v"}, "<--version>"},
        {{"compare", "--fix", ""}, "<source><target>"},
        {{"compare", "--fix", "=", "t"}, "<target>"}, // --fix=t, split by bash at the "="
        {{"dirdisplay", "--format", "x"}, "<xml>"},
        {{"dirdisplay", "FOLDER", "--subfolders", ""}, "<0><1>"},
        {{"compare", ""}, "<alpha><beta>"}, // folders, not the file
        {{"compare", "alpha", "--subfolders", "0", "b"}, "<beta>"}, // option values are not folders
        {{"replace", "--report", "n"}, "<notes.txt>"},
        {{"replace", "--find", ""}, ""}, // free text: nothing to offer
        {{"rename", "--pr"}, "<--prefix><--preserve>"},
        {{"compare", "alpha", "beta", "--he"}, "<--help>"},
        {{"drives", ""}, "<--help><--report>"}, // no argument left: the options
        {{"compare", "--", "-"}, ""}, // after "--" every word is a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(Offered(c.words), c.offered) << c.words.join(' ').toStdString();
}

} // namespace
} // namespace parvane::test
