// parvane-cli replace, run as a program.

#include "TestDir.h"
#include "common/Settings.h"

#include <QFile>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

CliRun RunCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(PARVANE_CLI_PATH), QStringList {"replace"} + args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
        process.readAllStandardError().toStdString()};
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

class CliReplaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir.MakeFile("a.txt", "Foo foo FOO");
        dir.MakeFile("empty.txt", "");
        dir.MakeFile("notes.htm", "foo");
        dir.MakeFile("sub/b.txt", "a foo");
    }
    TestDir dir;
};

TEST_F(CliReplaceTest, FindOnlyPrintsEachFileThenTheTotal)
{
    WriteSetting("Replace", "Extensions", "txt");
    const QByteArray settingsBefore = [] {
        QFile file(SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const CliRun run = RunCli({Q(dir.path()), "--find", "foo"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        dir("a.txt") + "\t3 matches found\n" + dir("empty.txt") + "\tFile has 0 size\n"
            + dir("sub/b.txt") + "\t1 matches found\n" + "4 total matches were found\n");
    QFile settings(SettingsFilePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), settingsBefore); // the command line never writes settings
    RemoveSetting("Replace", "Extensions");
}

TEST_F(CliReplaceTest, AnEmptyReplacementRemovesThePhrase)
{
    const CliRun run = RunCli(
        {Q(dir.path()), "--ext", "txt;htm", "--subfolders", "0", "--find", "FOO", "--replace", ""});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.Read("a.txt"), "  ");
    EXPECT_EQ(dir.Read("notes.htm"), "");
    EXPECT_EQ(dir.Read("sub/b.txt"), "a foo");
    EXPECT_TRUE(run.out.ends_with("\n4 total matches were replaced\n")) << run.out;
}

TEST_F(CliReplaceTest, RefusesWhatTheWindowRefuses)
{
    const QString folder = Q(dir.path());
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"", "--ext", "txt", "--find", "x"}, "Please select the path to find files in."},
        {{folder + "/none", "--ext", "txt", "--find", "x"},
            "Please path you selected does not exist."},
        {{folder, "--ext", "", "--find", "x"},
            "Please select the extensions of the files you want to search in."},
        {{folder, "--ext", "*", "--find", "x"},
            "Do not use the asterisk wildcard when specifying extensions."},
        {{folder, "--ext", "txt,htm", "--find", "x"},
            "Separate multiple file extensions with semi-colons, not commas."},
        {{folder, "--ext", "txt"}, "Please specify the text string to find."},
        {{folder, "--ext", "txt", "--find", "Foo", "--replace", "fOO"},
            "Your find and replace text strings are the same."},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err, std::string(c.message) + "\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(dir.Read("a.txt"), "Foo foo FOO");

    for (const QStringList& bad : {QStringList {}, QStringList {folder, "--find"},
             QStringList {folder, "--find", "x", "--subfolders", "2"},
             QStringList {folder, "--find", "x", "--colour", "red"}}) {
        const CliRun run = RunCli(bad);
        EXPECT_EQ(run.status, 2) << bad.join(' ').toStdString();
        EXPECT_NE(run.err.find("Usage: parvane-cli replace"), std::string::npos);
    }
}

TEST_F(CliReplaceTest, CommasAreTakenAsTheyStandWhenReplacing)
{
    const CliRun run
        = RunCli({Q(dir.path()), "--ext", "txt,htm", "--find", "foo", "--replace", "x"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0 total matches were replaced\n");
}

TEST_F(CliReplaceTest, AnUnreadableFileMakesTheStatusOne)
{
    std::filesystem::create_symlink(dir("gone"), dir("dangling.txt"));
    const CliRun run = RunCli({Q(dir.path()), "--ext", "txt", "--find", "foo"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(
                  dir("dangling.txt") + "\tCould not read the file: No such file or directory\n"),
        std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with("4 total matches were found\n"));
}

TEST_F(CliReplaceTest, WritesTheReport)
{
    const std::string report = dir("out/report.htm");
    std::filesystem::create_directory(dir("out"));
    const CliRun run = RunCli({Q(dir.path()), "--ext", "htm", "--find", "<foo>", "--replace", "x&y",
        "--report", Q(report)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string html = dir.Read("out/report.htm");
    EXPECT_TRUE(html.starts_with("<html><head><meta charset=\"utf-8\"><title>Find and "
                                 "Replace</title></head><body><p><b>Folder to Search</b>: "
        + dir.path() + "</p>"))
        << html;
    EXPECT_NE(html.find("<p><b>Phrase to find within the files</b>: &lt;foo&gt;</p><p><b>Phrase "
                        "to replace the found text with</b>: x&amp;y</p><table"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("nowrap=\"nowrap\">Replaces</td></tr><tr><td width=\"60%\" "
                        "nowrap=\"nowrap\">"
                  + dir("notes.htm")
                  + "</td><td width=\"40%\" nowrap=\"nowrap\">0 matches "
                    "replaced&nbsp;</td></tr></table></body></html>"),
        std::string::npos)
        << html;
}

} // namespace
} // namespace parvane::test
