// Rewrites never lose what another program wrote meanwhile, put the original back after a
// failure in the middle, and work in pieces; the true cause of a failure is named. What they
// keep of the file (owner, ACL, attributes, links) is in FileSystemAsUserTest.

#include "FaultyFileSystem.h"
#include "FsTestHelpers.h"
#include "TestDir.h"
#include "common/FileSystem.h"
#include "common/Shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>

namespace parvane {
namespace {

using test::FsOp;
using test::LStat;
using test::RawNames;
using test::ScopedFaultyFileSystem;
using test::TestDir;

// A failure in the middle of a write in place puts the original back from its copy.
TEST(InPlaceTest, AFailureMidwayPutsTheOriginalBack)
{
    TestDir dir;
    // At 10 KiB the original stays under the 64 KiB limit set below, while the 300 KiB of new text
    // does not. The new text therefore fails partway, yet putting the original back still fits
    // under the same limit.
    const std::string original(10 * 1024, 'o');
    const std::string file = dir.MakeFile("doc.txt", original);
    ASSERT_EQ(::link(file.c_str(), dir("twin.txt").c_str()), 0); // makes it in place

    auto rewrite = gFSO().OpenRewrite(file, IdentityOf(gFSO().GetInfo(file)));
    // A precondition for the rest: had the rewrite gone by rename, the original would not have
    // been touched, and the test would say nothing about putting it back.
    ASSERT_EQ(rewrite->Way(), RewriteWay::InPlace);
    rewrite->Write(std::string(300 * 1024, 'n'));
    try {
        // The limit covers Commit alone and ends when the exception leaves the try block. The
        // repair must thus be finished inside Commit, because the catch block does none.
        test::FileSizeLimit limit(64 * 1024);
        rewrite->Commit();
        FAIL() << "no error";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), EFBIG);
        EXPECT_EQ(e.step(), FsStep::Disk);
    }
    EXPECT_EQ(dir.Read("doc.txt"), original);
    // Both names lead to one inode, so a half-repaired file would show under either of them.
    EXPECT_EQ(dir.Read("twin.txt"), original);
    EXPECT_EQ(RawNames(dir.path()), (std::vector<std::string> {"doc.txt", "twin.txt"}));
    // The copy used for the repair must be gone as well, both beside the file and in the temporary
    // folder.
    EXPECT_EQ(RawNames(GetTempFolder()), std::vector<std::string> {});
}

// Someone appends to the file between our read and the rename: their lines stay, ours are
// dropped, and the rewrite says the file changed.
TEST(InPlaceTest, AFileChangedDuringTheRunIsLeftAsItNowIs)
{
    // The second name is what forces the write in place; with one name the rewrite goes by rename.
    // The change must be noticed on either way.
    for (const bool twoNames : {false, true}) {
        SCOPED_TRACE(twoNames ? "in place" : "by rename");
        TestDir dir;
        const std::string file = dir.MakeFile("log.txt", "line 1\nline 2\n");
        if (twoNames) {
            ASSERT_EQ(::link(file.c_str(), dir("twin.txt").c_str()), 0);
        }
        ScopedFaultyFileSystem faulty;
        // The append runs just before the commit of this file, when the new text is already handed
        // over. The file then grows from 14 to 33 bytes.
        faulty->Before(FsOp::Commit, file, test::AppendTo(file, "appended meanwhile\n"));

        std::string content;
        auto read = gFSO().OpenReadAt(TreePath {dir.path(), "log.txt"}, FinalLink::Refuse);
        ReadRest(*read, content);
        // The identity comes from the open reader, not from a fresh look at the path. A change
        // between reading and opening the rewrite would otherwise pass unnoticed.
        auto rewrite
            = gFSO().OpenRewriteAt(TreePath {dir.path(), "log.txt"}, read->Identity(), nullptr);
        rewrite->Write("LINE 1\nLINE 2\n");
        try {
            rewrite->Commit();
            FAIL() << "no error";
        } catch (const FsError& e) {
            EXPECT_EQ(e.fault(), FsFault::Changed);
            EXPECT_EQ(FsCause(e), "The file was changed by another program during the run.");
        }
        EXPECT_EQ(dir.Read("log.txt"), "line 1\nline 2\nappended meanwhile\n");
        EXPECT_EQ(RawNames(dir.path()).size(), twoNames ? 2u : 1u);
        EXPECT_EQ(RawNames(GetTempFolder()), std::vector<std::string> {});

        // Changed before the rewrite even starts: refused at once.
        try {
            // The identity still describes the 14-byte file, so opening the rewrite already throws
            // and no Commit is needed to find out.
            gFSO().OpenRewriteAt(TreePath {dir.path(), "log.txt"}, read->Identity(), nullptr);
            FAIL() << "no error";
        } catch (const FsError& e) {
            EXPECT_EQ(e.fault(), FsFault::Changed);
        }
    }
}

TEST(StreamingTest, ReadAndRewriteInPiecesThroughOneBuffer)
{
    TestDir dir;
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += "line " + std::to_string(i) + "\n";
    dir.MakeFile("a.txt", big);
    dir.MakeFile("b.txt", "small");

    std::string buffer;
    // The temporary reader lives until the end of the full expression, which is long enough for
    // ReadRest to drain it.
    ReadRest(*gFSO().OpenRead(dir("a.txt")), buffer);
    EXPECT_EQ(buffer, big);
    const size_t capacity = buffer.capacity();
    // ReadRest must replace what the buffer holds: appending would leave the large text in front
    // of "small".
    ReadRest(*gFSO().OpenRead(dir("b.txt")), buffer);
    EXPECT_EQ(buffer, "small");
    EXPECT_EQ(buffer.capacity(), capacity); // the buffer serves the next file as it is

    // Reader and rewrite are open on the same path together. Pieces handed to Write must not reach
    // the file before Commit, or the reader could meet text that was already changed.
    auto read = gFSO().OpenRead(dir("a.txt"));
    auto rewrite = gFSO().OpenRewrite(dir("a.txt"), read->Identity());
    std::string expected;
    std::array<char, 4093> piece; // pieces that do not line up with anything
    // Read gives the number of bytes it placed in the piece, and 0 at the end stops the loop. Just
    // the first n bytes are valid, so a short piece must not be used whole.
    for (size_t n; (n = read->Read(piece.data(), piece.size())) > 0;) {
        std::string part(piece.data(), n);
        for (char& c : part)
            if (c == 'l')
                c = 'L';
        rewrite->Write(part);
        expected += part;
    }
    rewrite->Commit();
    EXPECT_EQ(dir.Read("a.txt"), expected);
    EXPECT_EQ(RawNames(dir.path()), (std::vector<std::string> {"a.txt", "b.txt"}));

    // Aborted, or dropped without a commit: the file is as it was.
    auto dropped = gFSO().OpenRewrite(dir("b.txt"), gFSO().OpenRead(dir("b.txt"))->Identity());
    dropped->Write("never");
    // Destroying the rewrite without Commit must discard the written text and its temporary file.
    dropped.reset();
    EXPECT_EQ(dir.Read("b.txt"), "small");
    EXPECT_EQ(RawNames(dir.path()), (std::vector<std::string> {"a.txt", "b.txt"}));
}

TEST(StreamingTest, ASparseFileStaysSparse)
{
    TestDir dir;
    constexpr off_t kSize = 64 << 20;
    const std::string file = dir.MakeFile("disk.img", "head");
    {
        const int fd = ::open(file.c_str(), O_WRONLY);
        // Growing the file from 4 bytes to 64 MiB leaves a hole, and the write at 67,108,860 fills
        // just the last four bytes.
        ASSERT_EQ(::ftruncate(fd, kSize), 0);
        ASSERT_EQ(::pwrite(fd, "tail", 4, kSize - 4), 4);
        ::close(fd);
    }
    // st_blocks counts units of 512 bytes whatever the block size of the file system. The file
    // must occupy under 1 MiB of its 64 MiB here, or the later checks would prove nothing.
    ASSERT_LT(LStat(file).st_blocks * 512, 1 << 20) << "this file system keeps no holes";

    auto read = gFSO().OpenRead(file);
    auto rewrite = gFSO().OpenRewrite(file, read->Identity());
    std::vector<char> piece(1 << 20);
    bool first = true;
    for (size_t n; (n = read->Read(piece.data(), piece.size())) > 0;) {
        if (first)
            std::memcpy(piece.data(), "HEAD", 4);
        first = false;
        // The rewrite receives the zeros of the hole as ordinary bytes and is not told where holes
        // were, so sparseness has to be regained from the content.
        rewrite->Write(std::string_view(piece.data(), n));
    }
    rewrite->Commit();
    EXPECT_EQ(LStat(file).st_size, kSize);
    EXPECT_LT(LStat(file).st_blocks * 512, 1 << 20);
    const std::string bytes = test::ReadBytes(file);
    EXPECT_EQ(bytes.substr(0, 4), "HEAD");
    EXPECT_EQ(bytes.substr(kSize - 4), "tail");
    // The search starts behind "HEAD" and must first meet a non-zero byte at the "tail", which
    // proves that all between them reads as zeros.
    EXPECT_EQ(bytes.find_first_not_of('\0', 4), size_t(kSize - 4));

    gFSO().CopyFile(file, dir("copy.img"), false);
    EXPECT_LT(LStat(dir("copy.img")).st_blocks * 512, 1 << 20);
    EXPECT_EQ(test::ReadBytes(dir("copy.img")), bytes);
}

TEST(FsCauseTest, NamesTheTrueCause)
{
    // The fault outranks the number: EAGAIN with Changed and EINVAL with NotRegular get their own
    // sentences. For EACCES the step decides between folder and file. ENOENT without a fault falls
    // back to the system's text with a full stop added.
    const struct {
        FsError error;
        const char* cause;
    } cases[] = {
        {FsError(ENOSPC, "x", FsFault::System, FsStep::Disk), "The disk is full."},
        {FsError(EROFS, "x", FsFault::System, FsStep::File), "The file system is read-only."},
        {FsError(ENOMEM, "x"), "There is not enough memory."},
        {FsError(EACCES, "x", FsFault::System, FsStep::Folder, "/data/docs"),
            "You have no right to change the folder /data/docs."},
        {FsError(EACCES, "x", FsFault::System, FsStep::File),
            "You have no right to change the file."},
        {FsError(EAGAIN, "x", FsFault::Changed, FsStep::File),
            "The file was changed by another program during the run."},
        {FsError(EINVAL, "x", FsFault::NotRegular, FsStep::File), "It is not a regular file."},
        {FsError(ENOENT, "x"), "No such file or directory."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FsCause(c.error), c.cause);
}

} // namespace
} // namespace parvane
