// parvane-cli history and undo, run as a program over real trees: a round trip for each tool
// (every file byte-identical with the mode and times it had), a file changed after the run left
// alone and named, undo of an undo, kills at chosen steps finished or rolled back by the next
// writing command, a damaged database, two writers at once, and an ordinary user.

#include "CliRun.h"
#include "OpenedFiles.h"
#include "SystemFile.h"
#include "TestDir.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QStringList>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

struct Snapshot {
    std::string bytes;
    mode_t mode;
    int64_t mtime;
    ino_t inode;
    bool operator==(const Snapshot& o) const
    {
        return bytes == o.bytes && mode == o.mode && mtime == o.mtime;
    }
};

Snapshot Take(const std::string& path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {bytes, st.st_mode, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_ino};
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A tree in a given folder, for the ordinary user's test.
struct TestDirAt {
    std::string root;
    std::string operator()(std::string_view relative) const
    {
        return root + "/" + std::string(relative);
    }
    void MakeFile(std::string_view relative, std::string_view bytes, int64_t mtime = -1) const
    {
        const std::string path = (*this)(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        if (mtime >= 0) {
            const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    }
    std::string Read(std::string_view relative) const { return Take((*this)(relative)).bytes; }
};

class HistoryCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettings();
        env.insert("XDG_DATA_HOME", Q(data.path()));
    }

    CliRun Cli(const QStringList& args, const QProcessEnvironment& extra = {},
        const std::string& workingFolder = {})
    {
        QProcessEnvironment both = env;
        both.insert(extra);
        return RunCli(QStringLiteral(PARVANE_CLI_PATH), args, both, Q(workingFolder));
    }
    CliRun Replace(const std::string& folder, const char* find, const char* with,
        const QStringList& more = {}, const QProcessEnvironment& extra = {})
    {
        return Cli(QStringList {"replace", Q(folder), "--ext", "txt", "--find", find, "--replace",
                       with, "--threads", "1"}
                + more,
            extra);
    }
    std::string Db() const { return data("Parvane/history.db"); }

    TestDir dir;
    TestDir data;
    QProcessEnvironment env;
};

TEST_F(HistoryCli, ReplaceAndUndoPutBackEveryFileAsItWas)
{
    dir.MakeFile("t/a.txt", "foo one", 1000000000);
    dir.MakeFile("t/b.txt", "two foo", 1100000000);
    dir.MakeFile("t/sub/c.txt", "foo foo", 1200000000);
    ::chmod(dir("t/b.txt").c_str(), 0640);
    // A file with a second name is written in place: its original is a copy in the history.
    ::link(dir("t/sub/c.txt").c_str(), dir("elsewhere.txt").c_str());
    const std::vector<std::string> files = {dir("t/a.txt"), dir("t/b.txt"), dir("t/sub/c.txt")};
    std::vector<Snapshot> before;
    for (const std::string& f : files)
        before.push_back(Take(f));

    const CliRun run = Replace(dir("t"), "foo", "barbaz");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.Read("elsewhere.txt"), "barbaz barbaz");

    const CliRun list = Cli({"history"});
    ASSERT_EQ(list.status, 0);
    ASSERT_EQ(list.lines.size(), 1u);
    EXPECT_THAT(list.lines[0], HasSubstr("\treplace\t" + dir("t") + "\t3\tdone"));

    const CliRun undo = Cli({"undo"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.lines.back(), "3 files have been put back.");
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(Take(files[i]), before[i]) << files[i];
    // The rename way gets the very file back; the in-place way keeps its inode and other name.
    EXPECT_EQ(Take(files[0]).inode, before[0].inode);
    EXPECT_EQ(Take(files[2]).inode, before[2].inode);
    EXPECT_EQ(dir.Read("elsewhere.txt"), "foo foo");

    // The undo is an entry of its own: undoing it makes the replace again.
    const CliRun redo = Cli({"undo", "2"});
    ASSERT_EQ(redo.status, 0) << redo.err;
    EXPECT_EQ(dir.Read("t/a.txt"), "barbaz one");
    EXPECT_EQ(dir.Read("elsewhere.txt"), "barbaz barbaz");
    // That made the replace's changes again: undo, without an id, takes them back.
    const CliRun again = Cli({"undo"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.lines.back(), "3 files have been put back.");
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(Take(files[i]), before[i]) << files[i];
}

TEST_F(HistoryCli, AFileChangedAfterTheRunIsLeftAndNamed)
{
    dir.MakeFile("t/a.txt", "foo a");
    dir.MakeFile("t/b.txt", "foo b");
    ASSERT_EQ(Replace(dir("t"), "foo", "bar").status, 0);
    dir.MakeFile("t/b.txt", "bar b, and edited by hand");

    const CliRun preview = Cli({"history", "1"});
    EXPECT_THAT(preview.out, HasSubstr(dir("t/b.txt") + "\tleave\tit was changed after the run"));
    EXPECT_THAT(preview.out, HasSubstr(dir("t/a.txt") + "\tput back"));

    const CliRun undo = Cli({"undo", "1"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_THAT(undo.out, HasSubstr(dir("t/b.txt") + "\tleave\tit was changed after the run"));
    EXPECT_EQ(dir.Read("t/a.txt"), "foo a");
    EXPECT_EQ(dir.Read("t/b.txt"), "bar b, and edited by hand");

    // The row of a file left names where its original is kept, so the user can take it by hand.
    const std::string keptAs = "; its original is kept as ";
    const size_t at = undo.out.find(keptAs);
    ASSERT_NE(at, std::string::npos) << undo.out;
    const size_t from = at + keptAs.size();
    EXPECT_EQ(
        test::ReadWholeFile(undo.out.substr(from, undo.out.find('\n', from) - from)), "foo b");

    // The entry keeps its files once undone: the one put back is listed as such.
    const CliRun after = Cli({"history", "1"});
    EXPECT_THAT(after.out, HasSubstr(dir("t/a.txt") + "\tleave\tit was put back already\n"));
    EXPECT_THAT(after.out, HasSubstr(dir("t/b.txt") + "\tleave\tit was changed after the run"));

    // A file whose folder was moved away is gone, in those words.
    ASSERT_EQ(::rename(dir("t").c_str(), dir("t2").c_str()), 0);
    EXPECT_THAT(Cli({"history", "1"}).out, HasSubstr(dir("t/b.txt") + "\tleave\tit is gone"));
}

TEST_F(HistoryCli, FixAndUndoPutBackTheOverwrittenFileAndRemoveWhatFixMade)
{
    dir.MakeFile("s/a.txt", "new", 2000000000);
    dir.MakeFile("s/sub/b.txt", "b");
    dir.MakeFile("d/a.txt", "old", 1000000000);
    const Snapshot before = Take(dir("d/a.txt"));
    const CliRun fix = Cli({"compare", Q(dir("s")), Q(dir("d")), "--fix", "target"});
    ASSERT_EQ(fix.status, 0) << fix.err;
    ASSERT_EQ(dir.Read("d/sub/b.txt"), "b");

    dir.MakeFile("d/sub/mine.txt", "made by the user since");
    const CliRun undo = Cli({"undo"});
    EXPECT_EQ(undo.status, 1); // the folder it made now holds the user's file
    EXPECT_EQ(Take(dir("d/a.txt")), before);
    EXPECT_FALSE(dir.Exists("d/sub/b.txt"));
    EXPECT_TRUE(dir.Exists("d/sub/mine.txt"));
    EXPECT_THAT(undo.out, HasSubstr("\tleave\tthe folder is not empty"));
}

// Killed with its copy into d/ whole under a temporary name and not yet recorded: no step of
// the entry lies in d/, but the run noted the folder before it named the temporary there. It
// is no row of a comparison while the entry runs without a process, and the next writing
// command's recovery removes it before its Fix could copy it.
TEST_F(HistoryCli, ATemporaryAKilledFixLeftIsNoRowAndIsNeverCopied)
{
    dir.MakeFile("s/d/a.bin", "from the source", 1000000000);
    dir.MakeFolder("t/d");
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "copy-filled");
    EXPECT_EQ(Cli({"compare", Q(dir("s")), Q(dir("t")), "--fix", "target"}, kill).status, -1);
    const std::vector<std::string> left = Names(dir("t/d"));
    ASSERT_EQ(left.size(), 1u);
    ASSERT_THAT(left[0], ::testing::StartsWith(".a.bin.parvane-h1-"));
    dir.MakeFile("t/d/.a.bin.parvane-zzzzzz", "no run of ours"); // not provably ours: a row
    const std::vector<std::string> rows
        = {"File\t/d/.a.bin.parvane-zzzzzz\tArrowRedL\tTarget file was not found in source "
           "folder\tOff\tNone",
            "File\t/d/a.bin\tArrowRedR\tSource file was not found in target folder\tNone\tOff"};

    const CliRun look = Cli({"compare", Q(dir("s")), Q(dir("t"))});
    EXPECT_EQ(look.status, 1);
    EXPECT_THAT(look.lines,
        ::testing::ElementsAre("FolderOpen\t/d\tArrowGreenDbl\t\tNone\tNone", rows[0], rows[1]));

    // The repair first recovers the killed entry, which removes its temporary.
    const CliRun fixSource = Cli({"compare", Q(dir("s")), Q(dir("t")), "--fix", "source"});
    EXPECT_EQ(fixSource.status, 0) << fixSource.err;
    EXPECT_THAT(fixSource.err,
        HasSubstr("Removed 1 temporary file left in " + dir("t/d") + " by an interrupted run."));
    EXPECT_THAT(fixSource.lines, ::testing::Not(::testing::Contains(HasSubstr(left[0]))));
    EXPECT_EQ(Names(dir("s/d")), (std::vector<std::string> {".a.bin.parvane-zzzzzz", "a.bin"}));
    EXPECT_THAT(Cli({"history"}).out, HasSubstr("interrupted"));
    EXPECT_THAT(Cli({"compare", Q(dir("s")), Q(dir("t"))}).lines,
        ::testing::ElementsAre("FolderOpen\t/d\tArrowGreenDbl\t\tNone\tNone",
            "File\t/d/.a.bin.parvane-zzzzzz\tArrowGreenDbl\t\tNone\tNone", rows[1]));

    const CliRun fixTarget = Cli({"compare", Q(dir("s")), Q(dir("t")), "--fix", "target"});
    EXPECT_EQ(fixTarget.status, 0) << fixTarget.err;
    EXPECT_THAT(fixTarget.err, Not(HasSubstr("Removed")));
    EXPECT_EQ(Names(dir("t/d")), (std::vector<std::string> {".a.bin.parvane-zzzzzz", "a.bin"}));
    EXPECT_EQ(dir.Read("t/d/a.bin"), "from the source");
}

TEST_F(HistoryCli, RenameAndUndoGiveTheOldNamesBackThroughTheSamePlan)
{
    // A swap and a chain: both need the plan's order and a temporary name.
    dir.MakeFile("r/x002.JPG", "first");
    dir.MakeFile("r/x001.JPG", "second");
    dir.MakeFile("r/c.jpg", "third");
    const CliRun run = Cli({"rename", Q(dir("r")), "--ext", "JPG", "--prefix", "x"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(dir.Read("r/x001.JPG"), "third"); // c.jpg comes first in the list
    EXPECT_THAT(Cli({"history"}).out, HasSubstr("\trename\t" + dir("r") + "\t3\tdone\n"));
    EXPECT_THAT(Cli({"history", "1"}).lines,
        ::testing::ElementsAre(dir("r/x003.JPG") + "\trename back to x002.JPG\t",
            dir("r/x002.JPG") + "\trename back to x001.JPG\t",
            dir("r/x001.JPG") + "\trename back to c.jpg\t"));
    const CliRun undo = Cli({"undo"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(dir.Read("r/x002.JPG"), "first");
    EXPECT_EQ(dir.Read("r/x001.JPG"), "second");
    EXPECT_EQ(dir.Read("r/c.jpg"), "third");
}

TEST_F(HistoryCli, AKilledInPlaceRewriteIsRolledBackAtTheNextStart)
{
    const std::string original = std::string(200000, 'a') + " foo foo foo " + std::string(100, 'z');
    dir.MakeFile("t/big.txt", original, 1000000000);
    ::link(dir("t/big.txt").c_str(), dir("second-name").c_str()); // forces the in-place way
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "in-place-written");
    const CliRun killed = Replace(dir("t"), "foo foo foo", "f", {}, kill);
    EXPECT_EQ(killed.status, -1); // killed
    ASSERT_NE(dir.Read("t/big.txt"), original); // half new: the short content over the long

    // Any writing command finishes the interrupted run first.
    const CliRun next = Cli({"undo"});
    EXPECT_THAT(next.err,
        HasSubstr(
            "The rewrite of " + dir("t/big.txt") + " was interrupted; the original was put back."));
    EXPECT_EQ(dir.Read("t/big.txt"), original);
    EXPECT_EQ(Take(dir("t/big.txt")).mtime, 1000000000LL * 1000000000);
    EXPECT_THAT(Cli({"history"}).out, HasSubstr("interrupted"));
}

TEST_F(HistoryCli, AKilledRenameSwapIsFinishedAndLeavesNoHiddenFile)
{
    // Listed as x10, x9 and numbered from 9: the two trade names through a hidden temporary.
    dir.MakeFile("r/x10.JPG", "ten");
    dir.MakeFile("r/x9.JPG", "nine");
    const QStringList rename {
        "rename", Q(dir("r")), "--ext", "JPG", "--prefix", "x", "--start", "9"};
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "rename-move:2");
    EXPECT_EQ(Cli(rename, kill).status, -1);
    const std::vector<std::string> killed = Names(dir("r"));
    ASSERT_EQ(killed.size(), 2u);
    ASSERT_TRUE(killed[0].starts_with(".parvane-rename-")) << killed[0];

    // The next writing command finishes the plan first; as the newest entry it is then undone.
    const CliRun next = Cli({"undo"});
    EXPECT_THAT(next.err,
        HasSubstr("The renaming in " + dir("r") + " was interrupted; it has been finished."));
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_EQ(Names(dir("r")), (std::vector<std::string> {"x10.JPG", "x9.JPG"}));
    EXPECT_EQ(dir.Read("r/x10.JPG"), "ten");
    EXPECT_EQ(dir.Read("r/x9.JPG"), "nine");
}

TEST_F(HistoryCli, TheCopiesOfAKilledPreserveAreKnownAtTheNextStartAndUndoneAfterIt)
{
    for (const char* name : {"a", "b", "c"})
        dir.MakeFile(std::string("r/") + name + ".jpg", name);
    const QStringList rename {"rename", Q(dir("r")), "--ext", "JPG", "--prefix", "x", "--preserve"};
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "rename-copy:3"); // two copies made, the third not begun
    EXPECT_EQ(Cli(rename, kill).status, -1);
    ASSERT_EQ(Names(dir("r/Renamed Files")), (std::vector<std::string> {"x001.JPG", "x002.JPG"}));

    // The next writing command takes in what the killed run recorded: the folder it made and
    // its two copies, which the undo of the entry then removes.
    const CliRun undo = Cli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    ASSERT_FALSE(undo.lines.empty());
    EXPECT_EQ(undo.lines.back(), "2 files have been put back.");
    EXPECT_EQ(Names(dir("r")), (std::vector<std::string> {"a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(HistoryCli, RunsInFoldersGivenRelativelyAreUndoneAndRecoveredFromAnywhere)
{
    dir.MakeFile("t/a.txt", "foo a");
    ASSERT_EQ(
        Cli({"replace", "t", "--ext", "txt", "--find", "foo", "--replace", "bar"}, {}, dir.path())
            .status,
        0);
    EXPECT_THAT(Cli({"history"}, {}, "/").out, HasSubstr("\treplace\t" + dir("t") + "\t1\tdone"));
    const CliRun undo = Cli({"undo"}, {}, "/");
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    EXPECT_EQ(dir.Read("t/a.txt"), "foo a");

    // A swap killed halfway is finished by the next writing command, wherever it starts.
    dir.MakeFile("r/x10.JPG", "ten");
    dir.MakeFile("r/x9.JPG", "nine");
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "rename-move:2");
    EXPECT_EQ(
        Cli({"rename", "r", "--ext", "JPG", "--prefix", "x", "--start", "9"}, kill, dir.path())
            .status,
        -1);
    const CliRun next = Cli({"undo", "1"}, {}, "/"); // refused: nothing left to undo there
    EXPECT_THAT(next.err,
        HasSubstr("The renaming in " + dir("r") + " was interrupted; it has been finished."));
    EXPECT_EQ(Names(dir("r")), (std::vector<std::string> {"x10.JPG", "x9.JPG"}));
    EXPECT_EQ(dir.Read("r/x9.JPG"), "ten");
}

TEST_F(HistoryCli, ARecoveryThatCannotFinishAKilledRenameSaysSo)
{
    dir.MakeFile("r/x10.JPG", "ten");
    dir.MakeFile("r/x9.JPG", "nine");
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "rename-move:2");
    ASSERT_EQ(
        Cli({"rename", Q(dir("r")), "--ext", "JPG", "--prefix", "x", "--start", "9"}, kill).status,
        -1);
    std::filesystem::rename(dir("r"), dir("moved"));
    dir.MakeFile("t/a.txt", "foo");
    const CliRun next = Replace(dir("t"), "foo", "bar");
    EXPECT_THAT(next.err,
        HasSubstr("The renaming in " + dir("r")
            + " was interrupted, and it cannot be finished: the folder cannot be opened"));
    EXPECT_THAT(next.err, Not(HasSubstr("it has been finished")));
}

TEST_F(HistoryCli, AnUndoOfARenameKilledAfterItsMovesIsNotTakenForRenamesSince)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        dir.MakeFile(std::string("r/") + name, name);
    ASSERT_EQ(Cli({"rename", Q(dir("r")), "--ext", "JPG", "--prefix", "x"}).status, 0);
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "undo-renamed");
    ASSERT_EQ(Cli({"undo", "1"}, kill).status, -1);
    EXPECT_EQ(Names(dir("r")), (std::vector<std::string> {"a.jpg", "b.jpg", "c.jpg"}));

    // The next start marks what the killed undo gave back: there is nothing left to undo.
    const CliRun again = Cli({"undo", "1"});
    EXPECT_THAT(again.err, HasSubstr("History entry 1 has nothing left to undo."));
    EXPECT_THAT(again.out, Not(HasSubstr("renamed again")));
    EXPECT_THAT(Cli({"history"}).out, HasSubstr("undone by 2"));
    EXPECT_EQ(Names(dir("r")), (std::vector<std::string> {"a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(HistoryCli, LeftoversOfAKilledRewriteAreRemovedByTheNextWritingCommand)
{
    dir.MakeFile("t/a.txt", std::string(100000, 'x') + "foo");
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "rewrite-commit");
    EXPECT_EQ(Replace(dir("t"), "foo", "bar", {}, kill).status, -1);
    ASSERT_EQ(Names(dir("t")).size(), 2u); // the file and its hidden temporary
    dir.MakeFile("t/other.txt", "not ours .parvane- foo");
    dir.MakeFile("t/.a.txt.parvane-zzzzzz", "someone else's"); // no recorded run: kept

    // Even a run in another folder: the recovery of the killed run looks where it worked.
    dir.MakeFile("u/b.txt", "foo");
    const CliRun next = Replace(dir("u"), "foo", "bar");
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_THAT(next.err,
        HasSubstr("Removed 1 temporary file left in " + dir("t") + " by an interrupted run."));
    EXPECT_EQ(Names(dir("t")),
        (std::vector<std::string> {".a.txt.parvane-zzzzzz", "a.txt", "other.txt"}));
}

// A run's steps wait in its log for the database: a kill just after a step is logged (its
// change not begun), in the middle of a step's write (the log's last record cut short), and
// after the last change before the database took anything. Every original stays recoverable,
// the next writing command takes the log in once, and undo puts back exactly what changed.
TEST_F(HistoryCli, AKilledRunWhoseStepsAreOnlyInItsLogIsTakenInOnceAndUndone)
{
    const struct {
        int files;
        const char* killAt;
        bool cutLastRecord;
        int atLeast, atMost; // files changed at the kill (the rewrites overlap one another)
    } cases[] = {
        {5, "step-logged:3", false, 0, 2}, {5, "step-logged:3", true, 0, 2},
        {5, "steps-batch:1", false, 5, 5}, // the last batch, as the run ends
        {1100, "steps-batch:1", false, 1, 1100}, // the first, while the run goes on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.killAt) + (c.cutLastRecord ? ", cut" : "") + ", "
            + std::to_string(c.files) + " files");
        std::filesystem::remove_all(dir("t"));
        std::filesystem::remove_all(data("Parvane"));
        const auto file = [](int i) { return "t/f" + std::to_string(i) + ".txt"; };
        for (int i = 1; i <= c.files; ++i)
            dir.MakeFile(file(i), "foo " + std::to_string(i));
        QProcessEnvironment kill;
        kill.insert("PARVANE_KILL_AT", c.killAt);
        ASSERT_EQ(Replace(dir("t"), "foo", "bar", {}, kill).status, -1);
        const std::string log = data("Parvane/history/1/.steps");
        ASSERT_TRUE(std::filesystem::exists(log));
        if (c.cutLastRecord)
            std::filesystem::resize_file(log, std::filesystem::file_size(log) - 3);
        int changed = 0;
        for (int i = 1; i <= c.files; ++i)
            changed += dir.Read(file(i)).starts_with("bar") ? 1 : 0;
        ASSERT_GE(changed, c.atLeast);
        ASSERT_LE(changed, c.atMost);

        // Looked at before any writing command: what the log holds counts too.
        if (changed > 0) {
            EXPECT_THAT(Cli({"history"}).out,
                HasSubstr("\t" + std::to_string(changed) + "\tinterrupted\n"));
            EXPECT_EQ(Cli({"history", "1"}).lines.size(), static_cast<size_t>(changed));
        }
        const CliRun undo = Cli({"undo"});
        if (changed == 0) {
            EXPECT_THAT(undo.err, HasSubstr("nothing")) << undo.out;
        } else {
            EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
            ASSERT_FALSE(undo.lines.empty());
            EXPECT_EQ(undo.lines.back(),
                std::to_string(changed) + (changed == 1 ? " file has" : " files have")
                    + " been put back.");
        }
        int wrong = 0;
        for (int i = 1; i <= c.files; ++i)
            wrong += dir.Read(file(i)) == "foo " + std::to_string(i) ? 0 : 1;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(Names(dir("t")).size(), static_cast<size_t>(c.files)); // no temporary left
        // Taken in once: the log is gone, and nothing of it comes back at a later start.
        EXPECT_FALSE(std::filesystem::exists(log));
        EXPECT_THAT(Cli({"undo", "1"}).err, HasSubstr("History entry 1 has nothing left to undo."));
        EXPECT_THAT(Cli({"history", "1"}).out, Not(HasSubstr("pending")));
    }
}

// Killed while its first file's new content is whole under a temporary name in a folder below
// the chosen one, before any step of that folder is recorded: the run noted the folder before
// it named the temporary there, so the next start still removes it.
TEST_F(HistoryCli, ATemporaryInAFolderNoStepReachedIsRemovedAfterAKill)
{
    dir.MakeFile("t/sub/deeper/a.txt", "foo");
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "rewrite-commit");
    EXPECT_EQ(Replace(dir("t"), "foo", "bar", {}, kill).status, -1);
    ASSERT_EQ(Names(dir("t/sub/deeper")).size(), 2u); // the file and its hidden temporary

    dir.MakeFile("u/b.txt", "foo");
    const CliRun next = Replace(dir("u"), "foo", "bar");
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_THAT(next.err,
        HasSubstr(
            "Removed 1 temporary file left in " + dir("t/sub/deeper") + " by an interrupted run."));
    EXPECT_EQ(Names(dir("t/sub/deeper")), (std::vector<std::string> {"a.txt"}));
    EXPECT_EQ(dir.Read("t/sub/deeper/a.txt"), "foo");
}

TEST_F(HistoryCli, AKilledUndoIsFinishedByUndoingTheEntryAgain)
{
    for (const char* name : {"a", "b", "c"})
        dir.MakeFile(std::string("t/") + name + ".txt", std::string("foo ") + name);
    ASSERT_EQ(Replace(dir("t"), "foo", "bar").status, 0);
    QProcessEnvironment kill;
    kill.insert("PARVANE_KILL_AT", "undo-put-back:2"); // the second file is back, not marked
    EXPECT_EQ(Cli({"undo", "1"}, kill).status, -1);

    const CliRun again = Cli({"undo", "1"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(again.lines.back(), "1 file has been put back.");
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(dir.Read(std::string("t/") + name + ".txt"), std::string("foo ") + name);
}

TEST_F(HistoryCli, ARunThatCannotBeKeptIsRefusedUnlessNoHistory)
{
    const std::string config = std::string(getenv("XDG_CONFIG_HOME")) + "/Parvane";
    std::filesystem::create_directories(config);
    std::ofstream(config + "/Parvane.ini") << "[History]\nSpaceMB=0\n";
    dir.MakeFile("t/a.txt", "foo");
    const CliRun refused = Replace(dir("t"), "foo", "bar");
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err,
        HasSubstr("This run cannot be undone in full: 1 file (3 bytes) cannot be kept. Go on?"));
    EXPECT_EQ(dir.Read("t/a.txt"), "foo");
    const CliRun plain = Replace(dir("t"), "foo", "bar", {"--no-history"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(dir.Read("t/a.txt"), "bar");

    // Only the files that hold the phrase are rewritten, and only theirs need keeping.
    std::ofstream(config + "/Parvane.ini") << "[History]\nSpaceMB=1\n";
    dir.MakeFile("u/big.txt", std::string(2 << 20, 'x'));
    dir.MakeFile("u/a.txt", "foo");
    const CliRun fits = Replace(dir("u"), "foo", "bar");
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(dir.Read("u/a.txt"), "bar");
    ClearSettings();
}

TEST_F(HistoryCli, ADamagedOrNewerDatabaseIsLeftAloneReportedOnceAndTheToolsGoOn)
{
    for (const std::string& garbage : {std::string(8192, '\x5a'), std::string()}) {
        data.MakeFile("Parvane/history.db", garbage);
        if (garbage.empty()) {
            // A database of a newer version.
            test::RequireProgram("sqlite3", "sqlite3");
            ASSERT_EQ(QProcess::execute("sqlite3", {Q(Db()), "PRAGMA user_version=99;"}), 0);
        }
        const std::string bytes = data.Read("Parvane/history.db");
        dir.MakeFile("t/a.txt", "foo");
        const CliRun first = Replace(dir("t"), "foo", "bar");
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(dir.Read("t/a.txt"), "bar");
        EXPECT_THAT(first.err, HasSubstr(garbage.empty() ? "newer version" : "is damaged"));
        EXPECT_THAT(
            first.err, HasSubstr("The history is not available, so this run cannot be undone."));
        const CliRun second = Replace(dir("t"), "bar", "foo");
        EXPECT_THAT(second.err, Not(HasSubstr("left as it is")));
        EXPECT_THAT(second.err, HasSubstr("The history is not available"));
        EXPECT_EQ(data.Read("Parvane/history.db"), bytes);
        EXPECT_EQ(Cli({"undo"}).status, 2);
        std::filesystem::remove(Db() + ".reported");
    }
}

TEST_F(HistoryCli, TwoWritersAtOnceGetTwoEntriesWithTheirOwnFiles)
{
    for (int i = 0; i < 200; ++i) {
        dir.MakeFile("one/f" + std::to_string(i) + ".txt", "foo");
        dir.MakeFile("two/f" + std::to_string(i) + ".txt", "foo");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(env);
    QProcess a, b;
    for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(environment);
        p->start(PARVANE_CLI_PATH,
            {"replace", Q(dir(p == &a ? "one" : "two")), "--ext", "txt", "--find", "foo",
                "--replace", "bar"});
    }
    ASSERT_TRUE(a.waitForFinished(60000) && b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    const CliRun list = Cli({"history"});
    ASSERT_EQ(list.lines.size(), 2u);
    for (const std::string& line : list.lines)
        EXPECT_THAT(line, HasSubstr("\t200\tdone"));
    for (const char* id : {"1", "2"}) {
        const CliRun files = Cli({"history", id});
        const std::string folder = files.lines.front().find(dir("one")) == 0 ? "one" : "two";
        for (const std::string& line : files.lines)
            EXPECT_EQ(line.find(dir(folder) + "/"), 0u) << line;
    }
}

TEST_F(HistoryCli, AnOrdinaryUserUndoesKeepingOwnerAndGroup)
{
    if (::geteuid() != 0 || QProcess::execute("setpriv", {"--version"}) != 0)
        GTEST_SKIP() << "needs root to make the ordinary user's tree";
    // The user's own tree and history, a file of theirs that their group shares, in a folder
    // the user can reach.
    char pattern[] = "/tmp/parvane-user-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    ::chmod(pattern, 0755);
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove_all(path); }
    } remove {pattern};
    const TestDirAt dir(pattern);
    const std::string home = dir("home");
    dir.MakeFile("home/t/a.txt", "foo mine", 1000000000);
    dir.MakeFile("home/t/b.txt", "foo shared");
    std::filesystem::create_directories(home + "/data");
    ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", Q(home)}), 0);
    ASSERT_EQ(::chown(dir("home/t/b.txt").c_str(), 65534, 0), 0);
    ::chmod(dir("home/t/b.txt").c_str(), 0664);
    const Snapshot before = Take(dir("home/t/a.txt"));

    QProcessEnvironment user;
    user.insert("XDG_DATA_HOME", Q(home + "/data"));
    user.insert("XDG_CONFIG_HOME", Q(home + "/config"));
    user.insert("HOME", Q(home));
    user.insert("TMPDIR", Q(home));
    const auto asUser = [&](const QStringList& args) {
        QProcessEnvironment both = QProcessEnvironment::systemEnvironment();
        both.insert(user);
        return RunCli("setpriv",
            QStringList {"--reuid=65534", "--regid=65534", "--clear-groups", PARVANE_CLI_PATH}
                + args,
            both);
    };
    const CliRun run
        = asUser({"replace", Q(home + "/t"), "--ext", "txt", "--find", "foo", "--replace", "bar"});
    ASSERT_EQ(run.status, 0) << run.err;
    const CliRun undo = asUser({"undo"});
    ASSERT_EQ(undo.status, 0) << undo.out << undo.err;
    EXPECT_EQ(Take(dir("home/t/a.txt")), before);
    struct stat st { };
    ::stat(dir("home/t/b.txt").c_str(), &st);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(dir.Read("home/t/b.txt"), "foo shared");
    struct stat kept { };
    ASSERT_EQ(::stat((home + "/data/Parvane/history").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0700u);

    // A read-only folder Fix copied (as from an unpacked archive) is taken away whole by undo,
    // and one the user put something in meanwhile keeps its mode.
    for (const char* file : {"s/ro/f1", "s/ro/sub/f2", "s/kept/f3"})
        dir.MakeFile(std::string("home/") + file, "a");
    std::filesystem::create_directories(home + "/t2");
    ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", Q(home)}), 0);
    for (const char* folder : {"s/ro/sub", "s/ro", "s/kept"})
        ::chmod(dir(std::string("home/") + folder).c_str(), 0555);
    const CliRun fix = asUser({"compare", Q(home + "/s"), Q(home + "/t2"), "--fix", "target"});
    ASSERT_EQ(fix.status, 0) << fix.out << fix.err;
    ASSERT_EQ(dir.Read("home/t2/ro/sub/f2"), "a");
    ::chmod(dir("home/t2/kept").c_str(), 0755);
    dir.MakeFile("home/t2/kept/mine", "the user's");
    ::chmod(dir("home/t2/kept").c_str(), 0555);
    const CliRun undoFix = asUser({"undo"});
    EXPECT_EQ(undoFix.status, 1) << undoFix.out << undoFix.err; // the folder with the user's file
    EXPECT_THAT(undoFix.out, Not(HasSubstr("Permission denied")));
    EXPECT_FALSE(std::filesystem::exists(dir("home/t2/ro")));
    EXPECT_EQ(Names(dir("home/t2/kept")), std::vector<std::string> {"mine"});
    ASSERT_EQ(::stat(dir("home/t2/kept").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0555u);
    ::chmod(dir("home/t2/kept").c_str(), 0755); // for the clean-up
    ::chmod(dir("home/s/kept").c_str(), 0755);
    ::chmod(dir("home/s/ro").c_str(), 0755);
    ::chmod(dir("home/s/ro/sub").c_str(), 0755);
}

} // namespace
} // namespace parvane::test
