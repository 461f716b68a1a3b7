// The real file-system layer on real trees, and failures through the fault-injecting layer.

#include "common/FileSystem.h"
#include "FaultyFileSystem.h"
#include "FsTestHelpers.h"
#include "TestDir.h"
#include "common/TextCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parvane {
namespace {

using test::FaultyFileSystem;
using test::FsOp;
using test::ScopedFaultyFileSystem;
using test::TestDir;

// Keeps the order of the listing, so that comparing the result checks the sorting along with the
// names.
std::vector<std::string> Names(const std::vector<EntryInfo>& entries)
{
    std::vector<std::string> names;
    for (const EntryInfo& entry : entries)
        names.push_back(entry.name);
    return names;
}

// The result refers into the given vector, so the listing must outlive it; do not pass a temporary
// and keep the reference. A missing name throws, which fails the test instead of returning an
// empty entry.
const EntryInfo& Find(const std::vector<EntryInfo>& entries, const std::string& name)
{
    for (const EntryInfo& entry : entries)
        if (entry.name == name)
            return entry;
    throw std::runtime_error("no entry " + name);
}

using test::FileSizeLimit;
using test::Mode;
using test::RawNames;

class FileSystemTest : public ::testing::Test {
protected:
    TestDir dir;
    // Bound when the fixture is made, to the layer in force at that moment. A test that installs a
    // ScopedFaultyFileSystem afterwards must call gFSO() again, as this reference still leads to
    // the earlier layer.
    FileSystem& fs = gFSO();
};

TEST_F(FileSystemTest, ListsInNameOrderWithKindsAndLinks)
{
    // The last two names are one word in lower and upper case, with accented letters of two bytes
    // each. They tie only if case folding reaches beyond ASCII; then the byte 0x89 puts the
    // upper-case one first.
    for (const char* name : {"c", "B", "a", "C", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"})
        dir.MakeFile(std::string("root/") + name, "12345");
    dir.MakeFile("root/sub/inner.txt");
    dir.MakeFolder("root/Alpha");
    ASSERT_EQ(::symlink("sub", dir("root/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink("a", dir("root/linkfile").c_str()), 0);
    ASSERT_EQ(::symlink("gone", dir("root/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir("root/pipe").c_str(), 0600), 0);

    // Both levels of detail must resolve links: even Kinds has to tell a link to a folder from a
    // link to a file to put each in the right list.
    for (const ListDetail detail : {ListDetail::Kinds, ListDetail::Full}) {
        SCOPED_TRACE(detail == ListDetail::Full ? "Full" : "Kinds");
        const FolderListing listing = fs.ListFolder(dir("root"), detail);
        // Case-insensitive, ties byte-wise ("C" before "c"); the pipe is not listed.
        EXPECT_EQ(Names(listing.files),
            (std::vector<std::string> {"a", "B", "C", "c", "dangling", "linkfile",
                "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"}));
        EXPECT_EQ(Names(listing.folders), (std::vector<std::string> {"Alpha", "linkdir", "sub"}));

        // isFolder speaks of what the link leads to and isLink of the entry itself, so both are
        // true here.
        const EntryInfo& linkdir = Find(listing.folders, "linkdir");
        EXPECT_TRUE(linkdir.isLink);
        EXPECT_TRUE(linkdir.isFolder);
        EXPECT_FALSE(Find(listing.folders, "sub").isLink);
        // A link without a target does not fail the listing. It comes among the files and carries
        // the error in its own entry.
        EXPECT_EQ(Find(listing.files, "dangling").error, ENOENT);
        EXPECT_TRUE(Find(listing.files, "dangling").isLink);
        EXPECT_TRUE(Find(listing.files, "linkfile").isLink);
        EXPECT_EQ(Find(listing.files, "linkfile").error, 0);
    }
    // Sizes are checked with Full alone. The 5 is the length of "12345" in the file "a", not the
    // length of the link's text, which is 1.
    const FolderListing full = fs.ListFolder(dir("root"), ListDetail::Full);
    EXPECT_EQ(Find(full.files, "linkfile").size, 5); // the file it names
    EXPECT_EQ(Find(full.files, "B").size, 5);
}

// Long names that agree in their first eight bytes, or differ only in case or length there, come
// in NameLess order too; so do names that all begin alike, as a camera names its pictures.
TEST_F(FileSystemTest, ListsLongNamesInNameOrder)
{
    // "file0010" is exactly eight bytes, so the first folder has names that end before, at and
    // just behind that border, and names that differ on either side of it. In the second folder
    // the first eight bytes are "IMG_2024" throughout, so the order must come from what follows.
    const std::vector<std::vector<std::string>> folders {
        {"file0010058.dat", "File0010058.dat", "FILE0010058.DAT", "file0010058.da", "file0010058",
            "file0010", "file001", "file00100580", "file0010_", "File0010~", "file0040058.dat",
            "filea", "file_", "file~", "file0010\xC3\xA9", "FILE0010\xC3\x89",
            "\xC3\xA9t\xC3\xA9 long name", "abcdefgh", "ABCDEFGHI", "abcdefg"},
        {"IMG_20240101_0001.jpg", "IMG_20240101_0001.JPG", "IMG_20240101_00010.jpg",
            "IMG_20240101_0002.jpg", "IMG_20240101_Z", "IMG_20240101_a", "IMG_20240101_A",
            "IMG_20240101_B", "IMG_20240101_\xC3\xA9", "IMG_20240101_0001.jpg.xmp",
            "IMG_20240101_0001.jpeg", "IMG_20240101_0001_edit.jpg", "IMG_20240101_0001-1.jpg"},
    };
    for (size_t f = 0; f < folders.size(); ++f) {
        std::vector<std::string> names = folders[f];
        const std::string folder = "root" + std::to_string(f);
        for (const std::string& name : names)
            dir.MakeFile(folder + "/" + name);
        // The expected order comes from NameLess itself. The test thus pins the agreement between
        // listing and NameLess, and a change to the ordering rule must reach both.
        std::sort(names.begin(), names.end(), NameLess);
        for (const ListDetail detail : {ListDetail::Kinds, ListDetail::Files})
            EXPECT_EQ(Names(fs.ListFolder(dir(folder), detail).files), names) << folder;
    }
}

TEST_F(FileSystemTest, FailuresNameThePathAndTheReason)
{
    try {
        fs.ListFolder(dir("missing"), ListDetail::Full);
        FAIL() << "no error";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), ENOENT);
        // The whole text is pinned: what was tried, the path, then the system's reason. Changing
        // the wording of the message breaks this line.
        EXPECT_EQ(e.description(),
            "cannot open folder " + dir("missing") + ": No such file or directory");
    }
    EXPECT_THROW(fs.ReadFile(dir("missing.txt")), FsError);
    EXPECT_THROW(fs.GetInfo(dir("missing.txt")), FsError);
    // The two questions about existence answer false for a missing path, where ReadFile and
    // GetInfo throw.
    EXPECT_FALSE(fs.FileExists(dir("missing.txt")));
    EXPECT_FALSE(fs.FolderExists(dir("missing")));
}

TEST_F(FileSystemTest, GetInfoFollowsLinks)
{
    dir.MakeFile("data/file.bin", std::string(300, 'x'), 1'000'000'000);
    ASSERT_EQ(::symlink("data", dir("datalink").c_str()), 0);

    const EntryInfo file = fs.GetInfo(dir("data/file.bin"));
    EXPECT_EQ(file.name, "file.bin");
    EXPECT_EQ(file.size, 300);
    // MakeFile takes the time in seconds and EntryInfo gives nanoseconds: 1,000,000,000 s becomes
    // 10^18 ns, which still fits a signed 64-bit number.
    EXPECT_EQ(file.modifiedNs, 1'000'000'000LL * 1'000'000'000LL);
    EXPECT_FALSE(file.isFolder);

    const EntryInfo link = fs.GetInfo(dir("datalink"));
    EXPECT_TRUE(link.isFolder);
    EXPECT_TRUE(link.isLink);
    EXPECT_TRUE(fs.FolderExists(dir("datalink")));
    EXPECT_FALSE(fs.FileExists(dir("datalink")));
}

TEST_F(FileSystemTest, ReadsAndWritesBytesUnchanged)
{
    // The length is given because the text holds a zero byte at index 6; without it the string
    // would end there, after "line\r\n". The 0xFF byte is not valid UTF-8, so a conversion of the
    // text would show as well.
    const std::string bytes("line\r\n\0\xFF\xC3\xA9", 10);
    fs.WriteFile(dir("out.bin"), bytes, false);
    EXPECT_EQ(fs.ReadFile(dir("out.bin")), bytes);

    try {
        fs.WriteFile(dir("out.bin"), "other", false);
        FAIL() << "replaced without overwrite";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), EEXIST);
    }
    // The refused write must have left the old bytes alone, not just reported EEXIST.
    EXPECT_EQ(fs.ReadFile(dir("out.bin")), bytes);

    fs.WriteFile(dir("out.bin"), "other", true);
    EXPECT_EQ(fs.ReadFile(dir("out.bin")), "other");
    // RawNames would also show a temporary file left by the refused write or by the replacement.
    EXPECT_EQ(RawNames(dir.path()), std::vector<std::string> {"out.bin"});
}

// A file written over another takes that file's permissions (and, where the user may give
// them, its owner and group), as a write into it would; a new file takes the usual ones.
TEST_F(FileSystemTest, AFileWrittenOverAnotherKeepsItsPermissionsAndOwner)
{
    dir.MakeFile("private.txt", "old");
    ::chmod(dir("private.txt").c_str(), 0600);
    // Giving a file to another owner needs root, so the part about owner and group is checked in
    // such a run alone; the permissions are checked in each run.
    const bool root = ::geteuid() == 0;
    if (root)
        ::chown(dir("private.txt").c_str(), 65534, 65534);
    fs.WriteFile(dir("private.txt"), "new", true);
    struct stat st { };
    ASSERT_EQ(::stat(dir("private.txt").c_str(), &st), 0);
    EXPECT_EQ(fs.ReadFile(dir("private.txt")), "new");
    // The mask drops the file-type bits and keeps the permissions together with the set-ID and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }

    // The umask belongs to the whole process. It is fixed at 022 so that 0666 becomes 0644
    // whatever the caller's setting, and put back before the assertions, since a failed ASSERT
    // leaves the test early.
    const mode_t mask = ::umask(022);
    fs.WriteFile(dir("fresh.txt"), "new", true);
    ::umask(mask);
    ASSERT_EQ(::stat(dir("fresh.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(FileSystemTest, CopyFileKeepsTimeAndMode)
{
    // A time far in the past and the mode 0640 differ from what a newly made file would get, so a
    // copy that forgot either would be noticed.
    dir.MakeFile("src/a.txt", "content", 1'200'000'000);
    ::chmod(dir("src/a.txt").c_str(), 0640);
    dir.MakeFolder("dst");

    fs.CopyFile(dir("src/a.txt"), dir("dst/a.txt"), false);
    EXPECT_EQ(dir.Read("dst/a.txt"), "content");
    EXPECT_EQ(Mode(dir("dst/a.txt")), 0640u);
    EXPECT_EQ(fs.GetInfo(dir("dst/a.txt")).modifiedNs, fs.GetInfo(dir("src/a.txt")).modifiedNs);

    // New content in the source tells a refused copy from one that was made: the target must still
    // read "content" after the first try and "newer" after the second.
    dir.MakeFile("src/a.txt", "newer");
    try {
        fs.CopyFile(dir("src/a.txt"), dir("dst/a.txt"), false);
        FAIL() << "replaced without overwrite";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), EEXIST);
    }
    EXPECT_EQ(dir.Read("dst/a.txt"), "content");
    fs.CopyFile(dir("src/a.txt"), dir("dst/a.txt"), true);
    EXPECT_EQ(dir.Read("dst/a.txt"), "newer");

    // The overwrite flag covers an existing file, not a missing folder: CopyFile does not make the
    // parent.
    try {
        fs.CopyFile(dir("src/a.txt"), dir("nowhere/a.txt"), true);
        FAIL() << "copied into a missing folder";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), ENOENT);
    }
    EXPECT_EQ(RawNames(dir("dst")), std::vector<std::string> {"a.txt"});
}

// A write that fails midway (as on a full disk) leaves no half-written file under the real
// name, keeps what was there, and leaves no temporary file behind.
TEST_F(FileSystemTest, FailureMidwayLeavesTheRealNameWhole)
{
    // Four times the 64 KiB limit below, so each call fails after part of the data has been
    // written.
    const std::string big(256 * 1024, 'b');
    dir.MakeFile("src/big.bin", big);
    dir.MakeFile("dst/kept.bin", "old");
    ::chmod(dir("dst/kept.bin").c_str(), 0604);
    // Taken before any call and compared after each, so a leftover temporary file or a stray
    // "new.bin" is caught in the case that made it.
    const std::vector<std::string> before = RawNames(dir("dst"));

    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"copy to a new name", [&] { fs.CopyFile(dir("src/big.bin"), dir("dst/new.bin"), false); }},
        {"copy over a file", [&] { fs.CopyFile(dir("src/big.bin"), dir("dst/kept.bin"), true); }},
        {"write a new file", [&] { fs.WriteFile(dir("dst/new.bin"), big, false); }},
        {"replace a file", [&] { fs.WriteFile(dir("dst/kept.bin"), big, true); }},
        {"rewrite a file", [&] { fs.RewriteFile(dir("dst/kept.bin"), big); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block ends the limit before the checks, and each case starts with a fresh
            // one. ADD_FAILURE is used because FAIL would return and skip the remaining cases.
            FileSizeLimit limit(64 * 1024);
            try {
                c.call();
                ADD_FAILURE() << "no error";
            } catch (const FsError& e) {
                EXPECT_EQ(e.number(), EFBIG);
            }
        }
        EXPECT_EQ(RawNames(dir("dst")), before);
        EXPECT_EQ(dir.Read("dst/kept.bin"), "old");
        // The odd mode 0604 shows that the old file itself is still there, or was restored in
        // full, rather than made anew with the usual permissions.
        EXPECT_EQ(Mode(dir("dst/kept.bin")), 0604u);
    }
}

// A name as long as the file system allows (255 bytes here: 85 three-byte characters) can
// still be written, copied and rewritten: the temporary name beside it must fit as well.
TEST_F(FileSystemTest, TheLongestNamesCanBeWrittenCopiedAndRewritten)
{
    std::string name;
    for (int i = 0; i < 85; ++i)
        name += "\xE6\x96\x87"; // U+6587
    ASSERT_EQ(name.size(), 255u);
    dir.MakeFolder("src");
    dir.MakeFolder("dst");
    const std::string source = JoinPath(dir("src"), name);
    const std::string target = JoinPath(dir("dst"), name);

    // The five calls cover a new file, a replacement, a rewrite, a new copy and a copy over a
    // file. With all 255 bytes used, a temporary name made by adding a suffix would fail with
    // ENAMETOOLONG.
    fs.WriteFile(source, "first", false);
    fs.WriteFile(source, "second", true);
    fs.RewriteFile(source, "third");
    fs.CopyFile(source, target, false);
    fs.CopyFile(source, target, true);
    EXPECT_EQ(fs.ReadFile(target), "third");
    EXPECT_EQ(RawNames(dir("src")), std::vector<std::string> {name});
    EXPECT_EQ(RawNames(dir("dst")), std::vector<std::string> {name});
}

TEST_F(FileSystemTest, RewriteKeepsModeAndLinks)
{
    dir.MakeFile("doc.txt", "old text");
    ::chmod(dir("doc.txt").c_str(), 0751);
    ASSERT_EQ(::symlink("doc.txt", dir("alias.txt").c_str()), 0);

    fs.RewriteFile(dir("doc.txt"), "new text");
    EXPECT_EQ(dir.Read("doc.txt"), "new text");
    EXPECT_EQ(Mode(dir("doc.txt")), 0751u);

    // The rewrite has to resolve the link first. Renaming a new file onto "alias.txt" would
    // replace the link and leave "doc.txt" with its old text, hence the lstat, which does not
    // follow links.
    fs.RewriteFile(dir("alias.txt"), "through the link");
    EXPECT_EQ(dir.Read("doc.txt"), "through the link");
    struct stat st;
    ASSERT_EQ(::lstat(dir("alias.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Unlike WriteFile, RewriteFile needs an existing file and must not create one.
    try {
        fs.RewriteFile(dir("absent.txt"), "x");
        FAIL() << "rewrote a missing file";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), ENOENT);
    }
    EXPECT_FALSE(dir.Exists("absent.txt"));
    EXPECT_EQ(RawNames(dir.path()), (std::vector<std::string> {"alias.txt", "doc.txt"}));
}

TEST_F(FileSystemTest, MoveNeverReplaces)
{
    dir.MakeFile("one.txt", "1");
    dir.MakeFile("two.txt", "2");
    dir.MakeFolder("folder");
    dir.MakeFolder("other");

    // A plain rename() would replace "two.txt" without a word, so the move has to refuse an
    // existing target by itself.
    try {
        fs.MoveFile(dir("one.txt"), dir("two.txt"));
        FAIL() << "replaced a file";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), EEXIST);
    }
    EXPECT_EQ(dir.Read("one.txt"), "1");
    EXPECT_EQ(dir.Read("two.txt"), "2");
    // Both folders are empty, a case in which rename() would also succeed and swallow the target.
    EXPECT_THROW(fs.MoveFile(dir("folder"), dir("other")), FsError);

    fs.MoveFile(dir("one.txt"), dir("three.txt"));
    EXPECT_FALSE(dir.Exists("one.txt"));
    EXPECT_EQ(dir.Read("three.txt"), "1");
    fs.MoveFile(dir("folder"), dir("renamed"));
    EXPECT_TRUE(fs.FolderExists(dir("renamed")));
}

TEST_F(FileSystemTest, CopyFolderKeepsTimesAndDoesNotDescendLinks)
{
    dir.MakeFile("src/top.txt", "top", 1'100'000'000);
    dir.MakeFile("src/deep/er/leaf.txt", "leaf", 1'100'000'100);
    dir.MakeFile("outside/secret.txt", "not copied");
    ASSERT_EQ(::symlink("../outside", dir("src/out").c_str()), 0);
    ::chmod(dir("src/deep").c_str(), 0750);
    // The folder times are set after the files are made, because adding an entry to a folder
    // changes its modification time.
    dir.SetModified("src/deep/er", 1'000'000'000);
    dir.SetModified("src/deep", 1'000'000'500);

    fs.CopyFolder(dir("src"), dir("copy"), false);

    EXPECT_EQ(dir.Read("copy/top.txt"), "top");
    EXPECT_EQ(dir.Read("copy/deep/er/leaf.txt"), "leaf");
    EXPECT_EQ(fs.GetInfo(dir("copy/deep/er/leaf.txt")).modifiedNs, 1'100'000'100LL * 1'000'000'000);
    // The same holds for the copy: a folder's time must be set after its contents are in place, or
    // making "leaf.txt" would move it to now.
    EXPECT_EQ(fs.GetInfo(dir("copy/deep/er")).modifiedNs, 1'000'000'000LL * 1'000'000'000);
    EXPECT_EQ(fs.GetInfo(dir("copy/deep")).modifiedNs, 1'000'000'500LL * 1'000'000'000);
    EXPECT_EQ(Mode(dir("copy/deep")), 0750u);
    struct stat st;
    ASSERT_EQ(::lstat(dir("copy/out").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The link's text is copied as it stands, still relative, and is not rewritten for the new
    // place.
    EXPECT_EQ(std::filesystem::read_symlink(dir("copy/out")), "../outside");
}

TEST_F(FileSystemTest, CopyFolderStopsAtTheFirstFailure)
{
    dir.MakeFile("src/a.txt", "a");
    dir.MakeFile("src/sub/b.txt", "b");
    ScopedFaultyFileSystem faulty;
    // The rule names the target path, not the source. The installed layer is reached by the gFSO()
    // call below, not through the fixture's fs.
    faulty->Fail(FsOp::CopyFile, dir("dst/sub/b.txt"), ENOSPC);

    try {
        gFSO().CopyFolder(dir("src"), dir("dst"), false);
        FAIL() << "no error";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), ENOSPC);
        EXPECT_NE(e.description().find(dir("dst/sub/b.txt")), std::string::npos);
    }
    // What was copied before the failure stays: CopyFolder stops there and does not undo its
    // earlier work.
    EXPECT_EQ(dir.Read("dst/a.txt"), "a");
    EXPECT_FALSE(dir.Exists("dst/sub/b.txt"));

    // Into itself, also by way of a link: refused before anything is made.
    ASSERT_EQ(::symlink("src", dir("alias").c_str()), 0);
    // "alias/copy" is really "src/copy", which a comparison of the path texts would miss. "src" is
    // the folder copied onto itself. Each must give EINVAL even though overwriting is allowed.
    for (const char* into : {"src/sub/copy", "alias/copy", "src"}) {
        SCOPED_TRACE(into);
        try {
            gFSO().CopyFolder(dir("src"), dir(into), true);
            ADD_FAILURE() << "no error";
        } catch (const FsError& e) {
            EXPECT_EQ(e.number(), EINVAL);
        }
    }
    EXPECT_FALSE(dir.Exists("src/sub/copy"));
    EXPECT_FALSE(dir.Exists("src/copy"));
}

TEST(FaultyFileSystemTest, RulesMatchExactlyOrBelowAndMarkListedEntries)
{
    TestDir dir;
    dir.MakeFile("root/ok.txt", "1");
    dir.MakeFile("root/locked.txt", "2");
    dir.MakeFile("root/sub/x.txt");
    dir.MakeFile("root/subway/y.txt");
    // Remembered before the faulty layer is installed, to prove that gFSO() changes inside the
    // block and returns to the same object after it.
    FileSystem& real = gFSO();
    {
        ScopedFaultyFileSystem faulty;
        FileSystem& fs = gFSO();
        EXPECT_NE(&fs, &real);
        faulty->Fail(FsOp::GetInfo, dir("root/locked.txt"), EACCES);
        // Below means below in the tree, not a common beginning of the text: "root/sub" and
        // "root/sub/x.txt" match, "root/subway" does not.
        faulty->FailBelow(FsOp::Any, dir("root/sub"), EIO);

        // Listing the parent still succeeds. The rules mark the entries they match, and a marked
        // file has size 0 in place of its real one.
        const FolderListing listing = fs.ListFolder(dir("root"), ListDetail::Full);
        EXPECT_EQ(Find(listing.files, "locked.txt").error, EACCES);
        EXPECT_EQ(Find(listing.files, "locked.txt").size, 0);
        EXPECT_EQ(Find(listing.files, "ok.txt").error, 0);
        EXPECT_EQ(Find(listing.folders, "sub").error, EIO);
        EXPECT_EQ(Find(listing.folders, "subway").error, 0);

        EXPECT_THROW(fs.ListFolder(dir("root/sub"), ListDetail::Kinds), FsError);
        EXPECT_THROW(fs.ReadFile(dir("root/sub/x.txt")), FsError);
        // An injected failure also makes FileExists answer false instead of throwing, although the
        // file is there.
        EXPECT_FALSE(fs.FileExists(dir("root/sub/x.txt")));
        EXPECT_EQ(fs.ReadFile(dir("root/subway/y.txt")), "");
        EXPECT_EQ(fs.ReadFile(dir("root/locked.txt")), "2"); // only its properties fail

        // Clear drops the rules but leaves the faulty layer installed; it now passes the listing
        // through to the real tree.
        faulty->Clear();
        EXPECT_EQ(fs.ListFolder(dir("root/sub"), ListDetail::Kinds).files.size(), 1u);
    }
    EXPECT_EQ(&gFSO(), &real);
}

TEST(JoinPathTest, AddsOneSeparator)
{
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    // The root is itself a separator, so joining to it must not give "//b".
    EXPECT_EQ(JoinPath("/", "b"), "/b");
}

} // namespace
} // namespace parvane
