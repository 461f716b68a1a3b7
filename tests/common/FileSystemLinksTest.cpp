// Writes never go where the user did not point: no passing through a link below a chosen
// folder (also one swapped in during the run), links copied as links, set-ID bits only with
// their owner, and a named pipe swapped in for a file never hangs a read.

#include "FaultyFileSystem.h"
#include "FsTestHelpers.h"
#include "TestDir.h"
#include "common/FileSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

namespace parvane {
namespace {

using test::FsOp;
using test::ScopedFaultyFileSystem;
using test::TestDir;

// A run that hangs fails the test program instead of waiting for the suite's time-out.
class Watchdog {
public:
    Watchdog() { ::alarm(30); }
    ~Watchdog() { ::alarm(0); }
};

std::string LinkText(const std::string& path)
{
    return std::filesystem::read_symlink(path).string();
}

FsFault FaultOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const FsError& e) {
        return e.fault();
    }
    ADD_FAILURE() << "no error";
    return FsFault::System;
}

// Source s/ and target t/ beside a victim/ folder that no repair may touch.
class LinkedTrees : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.MakeFile("s/docs/notes.txt", "source notes");
        dir.MakeFile("s/top.txt", "source top");
        dir.MakeFile("victim/notes.txt", "victim's own");
        dir.MakeFile("outside/secret.txt", "outside");
        dir.MakeFolder("t");
        ASSERT_EQ(::symlink("../victim", dir("t/docs").c_str()), 0);
    }
    void ExpectVictimUntouched()
    {
        EXPECT_EQ(test::RawNames(dir("victim")), std::vector<std::string> {"notes.txt"});
        EXPECT_EQ(dir.Read("victim/notes.txt"), "victim's own");
        EXPECT_EQ(test::RawNames(dir("outside")), std::vector<std::string> {"secret.txt"});
    }
    TreePath S(const std::string& relative) { return TreePath {dir("s"), relative}; }
    TreePath T(const std::string& relative) { return TreePath {dir("t"), relative}; }

    TestDir dir;
    FileSystem& fs = gFSO();
};

TEST_F(LinkedTrees, NothingIsWrittenOrReadThroughALinkBelowTheRoot)
{
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"copy a file below a target link",
            [&] { fs.CopyFileAt(S("docs/notes.txt"), T("docs/notes.txt"), true); }},
        {"copy a folder onto a target link", [&] { fs.CopyFolderAt(S("docs"), T("docs"), true); }},
        {"copy a folder from a target link (mirror)",
            [&] { fs.CopyFileAt(T("docs/notes.txt"), S("docs/notes.txt"), true); }},
        {"list below a link", [&] { fs.ListFolderAt(T("docs"), ListDetail::Full); }},
        {"read below a link", [&] { fs.OpenReadAt(T("docs/notes.txt"), FinalLink::Follow); }},
        {"write below a link", [&] { fs.WriteFileAt(T("docs/new.txt"), "x", true); }},
        {"make a folder below a link", [&] { fs.CreateFolderAt(T("docs/sub")); }},
        {"move into a link", [&] { fs.MoveFileAt(S("top.txt"), T("docs/top.txt")); }},
        {"plain copy of a folder onto a link",
            [&] { fs.CopyFolder(dir("s/docs"), dir("t/docs"), true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FaultOf(c.call), FsFault::LinkRefused);
        ExpectVictimUntouched();
    }
    EXPECT_EQ(dir.Read("s/docs/notes.txt"), "source notes");
    EXPECT_EQ(dir.Read("s/top.txt"), "source top");
    EXPECT_EQ(LinkText(dir("t/docs")), "../victim");
}

TEST_F(LinkedTrees, ALinkIsCopiedAsALink)
{
    ASSERT_EQ(::symlink("../outside", dir("s/outlink").c_str()), 0);
    ASSERT_EQ(::symlink("/", dir("s/rootlink").c_str()), 0);
    ASSERT_EQ(::symlink("top.txt", dir("s/filelink").c_str()), 0);
    ASSERT_EQ(::symlink("gone", dir("s/dangling").c_str()), 0);
    dir.MakeFolder("t2");

    fs.CopyFolderAt(S("outlink"), TreePath {dir("t2"), "outlink"}, true);
    fs.CopyFolder(dir("s/rootlink"), dir("t2/rootlink"), true);
    fs.CopyFileAt(S("filelink"), TreePath {dir("t2"), "filelink"}, true);
    fs.CopyFile(dir("s/dangling"), dir("t2/dangling"), false);
    dir.MakeFile("t2/replaced", "a file that the link replaces");
    fs.CopyFile(dir("s/filelink"), dir("t2/replaced"), true);
    EXPECT_THROW(fs.CopyFile(dir("s/filelink"), dir("t2/replaced"), false), FsError);

    EXPECT_EQ(LinkText(dir("t2/outlink")), "../outside");
    EXPECT_EQ(LinkText(dir("t2/rootlink")), "/");
    EXPECT_EQ(LinkText(dir("t2/filelink")), "top.txt");
    EXPECT_EQ(LinkText(dir("t2/dangling")), "gone");
    EXPECT_EQ(LinkText(dir("t2/replaced")), "top.txt");
    EXPECT_EQ(test::RawNames(dir("t2")),
        (std::vector<std::string> {"dangling", "filelink", "outlink", "replaced", "rootlink"}));
    ExpectVictimUntouched();

    // Inside a copied folder, links stay links too.
    fs.CopyFolder(dir("s"), dir("copy"), false);
    EXPECT_EQ(LinkText(dir("copy/outlink")), "../outside");
    EXPECT_EQ(LinkText(dir("copy/rootlink")), "/");
    EXPECT_EQ(dir.Read("copy/docs/notes.txt"), "source notes");
    EXPECT_EQ(test::RawNames(dir("copy")),
        (std::vector<std::string> {
            "dangling", "docs", "filelink", "outlink", "rootlink", "top.txt"}));
}

TEST_F(LinkedTrees, TheRootItselfMayBeALink)
{
    ASSERT_EQ(::symlink("s", dir("chosen").c_str()), 0);
    const TreePath root {dir("chosen"), ""};
    const FolderListing listing = fs.ListFolderAt(root, ListDetail::Full);
    ASSERT_EQ(listing.files.size(), 1u);
    EXPECT_EQ(listing.files[0].name, "top.txt");
    fs.CopyFileAt(root.Child("top.txt"), TreePath {dir("chosen"), "docs/top.txt"}, false);
    EXPECT_EQ(dir.Read("s/docs/top.txt"), "source top");
}

// The walk saw a real folder; a link takes its place before the copy. The copy is refused and
// the folder behind the link keeps its bytes.
TEST_F(LinkedTrees, ALinkSwappedInDuringTheRunIsRefused)
{
    dir.MakeFile("t2/docs/notes.txt", "target notes");
    ScopedFaultyFileSystem faulty;
    faulty->Before(
        FsOp::CopyFile, dir("t2/docs/notes.txt"), test::SwapForLink(dir("t2/docs"), "../victim"));
    EXPECT_EQ(FaultOf([&] {
        gFSO().CopyFileAt(S("docs/notes.txt"), TreePath {dir("t2"), "docs/notes.txt"}, true);
    }),
        FsFault::LinkRefused);
    ExpectVictimUntouched();
    EXPECT_EQ(dir.Read("t2/docs.swapped/notes.txt"), "target notes");

    faulty->Before(FsOp::ListFolder, dir("s/docs"), test::SwapForLink(dir("s/docs"), "../outside"));
    EXPECT_EQ(
        FaultOf([&] { gFSO().ListFolderAt(S("docs"), ListDetail::Kinds); }), FsFault::LinkRefused);
}

TEST_F(LinkedTrees, WhereALinkLeads)
{
    dir.MakeFile("s/sub/inner.txt", "inner");
    const struct {
        const char* name;
        const char* text;
        std::optional<std::string> inside; // the target's relative path, or nothing: outside
    } cases[] = {
        {"sub/up.txt", "../top.txt", "top.txt"},
        {"near.txt", "sub/inner.txt", "sub/inner.txt"},
        {"out.txt", "../outside/secret.txt", std::nullopt},
        {"abs.txt", "", "sub/inner.txt"}, // absolute, made below
        {"chain.txt", "sub/up.txt", "top.txt"},
        {"via.txt", "docs/notes.txt", "docs/notes.txt"},
    };
    for (const auto& c : cases) {
        const std::string text = *c.text ? c.text : dir("s/sub/inner.txt");
        ASSERT_EQ(::symlink(text.c_str(), dir(std::string("s/") + c.name).c_str()), 0) << c.name;
    }
    ASSERT_EQ(::symlink("../outside", dir("s/outdir").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TreePath> target = fs.LinkTargetInside(S(c.name));
        ASSERT_EQ(target.has_value(), c.inside.has_value());
        if (target) {
            EXPECT_EQ(target->root, dir("s"));
            EXPECT_EQ(target->relative, *c.inside);
        }
    }
    // A link to a folder outside, on the way to the file.
    EXPECT_FALSE(fs.LinkTargetInside(S("outdir/secret.txt")).has_value());
    ASSERT_EQ(::symlink("nothing", dir("s/dangling").c_str()), 0);
    try {
        fs.LinkTargetInside(S("dangling"));
        FAIL() << "resolved a dangling link";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), ENOENT);
    }
    // Reading the target found is refused when the final name is a link.
    EXPECT_EQ(
        FaultOf([&] { fs.OpenReadAt(S("out.txt"), FinalLink::Refuse); }), FsFault::LinkRefused);
    std::string bytes;
    ReadRest(*fs.OpenReadAt(S("out.txt"), FinalLink::Follow), bytes);
    EXPECT_EQ(bytes, "outside"); // counting through a link may read outside
}

// ---- set-ID bits ----

class SetIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving a file to another owner needs root";
        ::mkdir(shared("s").c_str(), 0755);
        source = shared("s/tool");
        gFSO().WriteFile(source, "#!/bin/sh\n", false);
        ASSERT_EQ(::chown(source.c_str(), test::kOtherUser, test::kGroup), 0);
        ASSERT_EQ(::chmod(source.c_str(), 06755), 0);
        dir.MakeFolder("t");
    }
    test::SharedFolder shared;
    TestDir dir;
    std::string source;
};

TEST_F(SetIdTest, KeptOnlyWithTheirOwner)
{
    // Root may give the copy the source's owner and group: the bits stay with them.
    gFSO().CopyFile(source, dir("t/kept"), false);
    EXPECT_EQ(test::LStat(dir("t/kept")).st_uid, test::kOtherUser);
    EXPECT_EQ(test::LStat(dir("t/kept")).st_gid, test::kGroup);
    EXPECT_EQ(test::Mode(dir("t/kept")), 06755u);

    // A process that may not give files away: the copy is its own, without the bits.
    ScopedFaultyFileSystem faulty;
    faulty->RefuseOwnerChanges();
    gFSO().CopyFile(source, dir("t/plain"), false);
    gFSO().CopyFolder(shared("s"), dir("t/folder"), false);
    for (const char* copy : {"t/plain", "t/folder/tool"}) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(test::LStat(dir(copy)).st_uid, 0u);
        EXPECT_EQ(test::Mode(dir(copy)), 0755u);
        EXPECT_EQ(test::ReadBytes(dir(copy)), "#!/bin/sh\n");
    }
    EXPECT_EQ(test::Mode(source), 06755u);
}

// ---- special files ----

TEST(SpecialFilesTest, APipeWhereAFileWasIsRefusedWithoutHanging)
{
    Watchdog watchdog;
    TestDir dir;
    dir.MakeFile("tree/a.txt", "first");
    dir.MakeFile("tree/b.txt", "second");
    dir.MakeFolder("t");
    ScopedFaultyFileSystem faulty;
    FileSystem& fs = gFSO();
    // The walk saw regular files; pipes take their place before each is opened.
    const struct {
        const char* what;
        const char* file;
        FsOp when;
        std::function<void()> call;
    } cases[] = {
        {"read in pieces", "tree/a.txt", FsOp::ReadFile,
            [&] {
                fs.OpenReadAt(TreePath {dir("tree"), "a.txt"}, FinalLink::Refuse);
            }},
        {"read whole", "tree/b.txt", FsOp::ReadFile, [&] { fs.ReadFile(dir("tree/b.txt")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        faulty->Before(c.when, dir(c.file), test::SwapForFifo(dir(c.file)));
        EXPECT_EQ(FaultOf(c.call), FsFault::NotRegular);
        EXPECT_TRUE(S_ISFIFO(test::LStat(dir(c.file)).st_mode));
    }
    // Copies and rewrites of a pipe are refused too.
    EXPECT_EQ(FaultOf([&] { fs.CopyFile(dir("tree/a.txt"), dir("t/a.txt"), true); }),
        FsFault::NotRegular);
    EXPECT_EQ(FaultOf([&] { fs.RewriteFile(dir("tree/a.txt"), "x"); }), FsFault::NotRegular);
    EXPECT_EQ(FaultOf([&] {
        fs.OpenRewriteAt(TreePath {dir("tree"), "b.txt"}, FileIdentity {}, nullptr);
    }),
        FsFault::NotRegular);
    EXPECT_EQ(test::RawNames(dir("t")), std::vector<std::string> {});
    EXPECT_EQ(dir.Read("tree/a.txt.swapped"), "first");
    EXPECT_EQ(dir.Read("tree/b.txt.swapped"), "second");
}

} // namespace
} // namespace parvane
