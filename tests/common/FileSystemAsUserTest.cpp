// The file-system layer as an ordinary user (a child process that gives up root): what it may
// not change stays as it was, and what it may change keeps everything the file had (owner,
// group, mode, ACL, extended attributes, hard links). A binary of its own, since the tests
// fork.

#include "FsTestHelpers.h"
#include "common/FileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace parvane {
namespace {

using test::Attribute;
using test::LStat;
using test::RawNames;
using test::SharedFolder;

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

TEST(KeepEverythingTest, OverwritingCopiesKeepTheFilesOwnerAndLeaveItsOtherNamesAlone)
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

    // A file with a second name: the copy takes this name only, the other keeps its bytes.
    gFSO().CopyFile(shared("source.txt"), shared("linked.txt"), true);
    EXPECT_EQ(test::ReadBytes(shared("linked.txt")), "repaired content");
    EXPECT_EQ(test::ReadBytes(shared("other-name.txt")), "old");
    EXPECT_EQ(LStat(shared("linked.txt")).st_nlink, 1u);
    EXPECT_EQ(LStat(shared("other-name.txt")).st_nlink, 1u);

    // In a folder the user may not write, a file with a second name cannot be replaced without
    // changing that name too: refused, and both names keep their bytes.
    ASSERT_EQ(::mkdir(shared("locked").c_str(), 0755), 0);
    gFSO().WriteFile(shared("locked/linked.txt"), "old", false);
    ::chmod(shared("locked/linked.txt").c_str(), 0666);
    ASSERT_EQ(::link(shared("locked/linked.txt").c_str(), shared("locked-twin.txt").c_str()), 0);
    EXPECT_EQ(test::AsUser(
                  [&] { gFSO().CopyFile(shared("source.txt"), shared("locked/linked.txt"), true); },
                  shared.path()),
        EACCES);
    EXPECT_EQ(test::ReadBytes(shared("locked/linked.txt")), "old");
    EXPECT_EQ(test::ReadBytes(shared("locked-twin.txt")), "old");
    EXPECT_EQ(RawNames(shared("locked")), std::vector<std::string> {"linked.txt"});
    EXPECT_EQ(
        LStat(shared("linked.txt")).st_mtim.tv_sec, LStat(shared("source.txt")).st_mtim.tv_sec);
    EXPECT_EQ(RawNames(shared.path()),
        (std::vector<std::string> {"linked.txt", "locked", "locked-twin.txt", "other-name.txt",
            "parvane-nobody", "source.txt", "theirs.txt"}));
}

TEST(FileSystemPermissionTest, NeverReplacesAFileTheUserMayNotChange)
{
    // A folder anyone may write to, holding a file only its owner may change: a rename would
    // replace it, a write in place would be refused, so every replacing write is refused.
    char pattern[] = "/tmp/parvane-permissions-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ::chmod(folder.c_str(), 0777);
    const std::string locked = folder + "/locked.txt";
    const std::string source = folder + "/source.txt";
    gFSO().WriteFile(locked, "keep me", false);
    gFSO().WriteFile(source, "other", false);
    ::chmod(locked.c_str(), ::geteuid() == 0 ? 0644 : 0444);
    ::chmod(source.c_str(), 0644);

    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"rewrite", [&] { gFSO().RewriteFile(locked, "changed"); }},
        {"write", [&] { gFSO().WriteFile(locked, "changed", true); }},
        {"copy", [&] { gFSO().CopyFile(source, locked, true); }},
    };
    for (const auto& [name, write] : writes) {
        EXPECT_EQ(test::AsUser(write), EACCES) << name;
        EXPECT_EQ(gFSO().ReadFile(locked), "keep me") << name;
    }
    EXPECT_EQ(RawNames(folder), (std::vector<std::string> {"locked.txt", "source.txt"}));
    std::filesystem::remove_all(folder);
}

TEST(SetIdTest, AnOrdinaryUsersCopyHasNoSetIdBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    SharedFolder shared;
    ::mkdir(shared("s").c_str(), 0755);
    const std::string source = shared("s/tool");
    gFSO().WriteFile(source, "#!/bin/sh\n", false);
    ASSERT_EQ(::chown(source.c_str(), test::kOtherUser, test::kGroup), 0);
    ASSERT_EQ(::chmod(source.c_str(), 06755), 0);
    const std::string into = shared("copy");
    EXPECT_EQ(test::AsUser([&] { gFSO().CopyFile(source, into, false); }, shared.path()), 0);
    EXPECT_EQ(test::LStat(into).st_uid, test::kUser);
    EXPECT_EQ(test::Mode(into) & 06000, 0u);
    EXPECT_EQ(test::ReadBytes(source), "#!/bin/sh\n");
}

// The layer's own errors carry their step: a folder the user may not write is named, and so is
// what the user may not read (the source of a copy, a folder to list or to enter).
TEST(FsCauseTest, NamesWhatTheUserMayNotWriteOrRead)
{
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
