// parvane-cli fonts and font-sample, run as a program over a fontconfig configuration of known
// fonts.

#include "CliRun.h"
#include "FontFixture.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the command-line program as a process of its own for each check and compares its exit
// status, output and error text. Each test gets a fresh fixture, so the font folder and its
// configuration are built anew per test, and a run sees them through the environment variable that
// Run sets.
class CliFonts : public ::testing::Test {
protected:
    CliRun Run(const QString& command, const QStringList& args = {})
    {
        // Starts empty, not as a copy of the test's own environment, so no font setting of the
        // machine is carried over here.
        QProcessEnvironment environment;
        environment.insert(
            QStringLiteral("FONTCONFIG_FILE"), QString::fromStdString(fonts.ConfigFile()));
        return RunCli(QStringLiteral(PARVANE_CLI_PATH), QStringList {command} + args, environment);
    }
    CliRun Sample(const QStringList& args = {}) { return Run(QStringLiteral("font-sample"), args); }

    // The exact count and names in the listing test rest on these two faces; a third would break
    // it. Serif is given first, yet the listing is expected to start with Sans Bold.
    FontFixture fonts {{"DejaVuSerif.ttf", "DejaVuSans-Bold.ttf"}};
};

const char* const kHead
    = "<html><head><meta charset=\"utf-8\"><title>Font Sample</title></head><body>";

TEST_F(CliFonts, TheHeadingThenOneNameALine)
{
    const CliRun run = Run(QStringLiteral("fonts"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.lines, ElementsAre("Fonts - 2", "DejaVu Sans Bold", "DejaVu Serif"));
    EXPECT_EQ(Run(QStringLiteral("fonts"), {"extra"}).status, 2);
}

TEST_F(CliFonts, ThePageOfTheChosenFontsAndStyles)
{
    // The font name is given in lower case, with spaces around it and a semicolon after it, and
    // must still come out as the installed "DejaVu Serif". The caption above the sample stays
    // Arial 10pt although the size is 14.
    const CliRun run = Sample(
        {"--text", "a b", "--size", "14", "--italic", "--underline", "--fonts", " dejavu serif ;"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        std::string(kHead)
            + "<p><span style=\"font-family:Arial;font-size:10pt\">DejaVu Serif</span><br>"
              "<span style=\"font-family:DejaVu Serif;font-size:14pt;font-style:italic;"
              "text-decoration: underline;\">a&nbsp;b</span></p></body></html>");

    // Every font and the designed text by default; -o writes the same bytes to a file.
    const CliRun all = Sample();
    EXPECT_THAT(all.out, HasSubstr(">DejaVu Sans Bold</span>"));
    EXPECT_THAT(all.out, HasSubstr(">DejaVu Serif</span>"));
    // The quote straight after "12pt;" shows that no style is on by default.
    EXPECT_THAT(all.out, HasSubstr("font-size:12pt;\">ABCDEFG&nbsp;abcdefg&nbsp;1234567890<"));
    TestDir dir;
    const CliRun written = Sample({"-o", QString::fromStdString(dir("page.htm"))});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(written.out.empty());
    EXPECT_EQ(dir.Read("page.htm"), all.out);

    // A switch's name after a valued option is that option's value.
    EXPECT_THAT(Sample({"--text", "--bold"}).out, HasSubstr("font-size:12pt;\">--bold<"));

    // The folder "missing" is never created, so the file cannot be opened for writing.
    const CliRun unwritable = Sample({"-o", QString::fromStdString(dir("missing/page.htm"))});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_THAT(unwritable.err, HasSubstr("-o: the folder"));
}

TEST_F(CliFonts, RefusesWithTheWindowsMessagesAndBadUsage)
{
    // Leaving an option out gives its default, but giving it an empty value is refused. One
    // unknown name refuses the whole list, even beside an installed font.
    const struct {
        QStringList args;
        const char* err;
    } cases[] = {
        {{"--text", ""}, "Please specify the text sample to display\n"},
        {{"--size", "abc"}, "Please specify a valid numeric font size\n"},
        {{"--size", ""}, "Please specify a valid numeric font size\n"},
        {{"--fonts", ""}, "Please select one or more fonts to include in the sample\n"},
        {{"--fonts", "DejaVu Serif;Comic"}, "no installed font is named 'Comic'"},
        {{"--size", "1234"}, "--size takes at most 3 characters"},
        {{"--bold=1"}, "--bold takes no value"},
        {{"-o"}, "option -o needs a value"},
        {{"-o", "a", "-o", "b"}, "the option -o is given twice"},
        {{"word"}, "unexpected argument 'word'"},
        {{"--colour", "red"}, "unknown option --colour"},
    };
    for (const auto& c : cases) {
        const CliRun run = Sample(c.args);
        EXPECT_EQ(run.status, 2) << c.args.join(' ').toStdString();
        // Only part of the error text is compared here, so words around the message would pass.
        EXPECT_THAT(run.err, HasSubstr(c.err)) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.out.empty());
    }
    // The window's messages stand alone on standard error, exactly as shown.
    EXPECT_EQ(Sample({"--text", ""}).err, "Please specify the text sample to display\n");
    // Help counts as success and goes to standard output, unlike the refusals above, which leave
    // it empty.
    const CliRun help = Sample({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, StartsWith("Usage: parvane-cli font-sample"));
}

} // namespace
} // namespace parvane::test
