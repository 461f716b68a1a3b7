// parvane-cli dirdisplay, run as a program: the window's checks as refusals, the outputs on
// standard output or in a file, the settings it starts from, and what it says about folders,
// files and stylesheets it cannot read.

#include "CliRun.h"
#include "DisplayTestTree.h"
#include "TestEnvironment.h"
#include "common/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace parvane::test {
namespace {

using ::testing::HasSubstr;

// Runs the dirdisplay command with args appended. The environment starts empty, not as a copy of
// this process's, and names UTC and the C.UTF-8 locale. PARVANE_DATA_DIR is added only when
// dataDir is not empty, so the other calls leave the choice of data folder to the program.
CliRun Display(const QStringList& args, const QString& dataDir = QString())
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (!dataDir.isEmpty())
        environment.insert(QStringLiteral("PARVANE_DATA_DIR"), dataDir);
    return RunCli(QStringLiteral(PARVANE_CLI_PATH),
        QStringList {QStringLiteral("dirdisplay")} + args, environment);
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

class CliDirDisplay : public ::testing::Test {
protected:
    // The program takes its starting values from the same settings the window remembers, so a
    // value left by one test would change the defaults of the next. Clearing on both sides also
    // protects whatever runs after this fixture.
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
    DisplayTree tree;
};

TEST_F(CliDirDisplay, RefusesWithTheWindowsChecksAndBadUsage)
{
    const QString root = Q(tree.root);
    // Each message is matched as a part of standard error, so a case may give just the start of a
    // longer text, as the 'Colour' case does by stopping at the first key.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--format", "xml"}, "Please select the directory that you wish to display\n"},
        {{root}, "Please select the display format\n"},
        {{root, "--format", "xml", "--folders", "0", "--files", "0"},
            "You must include either folders, files, or both\n"},
        {{root, "--format", "xml"}, "Please identify the folder data to include in the display\n"},
        {{root, "--format", "xml", "--folder-props", "Path"},
            "Please identify the file data to include in the display\n"},
        {{root, "--format", "pdf"}, "--format takes text, html, xml or json"},
        {{root, "--files", "yes"}, "--files takes 0 or 1"},
        // The keys named in the refusal are all of them, also those taken before the bad one.
        {{root, "--folder-props", "Path;Colour"},
            "unknown folder property 'Colour' (the keys are Path;"},
        {{root, "--format", "xml", "--format", "text"}, "the option --format is given twice"},
        {{root, root}, "more than one folder given"},
        {{root, "-o"}, "option --output needs a value"},
    };
    // A refused command line ends with status 2 and prints nothing on standard output. The cases
    // have no names, so the joined arguments identify the one that failed.
    for (const auto& c : cases) {
        const CliRun run = Display(c.args);
        EXPECT_EQ(run.status, 2) << c.args.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(CliDirDisplay, WritesTheChosenFormatToStandardOutputOrAFile)
{
    // Keys match whatever their case, and columns keep the order given: "size;NAME" yields the
    // header "Size,Name". CHR-44 names the delimiter by character code, and 44 is the comma.
    const CliRun text = Display({Q(tree.root + "/sub"), "--format", "text", "--folders", "0",
        "--file-props", "size;NAME", "--delimiter", "CHR-44"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "Size,Name\n4,b.md\n");

    const std::string file = tree.dir("out/display.xml");
    std::filesystem::create_directory(tree.dir("out"));
    // With --xml-type 1 the chosen data becomes attributes of the folder element, so Path shows up
    // as full_name="..." and the root element says style="attribute". With -o, standard output
    // must stay empty.
    const CliRun xml = Display({Q(tree.root + "/sub/deep"), "--format", "xml", "--files", "0",
        "--folder-props", "Path", "--xml-type", "1", "-o", Q(file)});
    EXPECT_EQ(xml.status, 0) << xml.err;
    EXPECT_TRUE(xml.out.empty());
    std::ifstream in(file);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The empty braces make the end-of-stream iterator.
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written,
        "<directory_display style=\"attribute\" path=\"" + tree.root
            + "/sub/deep\">\n  <folder full_name=\"" + tree.root
            + "/sub/deep\"/>\n</directory_display>\n");

    // Written into the folder it describes, twice: the output has no name while the folder is
    // read, so the first lists only what was there, the second the first's file as well.
    std::filesystem::create_directory(tree.dir("self"));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes
    // a.txt before the program reads the folder.
    std::ofstream(tree.dir("self/a.txt")) << "a";
    const QStringList self = {Q(tree.dir("self")), "--format", "text", "--folders", "0",
        "--file-props", "Name", "-o", Q(tree.dir("self/out.txt"))};
    for (const char* expected : {"Name\na.txt\n", "Name\na.txt\nout.txt\n"}) {
        const CliRun run = Display(self);
        EXPECT_EQ(run.status, 0) << run.err;
        std::ifstream listed(tree.dir("self/out.txt"));
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(listed)), {}), expected);
    }
}

TEST_F(CliDirDisplay, StartsFromTheWindowsRememberedValues)
{
    const QString section = QStringLiteral("DirectoryDisplay");
    WriteSetting(section, QStringLiteral("DisplayFormat"), QStringLiteral("0"));
    WriteSetting(section, QStringLiteral("FolderInclude"), QStringLiteral("0"));
    WriteSetting(section, QStringLiteral("FolderSubs"), QStringLiteral("0"));
    WriteSetting(section, QStringLiteral("FileSelected"), QStringLiteral("Name;Extension;"));
    WriteSetting(section, QStringLiteral("TextDelimiter"), QStringLiteral("|"));
    // With just the folder given, the stored values must supply everything else. Subfolders are
    // off, so nothing from sub appears, and the extension is what follows the last dot, in
    // capitals: archive.tar.gz gives GZ, and README leaves its column empty.
    const CliRun run = Display({Q(tree.root)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Name|Extension\n.profile|PROFILE\na.txt|TXT\narchive.tar.gz|GZ\nREADME|\n");
}

TEST_F(CliDirDisplay, ListsLinksAsThemselvesAndTheSameOnEveryNumberOfThreads)
{
    // The target does not exist, so a size can come only from the link itself. A link's size is
    // the length of its target text, and "../nowhere" has 10 characters, hence the "10" expected
    // below.
    std::filesystem::create_symlink("../nowhere", tree.dir("sub/dangling"));
    const QStringList args
        = {Q(tree.root), "--format", "json", "--folder-props", "Size", "--file-props", "Name;Size"};
    const CliRun run = Display(args + QStringList {"--threads", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    EXPECT_THAT(run.out, HasSubstr("{\"name\": \"dangling\", \"size\": \"10\"}"));
    EXPECT_THAT(run.out, HasSubstr("{\"size\": \"24\", \"folders\""));
    for (const char* format : {"json", "text", "html", "xml"}) {
        QStringList each = args;
        // Index 2 is the value after --format in args, so the order at the front of that list
        // matters. The one-thread output is the reference for seven threads and for the default
        // number.
        each[2] = format;
        const CliRun one = Display(each + QStringList {"--threads", "1"});
        EXPECT_EQ(Display(each + QStringList {"--threads", "7"}).out, one.out) << format;
        EXPECT_EQ(Display(each).out, one.out) << format;
    }
    EXPECT_EQ(Display(args + QStringList {"--threads", "0"}).status, 2);

    std::filesystem::remove(tree.dir("sub/dangling"));
    // An empty data folder has no xml/dir_display_html.xsl, so the run fails after its arguments
    // were accepted. That ends with status 1, unlike the 2 of a refused command line, and leaves
    // standard output empty.
    TestDir data;
    const CliRun missing = Display(
        {Q(tree.root), "--format", "html", "--folder-props", "Path", "--file-props", "Name"},
        Q(data.path()));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
        "There was an error in XmlApplyXsl:\nError: 2\nDescription: cannot open file " + data.path()
            + "/xml/dir_display_html.xsl: No such file or directory\nXML Error Code: 0\nXML Error "
              "Reason: \n");
    EXPECT_TRUE(missing.out.empty());
}

} // namespace
} // namespace parvane::test
