// Rewrites and overwriting copies keep everything the file had (owner, group, mode, ACL,
// extended attributes, hard links), never lose what another program wrote meanwhile, put the
// original back after a failure in the middle, and work in pieces.

#include "FaultyFileSystem.h"
#include "FsTestHelpers.h"
#include "TestDir.h"
#include "common/FileSystem.h"
#include "common/Shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>

namespace parvane {
namespace {

using test::Attribute;
using test::FsOp;
using test::LStat;
using test::RawNames;
using test::ScopedFaultyFileSystem;
using test::SharedFolder;
using test::TestDir;

constexpr const char* kAcl = "system.posix_acl_access";

// An access ACL (the kernel's binary form) that also lets the ordinary user read and write.
std::string AclGrantingUser()
{
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t none = 0xFFFFFFFF;
    const Entry entries[] = {
        {0x01, 6, none}, // owner rw
        {0x02, 6, test::kUser}, // the user rw
        {0x04, 4, none}, // owning group r
        {0x10, 6, none}, // mask rw
        {0x20, 4, none}, // others r
    };
    std::string value(4, '\0');
    const uint32_t version = 2;
    std::memcpy(value.data(), &version, 4);
    value.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return value;
}

bool SetAttribute(const std::string& path, const char* name, const std::string& value)
{
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// What must stay the same across a rewrite, apart from the bytes.
struct Properties {
    uid_t owner;
    gid_t group;
    mode_t mode;
    nlink_t links;
    std::string note, mark, acl;
    bool operator==(const Properties&) const = default;
};

void PrintTo(const Properties& p, std::ostream* out)
{
    *out << p.owner << ":" << p.group << " " << std::oct << p.mode << std::dec << " links "
         << p.links << " note " << p.note << " mark " << p.mark << " acl " << p.acl.size();
}

Properties PropertiesOf(const std::string& path)
{
    const struct stat st = LStat(path);
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink, Attribute(path, "user.note"),
        Attribute(path, "security.mark"), Attribute(path, kAcl)};
}

std::vector<std::string> PrivateLeftovers(const std::string& tempFolder, const char* user)
{
    const std::string folder = tempFolder + "/parvane-" + user;
    return std::filesystem::exists(folder) ? RawNames(folder) : std::vector<std::string> {};
}

TEST(KeepEverythingTest, RewritesKeepWhatTheFileHad)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the cases give files to other owners, which needs root";
    const std::string oldBytes = "the old text, long enough to tell\n";
    const std::string newBytes = "new";
    const struct {
        const char* what;
        bool asUser;
        std::function<void(const SharedFolder&, const std::string& file)> setUp;
        int error; // what the rewrite fails with, or 0
        bool inPlace; // the inode stays (else a rename put a new one there)
    } cases[] = {
        {"own file with an attribute", false,
            [](const SharedFolder&, const std::string& file) {
                ::chmod(file.c_str(), 0640);
                ASSERT_TRUE(SetAttribute(file, "user.note", "kept"));
            },
            0, false},
        {"own set-ID file", false,
            [](const SharedFolder&, const std::string& file) { ::chmod(file.c_str(), 06755); }, 0,
            false},
        {"someone else's file the group may write", true,
            [](const SharedFolder&, const std::string& file) {
                ::chown(file.c_str(), test::kOtherUser, test::kGroup);
                ::chmod(file.c_str(), 0660);
            },
            0, true},
        {"own file with an ACL", true,
            [](const SharedFolder&, const std::string& file) {
                ::chown(file.c_str(), test::kUser, test::kUserGroup);
                ASSERT_TRUE(SetAttribute(file, kAcl, AclGrantingUser()));
            },
            0, false},
        {"own file with an attribute the user may read but not set", true,
            [](const SharedFolder&, const std::string& file) {
                ::chown(file.c_str(), test::kUser, test::kUserGroup);
                ASSERT_TRUE(SetAttribute(file, "security.mark", "root's"));
            },
            0, true},
        {"a file with two names", false,
            [](const SharedFolder& shared, const std::string& file) {
                ASSERT_EQ(::link(file.c_str(), shared("second").c_str()), 0);
            },
            0, true},
        {"a writable file in a folder the user may not write", true,
            [](const SharedFolder&, const std::string& file) {
                ::chmod(file.c_str(), 0666);
                ::chmod(test::ParentOf(file).c_str(), 0755);
            },
            0, true},
        {"a file the user may only read", true,
            [](const SharedFolder&, const std::string& file) {
                ::chown(file.c_str(), test::kOtherUser, test::kGroup);
                ::chmod(file.c_str(), 0644);
            },
            EACCES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedFolder shared;
        ASSERT_EQ(::mkdir(shared("folder").c_str(), 0777), 0);
        ::chmod(shared("folder").c_str(), 0777);
        const std::string file = shared("folder/file.txt");
        gFSO().WriteFile(file, oldBytes, false);
        ::chmod(file.c_str(), 0644);
        c.setUp(shared, file);
        const Properties before = PropertiesOf(file);
        const ino_t inode = LStat(file).st_ino;

        const auto rewrite = [&] { gFSO().RewriteFile(file, newBytes); };
        int error = 0;
        if (c.asUser)
            error = test::AsUser(rewrite, shared.path());
        else
            rewrite();

        EXPECT_EQ(error, c.error);
        EXPECT_EQ(test::ReadBytes(file), c.error ? oldBytes : newBytes);
        EXPECT_EQ(PropertiesOf(file), before);
        EXPECT_EQ(LStat(file).st_ino == inode, c.inPlace);
        if (before.links == 2) {
            EXPECT_EQ(test::ReadBytes(shared("second")), newBytes);
        }
        ::chmod(shared("folder").c_str(), 0777);
        EXPECT_EQ(RawNames(shared("folder")), std::vector<std::string> {"file.txt"});
        EXPECT_EQ(PrivateLeftovers(shared.path(), "nobody"), std::vector<std::string> {});
    }
}

TEST(KeepEverythingTest, OverwritingCopiesKeepTheFilesOwnerAndHardLinks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the file of another owner needs root";
    SharedFolder shared;
    gFSO().WriteFile(shared("source.txt"), "repaired content", false);
    ::chmod(shared("source.txt").c_str(), 0644);
    gFSO().WriteFile(shared("theirs.txt"), "old", false);
    ::chown(shared("theirs.txt").c_str(), test::kOtherUser, test::kGroup);
    ::chmod(shared("theirs.txt").c_str(), 0660);
    gFSO().WriteFile(shared("linked.txt"), "old", false);
    ASSERT_EQ(::link(shared("linked.txt").c_str(), shared("other-name.txt").c_str()), 0);

    // A group member repairs a colleague's file: it stays the colleague's.
    EXPECT_EQ(
        test::AsUser([&] { gFSO().CopyFile(shared("source.txt"), shared("theirs.txt"), true); },
            shared.path()),
        0);
    EXPECT_EQ(test::ReadBytes(shared("theirs.txt")), "repaired content");
    EXPECT_EQ(LStat(shared("theirs.txt")).st_uid, test::kOtherUser);
    EXPECT_EQ(LStat(shared("theirs.txt")).st_gid, test::kGroup);

    gFSO().CopyFile(shared("source.txt"), shared("linked.txt"), true);
    EXPECT_EQ(test::ReadBytes(shared("other-name.txt")), "repaired content");
    EXPECT_EQ(LStat(shared("linked.txt")).st_nlink, 2u);
    EXPECT_EQ(
        LStat(shared("linked.txt")).st_mtim.tv_sec, LStat(shared("source.txt")).st_mtim.tv_sec);
    EXPECT_EQ(RawNames(shared.path()),
        (std::vector<std::string> {
            "linked.txt", "other-name.txt", "parvane-nobody", "source.txt", "theirs.txt"}));
}

// A failure in the middle of a write in place puts the original back from its copy.
TEST(InPlaceTest, AFailureMidwayPutsTheOriginalBack)
{
    TestDir dir;
    const std::string original(10 * 1024, 'o');
    const std::string file = dir.MakeFile("doc.txt", original);
    ASSERT_EQ(::link(file.c_str(), dir("twin.txt").c_str()), 0); // makes it in place

    auto rewrite = gFSO().OpenRewrite(file, IdentityOf(gFSO().GetInfo(file)));
    ASSERT_EQ(rewrite->Way(), RewriteWay::InPlace);
    rewrite->Write(std::string(300 * 1024, 'n'));
    try {
        test::FileSizeLimit limit(64 * 1024);
        rewrite->Commit();
        FAIL() << "no error";
    } catch (const FsError& e) {
        EXPECT_EQ(e.number(), EFBIG);
        EXPECT_EQ(e.step(), FsStep::Disk);
    }
    EXPECT_EQ(dir.Read("doc.txt"), original);
    EXPECT_EQ(dir.Read("twin.txt"), original);
    EXPECT_EQ(RawNames(dir.path()), (std::vector<std::string> {"doc.txt", "twin.txt"}));
    EXPECT_EQ(RawNames(GetTempFolder()), std::vector<std::string> {});
}

// Someone appends to the file between our read and the rename: their lines stay, ours are
// dropped, and the rewrite says the file changed.
TEST(InPlaceTest, AFileChangedDuringTheRunIsLeftAsItNowIs)
{
    for (const bool twoNames : {false, true}) {
        SCOPED_TRACE(twoNames ? "in place" : "by rename");
        TestDir dir;
        const std::string file = dir.MakeFile("log.txt", "line 1\nline 2\n");
        if (twoNames) {
            ASSERT_EQ(::link(file.c_str(), dir("twin.txt").c_str()), 0);
        }
        ScopedFaultyFileSystem faulty;
        faulty->Before(FsOp::Commit, file, test::AppendTo(file, "appended meanwhile\n"));

        std::string content;
        auto read = gFSO().OpenReadAt(TreePath {dir.path(), "log.txt"}, FinalLink::Refuse);
        ReadRest(*read, content);
        auto rewrite = gFSO().OpenRewriteAt(TreePath {dir.path(), "log.txt"}, read->Identity());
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
            gFSO().OpenRewriteAt(TreePath {dir.path(), "log.txt"}, read->Identity());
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
    ReadRest(*gFSO().OpenRead(dir("a.txt")), buffer);
    EXPECT_EQ(buffer, big);
    const size_t capacity = buffer.capacity();
    ReadRest(*gFSO().OpenRead(dir("b.txt")), buffer);
    EXPECT_EQ(buffer, "small");
    EXPECT_EQ(buffer.capacity(), capacity); // the buffer serves the next file as it is

    auto read = gFSO().OpenRead(dir("a.txt"));
    auto rewrite = gFSO().OpenRewrite(dir("a.txt"), read->Identity());
    std::string expected;
    std::array<char, 4093> piece; // pieces that do not line up with anything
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
        ASSERT_EQ(::ftruncate(fd, kSize), 0);
        ASSERT_EQ(::pwrite(fd, "tail", 4, kSize - 4), 4);
        ::close(fd);
    }
    ASSERT_LT(LStat(file).st_blocks * 512, 1 << 20) << "this file system keeps no holes";

    auto read = gFSO().OpenRead(file);
    auto rewrite = gFSO().OpenRewrite(file, read->Identity());
    std::vector<char> piece(1 << 20);
    bool first = true;
    for (size_t n; (n = read->Read(piece.data(), piece.size())) > 0;) {
        if (first)
            std::memcpy(piece.data(), "HEAD", 4);
        first = false;
        rewrite->Write(std::string_view(piece.data(), n));
    }
    rewrite->Commit();
    EXPECT_EQ(LStat(file).st_size, kSize);
    EXPECT_LT(LStat(file).st_blocks * 512, 1 << 20);
    const std::string bytes = test::ReadBytes(file);
    EXPECT_EQ(bytes.substr(0, 4), "HEAD");
    EXPECT_EQ(bytes.substr(kSize - 4), "tail");
    EXPECT_EQ(bytes.find_first_not_of('\0', 4), size_t(kSize - 4));

    gFSO().CopyFile(file, dir("copy.img"), false);
    EXPECT_LT(LStat(dir("copy.img")).st_blocks * 512, 1 << 20);
    EXPECT_EQ(test::ReadBytes(dir("copy.img")), bytes);
}

TEST(FsCauseTest, NamesTheTrueCause)
{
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

    // The layer's own errors carry their step: a folder the user may not write is named, and
    // so is what the user may not read (the source of a copy, a folder to list or to enter).
    SharedFolder shared;
    ASSERT_EQ(::mkdir(shared("locked").c_str(), 0555), 0);
    ASSERT_EQ(::mkdir(shared("closed").c_str(), 0700), 0);
    std::ofstream(shared("closed/inside.txt")) << "x";
    std::ofstream(shared("secret.txt")) << "x";
    ASSERT_EQ(::chmod(shared("secret.txt").c_str(), 0600), 0);
    const struct {
        std::function<void()> attempt;
        std::string cause;
    } asUser[] = {
        {[&] { gFSO().WriteFile(shared("locked/new.txt"), "x", false); },
            "You have no right to change the folder " + shared("locked") + "."},
        {[&] { gFSO().CopyFile(shared("secret.txt"), shared("copy.txt"), false); },
            "You have no right to read " + shared("secret.txt") + "."},
        {[&] {
             gFSO().ListFolderAt({shared.path(), "closed"}, ListDetail::Kinds);
         },
            "You have no right to read " + shared("closed") + "."},
        {[&] {
             gFSO().CopyFileAt({shared.path(), "closed/inside.txt"}, {shared.path(), "c"}, false);
         },
            "You have no right to read " + shared("closed") + "."},
    };
    for (const auto& c : asUser) {
        SCOPED_TRACE(c.cause);
        EXPECT_EQ(test::AsUser([&] {
            try {
                c.attempt();
            } catch (const FsError& e) {
                if (FsCause(e) != c.cause)
                    throw FsError(EPROTO, FsCause(e));
                return;
            }
            throw FsError(EPROTO, "done");
        }),
            ::geteuid() == 0 ? 0 : EPROTO);
    }
}

} // namespace
} // namespace parvane
