// The help texts read as data: synopses, paragraphs and the roff made of them.

#include "clidocs/HelpText.h"
#include "clidocs/ManPage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::clidocs {
namespace {

using ::testing::ElementsAre;

// "name=VALUE" (VALUE empty for a switch), then "!" when required; arguments as their text.
std::string Describe(const Synopsis& synopsis)
{
    std::string text;
    // order holds a flag and an index into either options or arguments. Walking it gives the parts
    // in the order they were written, which the two separate lists could not show.
    for (const auto& [isOption, index] : synopsis.order) {
        if (isOption) {
            const Option& option = synopsis.options[index];
            // A switch has no value, so "[--bold]" comes out as "--bold= ", with nothing after the
            // equals sign.
            text += option.name + "=" + (option.value ? option.value->text : "");
            text += option.required ? "! " : " ";
        } else {
            const Argument& argument = synopsis.arguments[index];
            text += argument.what.text + (argument.required ? "! " : " ");
        }
    }
    return text;
}

TEST(HelpText, SynopsesByTheirParts)
{
    struct Case {
        const char* synopsis;
        const char* parts;
    };
    const Case cases[] = {
        {"SOURCE TARGET [--flags BITS] [--fix source|target]",
            "SOURCE! TARGET! --flags=BITS --fix=source|target "},
        // A required option takes the next word only when that word is a value.
        {"FOLDER --format text|html [--folders 0|1] --find PHRASE [-o FILE]",
            "FOLDER! --format=text|html! --folders=0|1 --find=PHRASE! -o=FILE "},
        {"[--bold] FOLDER [--dry-run]", "--bold= FOLDER! --dry-run= "},
        {"[ID] [NAMES...]", "ID NAMES... "},
        {"", ""},
    };
    // Every part ends in a space, hence the one that closes each expected text. An empty synopsis
    // has no parts and gives an empty text.
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ParseSynopsis(c.synopsis)), c.parts) << c.synopsis;

    // Options and arguments are counted apart: FILES is written third but is arguments[1], as the
    // option before it takes no place among the arguments.
    const Synopsis words = ParseSynopsis("list|show [--fix source|target] [FILES...]");
    EXPECT_THAT(words.arguments[0].what.choices, ElementsAre("list", "show"));
    EXPECT_THAT(words.options[0].value->choices, ElementsAre("source", "target"));
    EXPECT_TRUE(words.arguments[1].what.repeats);
    EXPECT_TRUE(words.arguments[1].what.IsFile());
    EXPECT_TRUE(ParseSynopsis("SOURCE").arguments[0].what.IsFolder());
    EXPECT_FALSE(ParseSynopsis("TEXT").arguments[0].what.IsFolder());
}

TEST(HelpText, TheCommandListAndACommandsText)
{
    // The indented "[--report FILE]" line continues the entry above it and is joined to it by one
    // space. The "--help" line after the blank line must not count as a third command.
    const auto commands = ListCommands("Usage: parvane-cli COMMAND\n\nCommands:\n"
                                       "  compare SOURCE TARGET [--flags BITS]\n"
                                       "          [--report FILE]\n"
                                       "  fonts\n"
                                       "\n"
                                       "  --help  show this text\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].first, "compare");
    EXPECT_EQ(commands[0].second, "SOURCE TARGET [--flags BITS] [--report FILE]");
    EXPECT_EQ(commands[1].first, "fonts");

    // The indented second line still belongs to the synopsis, while "BITS:" at the margin starts a
    // paragraph without a blank line before it. Lines that follow each other are joined by a
    // space, so "for the rules." ends the BITS text.
    const CommandHelp help = ParseCommandHelp("Usage: parvane-cli drives [--report FILE]\n"
                                              "      [--threads N]\n"
                                              "BITS: seven digits\n"
                                              "for the rules.\n"
                                              "\n"
                                              "--threads N: how many threads.\n"
                                              "\n"
                                              "Exit status: 0 done.\n");
    EXPECT_EQ(help.name, "drives");
    EXPECT_EQ(help.synopsisText, "[--report FILE] [--threads N]");
    ASSERT_EQ(help.paragraphs.size(), 3u);
    EXPECT_EQ(help.paragraphs[0].term, "BITS");
    EXPECT_EQ(help.paragraphs[0].text, "seven digits for the rules.");
    EXPECT_EQ(help.paragraphs[1].term, "--threads N");
    EXPECT_EQ(help.paragraphs[2].term, ""); // "Exit status" is prose, not a term
    EXPECT_EQ(help.paragraphs[2].text, "Exit status: 0 done.");
}

TEST(HelpText, RoffShowsTheTextLiterally)
{
    // roff takes a line that begins with a dot or an apostrophe for a request, so a zero-width \&
    // goes in front. The apostrophe later in the line needs none, and a backslash becomes \e so
    // that it prints instead of starting an escape.
    EXPECT_EQ(RoffText(".hidden\\name 'x"), "\\&.hidden\\ename 'x");
    EXPECT_EQ(RoffText("'quoted"), "\\&'quoted");
    // Only a hyphen that starts a word makes an option and is set in bold; the one in "non-flag"
    // is merely escaped. The hyphen that ends "--dry-run-" stays outside the bold.
    EXPECT_EQ(RoffProse("see --fix and -o, a non-flag, --dry-run-"),
        "see \\fB\\-\\-fix\\fR and \\fB\\-o\\fR, a non\\-flag, \\fB\\-\\-dry\\-run\\fR\\-");
    EXPECT_EQ(RoffProse("\\t is a tab"), "\\et is a tab");

    // The mark's line gives way to the command's section, and the lines around it stay as they
    // were. With no options in the synopsis, .YS follows .SY directly.
    const std::string page = ManPage(".TH X 1\n" + std::string(kCommandsMark) + "\n.SH END\n",
        {ParseCommandHelp("Usage: parvane-cli fonts\n\nPrints the fonts.\n")});
    EXPECT_EQ(page,
        ".TH X 1\n.SS fonts\n.SY \"parvane\\-cli fonts\"\n.YS\n.PP\nPrints the fonts.\n.SH END\n");
}

} // namespace
} // namespace parvane::clidocs
