// parvane-cli rename, run as a program: its lines, exit statuses, the settings it starts from,
// the dry run, the rename in place and with --preserve.

#include "CliRun.h"
#include "PhotoFixtures.h"
#include "TestDir.h"
#include "TestEnvironment.h"
#include "common/Settings.h"

#include <QStringList>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs on UTC, so that a modification time standing in for a date taken reads the same
// everywhere.
CliRun Rename(const QStringList& args)
{
    // TZ is set for the program that is run, not for the test's own process.
    QProcessEnvironment utc;
    utc.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return RunCli(
        QStringLiteral(PARVANE_CLI_PATH), QStringList {QStringLiteral("rename")} + args, utc);
}

// Decodes as UTF-8, so a name holding a stray byte such as 0xFF would not survive it; such a file
// is handled by its std::string path instead.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Gives each test a fresh folder with two JPEG names in different case, a GIF and a text file that
// no plan should list. The one-letter contents tell afterwards which original ended up under which
// name.
class CliRename : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The command starts from the remembered settings, so leftovers from another test would
        // change which files it lists and in what order.
        ClearSettings();
        dir.MakeFile("a.jpg", "A");
        dir.MakeFile("b.gif", "B");
        dir.MakeFile("c.JPG", "C");
        dir.MakeFile("notes.txt", "T");
        folder = Q(dir.path());
    }
    void TearDown() override { ClearSettings(); }

    TestDir dir;
    QString folder;
};

// Each row is one refusal: status 2, the message on the error output and no line of a plan.
// Skipping every listed file leaves nothing to rename, while skipping a name that is not listed is
// an error of its own.
TEST_F(CliRename, RefusesWithTheWindowsMessagesAndBadUsage)
{
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{}, "no folder given"},
        {{Q(dir("gone")), "--prefix", "H"}, "Cannot access specified folder.\n"},
        {{folder, "--ext", "JPG"}, "Please specify the prefix for the new filenames.\n"},
        {{folder, "--ext", "JPG", "--prefix", "H", "--start", "x"},
            "The filename starting number must be a valid number preceeded with the number of "
            "zeroes you desire.\n"},
        {{folder, "--ext", "BMP", "--prefix", "H"}, "There is nothing to rename!\n"},
        {{folder, "--ext", "JPG", "--prefix", "H", "--skip", "a.jpg;c.JPG"},
            "There is nothing to rename!\n"},
        {{folder, "--ext", "JPG", "--prefix", "H", "--skip", "z.jpg"},
            "--skip: 'z.jpg' is not among the listed files"},
        {{folder, "--ext", "JPG;XYZ", "--prefix", "H"}, "--ext: 'XYZ' is not one of"},
        {{folder, "--prefix", "H", "--preserve=1"}, "option --preserve takes no value"},
        {{folder, "--prefix", "H", "--prefix", "I"}, "the option --prefix is given twice"},
        {{folder, "--colour", "1"}, "unknown option --colour"},
        {{folder, folder}, "more than one folder"},
    };
    for (const auto& c : cases) {
        const CliRun run = Rename(c.args);
        EXPECT_EQ(run.status, 2) << c.args.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.args.join(' ').toStdString();
        EXPECT_THAT(run.lines, IsEmpty());
    }
    // None of the refused runs may have touched the folder, including those that got as far as
    // listing its files.
    EXPECT_TRUE(dir.Exists("a.jpg") && dir.Exists("c.JPG"));
}

TEST_F(CliRename, DryRunPrintsThePlanFromTheRememberedExtensions)
{
    // One remembered tick and one remembered free extension: together they list the JPEGs and the
    // GIF without any --ext.
    WriteSetting("Rename", "JPG", "1");
    WriteSetting("Rename", "other0", "gif");
    const CliRun run = Rename({folder, "--prefix", "Holiday", "--skip", "b.gif", "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err;
    // A skipped file keeps its line, with nothing after the tab, and uses up no number: c.JPG gets
    // 002, not 003. Without --start the numbers have three digits, and the new extensions are in
    // capitals whatever the old ones were.
    EXPECT_THAT(
        run.lines, ElementsAre("a.jpg\tHoliday001.JPG", "b.gif\t", "c.JPG\tHoliday002.JPG"));
    EXPECT_TRUE(dir.Exists("a.jpg"));

    // --ext replaces the remembered ticks
    const CliRun gifs = Rename(
        {folder, "--ext", "gif", "--other0", "", "--prefix", "G", "--start", "9", "--dry-run"});
    // The remembered JPG tick no longer counts, so a.jpg and c.JPG are gone from the plan. The
    // start "9" has one digit and no zeroes, which gives G9 and not G009.
    EXPECT_THAT(gifs.lines, ElementsAre("b.gif\tG9.GIF"));
}

TEST_F(CliRename, RenamesInPlaceThenWithPreserve)
{
    const CliRun copies = Rename({folder, "--ext", "JPG;GIF", "--prefix", "P", "--preserve"});
    EXPECT_EQ(copies.status, 0) << copies.err;
    // One count runs through both extensions in the order of the names, so the GIF takes 002
    // between the two JPEGs.
    EXPECT_THAT(copies.lines,
        ElementsAre("a.jpg\tP001.JPG", "b.gif\tP002.GIF", "c.JPG\tP003.JPG",
            "Files have been renamed and can be found in the 'Renamed Files' sub-folder.", "",
            "3 files have been renamed."));
    // The content shows that the copy was made from b.gif, and the original must still be there,
    // as --preserve copies.
    EXPECT_EQ(dir.Read("Renamed Files/P002.GIF"), "B");
    EXPECT_TRUE(dir.Exists("b.gif"));

    // This run works on the originals the first one left behind; the copies in the sub-folder are
    // not listed.
    const CliRun moves = Rename({folder, "--ext", "JPG", "--prefix", "H", "--start", "1"});
    EXPECT_EQ(moves.status, 0) << moves.err;
    EXPECT_THAT(
        moves.lines, ElementsAre("a.jpg\tH1.JPG", "c.JPG\tH2.JPG", "2 files have been renamed."));
    EXPECT_EQ(dir.Read("H1.JPG"), "A");
    EXPECT_EQ(dir.Read("H2.JPG"), "C");
    EXPECT_FALSE(dir.Exists("a.jpg"));
}

TEST_F(CliRename, AFileThatCouldNotBeRenamedIsReportedWithStatusOne)
{
    dir.MakeFolder("Renamed Files/P002.JPG"); // a copy cannot replace a folder
    const char* const kFailure = "c.JPG could not be copied to Renamed Files/P002.JPG: A folder of "
                                 "that name is in the way.";
    const CliRun run = Rename({folder, "--ext", "JPG", "--prefix", "P", "--preserve"});
    // Status 1 means that the run was carried out but not for every file, unlike the 2 of a run
    // refused before it began.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.lines,
        ElementsAre("a.jpg\tP001.JPG", "c.JPG\tP002.JPG",
            "Files have been renamed and can be found in the 'Renamed Files' sub-folder.", "",
            "1 of 2 files have been renamed.", "", "These could not be renamed:", kFailure));
    // The failure is told twice: in the closing text on the standard output and alone on the error
    // output.
    EXPECT_EQ(run.err, std::string(kFailure) + "\n");
    // The failure of the second file does not take back the copy already made of the first.
    EXPECT_EQ(dir.Read("Renamed Files/P001.JPG"), "A");
}

TEST_F(CliRename, AClashIsRefusedAndNamesAreEscaped)
{
    // With --ext GIF this file is listed as well, so --skip has to take it out of the renaming.
    // Its name then stays occupied, and b.gif, which --start 1 would turn into H1.GIF, runs into
    // it.
    dir.MakeFile("H1.GIF", "in the way");
    const QStringList args = {folder, "--ext", "GIF", "--skip", "H1.GIF", "--prefix", "H"};
    const CliRun clash = Rename(args + QStringList {"--start", "1"});
    EXPECT_EQ(clash.status, 2);
    EXPECT_EQ(clash.err,
        "Nothing has been renamed:\nH1.GIF is already the name of a file that is not being "
        "renamed.\n");
    EXPECT_TRUE(dir.Exists("b.gif"));
    // the dry run says so too
    EXPECT_EQ(Rename(args + QStringList {"--start", "1", "--dry-run"}).status, 2);

    // A tab parts the old name from the new one in each line, so a tab within a name has to be
    // printed as \t, and a backslash doubled to keep the two apart. The byte 0xFF is not valid
    // UTF-8 and comes out as \xFF.
    dir.MakeFile("tab\there\\.png");
    dir.MakeFile("bad\xff.png");
    const CliRun odd = Rename({folder, "--ext", "PNG", "--prefix", "O", "--dry-run"});
    EXPECT_THAT(odd.lines, ElementsAre("bad\\xFF.png\tO001.PNG", "tab\\there\\\\.png\tO002.PNG"));
    ::unlink(dir("bad\xff.png").c_str()); // a name Qt cannot remove
}

TEST(CliRenamePhotos, OrdersPatternsExtensionCasesAndListsOfExtensions)
{
    // This test has no fixture to clear the settings for it, and a remembered order or extension
    // would change the plans below.
    ClearSettings();
    TestDir photos;
    // The dates are chosen so that each order differs: by name 1, 10, 2; natural 1, 2, 10; by date
    // taken 2, 1, 10, with IMG_1 placed between the others by its modification time.
    MakeJpeg(photos("IMG_10.jpg"), 40, 30, "2020:01:03 10:00:00");
    MakeJpeg(photos("IMG_2.jpg"), 20, 10, "2020:01:01 09:30:00");
    MakeJpeg(photos("IMG_1.jpg"), 20, 10); // no EXIF: its modification time stands in
    photos.SetModified("IMG_1.jpg", 1577923200); // 2020-01-02 00:00:00 UTC
    // The contents are plain text and no image; the rows that list these files use only a prefix
    // and a number, which need nothing from inside the file.
    photos.MakeFile("pic.WebP", "not read");
    photos.MakeFile("z.heic", "not read either");
    const QString folder = Q(photos.path());
    // The dry run leaves the folder as it is, so all the rows can share it.
    const QStringList jpegs = {folder, "--ext", "JPG", "--prefix", "P", "--dry-run"};
    const struct {
        QStringList args;
        std::vector<std::string> lines;
    } cases[] = {
        {jpegs, {"IMG_1.jpg\tP001.JPG", "IMG_10.jpg\tP002.JPG", "IMG_2.jpg\tP003.JPG"}},
        {jpegs + QStringList {"--order", "natural"},
            {"IMG_1.jpg\tP001.JPG", "IMG_2.jpg\tP002.JPG", "IMG_10.jpg\tP003.JPG"}},
        {jpegs + QStringList {"--order", "taken", "--pattern", "{date:yyyy-MM-dd_HHmm} {n}"},
            {"IMG_2.jpg\t2020-01-01_0930 001.JPG", "IMG_1.jpg\t2020-01-02_0000 002.JPG",
                "IMG_10.jpg\t2020-01-03_1000 003.JPG"}},
        {jpegs + QStringList {"--order", "size", "--pattern", "{width}x{height}_{name}"},
            {"IMG_1.jpg\t20x10_IMG_1.JPG", "IMG_2.jpg\t20x10_IMG_2.JPG",
                "IMG_10.jpg\t40x30_IMG_10.JPG"}},
        {jpegs + QStringList {"--ext-case", "lower", "--start", "1", "--skip", "IMG_10.jpg"},
            {"IMG_1.jpg\tP1.jpg", "IMG_10.jpg\t", "IMG_2.jpg\tP2.jpg"}},
        {{folder, "--other0", "webp;heic", "--prefix", "W", "--ext-case", "keep", "--dry-run"},
            {"pic.WebP\tW001.WebP", "z.heic\tW002.heic"}},
        {{folder, "--other1", "heic", "--prefix", ".", "--dry-run"}, {"z.heic\t.001.HEIC"}},
    };
    for (const auto& c : cases) {
        // The plan must be the same with one thread as with four, so its order cannot depend on
        // which file is read first.
        for (const char* threads : {"1", "4"}) {
            const CliRun run = Rename(c.args + QStringList {"--threads", threads});
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.lines, c.lines) << c.args.join(' ').toStdString() << " on " << threads;
        }
    }

    // the order is the window's remembered one when not given
    WriteSetting("Rename", "Order", "natural");
    // The second line tells the orders apart: by name it would be IMG_10.jpg, in natural order it
    // is IMG_2.jpg.
    EXPECT_EQ(Rename(jpegs).lines[1], "IMG_2.jpg\tP002.JPG");
    ClearSettings();

    // The long prefix is one that fails only once the name is complete: 250 letters, three digits
    // and ".JPG" make 257 bytes. The date pattern is likewise refused for the slashes it would
    // produce.
    const struct {
        QStringList args;
        const char* message;
    } refusals[] = {
        {jpegs + QStringList {"--pattern", "{n}{when}"},
            "The pattern holds {when}, which is not one of its tokens"},
        {jpegs + QStringList {"--pattern", "{date:yyyy/MM/dd}"}, "would put \"/\" in the names"},
        {{folder, "--ext", "JPG", "--prefix", "a/b"},
            "The prefix holds \"/\", which a file name cannot hold.\n"},
        {{folder, "--ext", "JPG", "--prefix", std::string(250, 'x').c_str()},
            "would be 257 bytes long; the file system allows at most 255."},
        {jpegs + QStringList {"--order", "colour"},
            "--order needs name, natural, taken, modified or size, not 'colour'"},
        {jpegs + QStringList {"--ext-case", "title"}, "--ext-case needs upper, lower or keep"},
        {jpegs + QStringList {"--threads", "0"}, "--threads needs a whole number"},
    };
    for (const auto& c : refusals) {
        const CliRun run = Rename(c.args);
        EXPECT_EQ(run.status, 2) << c.args.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.args.join(' ').toStdString();
    }
}

TEST_F(CliRename, HelpShowsTheUsage)
{
    const CliRun run = Rename({"--help"});
    EXPECT_EQ(run.status, 0);
    // Stops the test on empty output, as the next line reads the first element.
    ASSERT_FALSE(run.lines.empty());
    EXPECT_THAT(run.lines[0], HasSubstr("parvane-cli rename FOLDER"));
}

} // namespace
} // namespace parvane::test
