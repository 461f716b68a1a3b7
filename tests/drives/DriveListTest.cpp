// The drive list over fabricated machines: which mounts become drives, their types, labels and
// serial numbers, the not-ready rows, and reading sizes that never waits on a dead mount.

#include "drives/DriveList.h"
#include "FakeMachine.h"
#include "drives/MountInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The factor is unsigned and 64 bits wide, so products such as 100 * kGiB do not overflow.
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// The order of the result is kept, so the tests can check the sorting through it.
std::vector<std::string> Paths(const DriveListResult& result)
{
    std::vector<std::string> paths;
    for (const DriveInfo& drive : result.drives)
        paths.push_back(drive.path);
    return paths;
}

// The pointer leads into the given result and is valid only as long as that lives. It is null when
// no drive has the path.
const DriveInfo* Find(const DriveListResult& result, const std::string& path)
{
    for (const DriveInfo& drive : result.drives)
        if (drive.path == path)
            return &drive;
    return nullptr;
}

// The run sees only the fabricated machine, through its sources. The default limit of five seconds
// leaves ordinary answers ample time; tests of hanging mounts pass their own.
DriveListResult ListOf(const FakeMachine& machine,
    std::chrono::milliseconds limit = std::chrono::seconds(5), std::stop_token stop = {})
{
    DriveListRequest request;
    request.sources = machine.Sources();
    request.timeLimit = limit;
    RunHooks hooks;
    hooks.stop = stop;
    return request.Run(hooks);
}

// Between the mount options and the single dash stands a varying number of optional fields: one in
// the first line, none in the second. Type and source must therefore be found from the dash, not
// by a fixed position.
TEST(MountInfo, ReadsTheFieldsAndDecodesEscapes)
{
    const auto mounts = ParseMountInfo(
        "36 35 98:0 /mnt1 /mnt/my\\040disk rw,noatime master:1 - ext3 /dev/root "
        "rw,errors=continue\n"
        "37 35 0:50 / /srv rw - nfs4 server:/export\\011x rw\n"
        "garbage line\n"
        "38 35 0:51 / /x rw shared:2 propagate_from:3\n"); // cut short: no type and source
    // The garbage line and the line without a dash are skipped, and the lines before them are
    // kept.
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].device, "98:0");
    EXPECT_EQ(mounts[0].root, "/mnt1");
    // Escapes are octal: \040 is 32, a space. In the second mount's source, \011 is 9, a tab.
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/my disk");
    EXPECT_EQ(mounts[0].options, "rw,noatime");
    EXPECT_EQ(mounts[0].fsType, "ext3");
    EXPECT_EQ(mounts[0].source, "/dev/root");
    EXPECT_EQ(mounts[1].source, "server:/export\tx");
    EXPECT_TRUE(HasOption("ro,relatime", "ro"));
    // An option must match as a whole between commas. The "ro" at the end of "errors=remount-ro"
    // does not make a mount read-only.
    EXPECT_FALSE(HasOption("rw,errors=remount-ro", "ro"));
}

// The first eight hexadecimal digits are taken, with dashes passed over, and their 32 bits are
// read as a signed number.
TEST(SerialFromUuid, FirstThirtyTwoBitsAsASignedNumber)
{
    EXPECT_EQ(SerialFromUuid("0a1b2c3d-1111-2222-3333-444455556666"), 0x0a1b2c3d);
    // The dash falls inside the eight digits here: ABCD and 1234 make 0xABCD1234. Its top bit is
    // set, so the number is negative.
    EXPECT_EQ(SerialFromUuid("ABCD-1234"), static_cast<int32_t>(0xABCD1234u)); // a FAT serial
    EXPECT_LT(*SerialFromUuid("ffffffff-0000"), 0);
    EXPECT_EQ(SerialFromUuid("ffffffff-0000"), -1);
    // Four digits are too few, and in the next case z is not a hexadecimal digit. Both give no
    // value at all, which stays distinct from a serial number of 0.
    EXPECT_EQ(SerialFromUuid("1234"), std::nullopt);
    EXPECT_EQ(SerialFromUuid("zz345678"), std::nullopt);
}

// A machine of the usual kinds: a disk with two partitions, a USB stick, a DVD, RAM disks, a
// network share, and what must be left out: kernel file systems, snaps, a bind mount, a second
// mount, a hidden mount and an overlay of no size.
class UsualMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        m.Disk("sda", false, 1000);
        // The device number is what ties a mount to its device: 8:1 appears again in the mount of
        // "/".
        m.Device("8:1", "sda1", "sda");
        m.Device("8:2", "sda2", "sda");
        m.Disk("sdb", false, 1000, "usb");
        m.Device("8:17", "sdb1", "sdb");
        m.Disk("sr0", true, 1000);
        m.Device("11:0", "sr0");
        m.Device("7:0", "loop0");
        m.Device("7:1", "loop1");
        // The label is stored with its space escaped as \x20 and must be shown decoded, as "My
        // Home".
        m.Label("sda2", "My\\x20Home");
        m.Uuid("sda2", "fedcba98-7654-3210-0123-456789abcdef");
        m.Uuid("sdb1", "12AB-34CD");

        // The arguments are the device number, the root within the file system, the mount point,
        // the options, the type and the source. The order of the calls is the order of the mount
        // table, which matters where two mounts share a path.
        m.Mount("0:21", "/", "/proc", "rw", "proc", "proc");
        m.Mount("0:22", "/", "/sys", "rw", "sysfs", "sysfs");
        m.Mount("0:30", "/", "/sys/fs/cgroup/cpu", "rw", "cgroup", "cgroup");
        m.Mount("8:1", "/", "/", "rw,relatime", "ext4", "/dev/sda1");
        // Device 8:2 is mounted three times, and only this first mount of its whole file system is
        // to be listed.
        m.Mount("8:2", "/", "/home", "rw", "ext4", "/dev/sda2");
        m.Mount("8:2", "/alice/music", "/srv/music", "rw", "ext4", "/dev/sda2"); // a bind
        m.Mount("8:2", "/", "/mnt/home-again", "rw", "ext4", "/dev/sda2"); // a second mount
        m.Mount("7:0", "/", "/snap/core/1", "ro,nodev", "squashfs", "/dev/loop0");
        m.Mount("7:1", "/", "/mnt/image", "rw", "ext2", "/dev/loop1"); // an image in use
        m.Mount("8:17", "/", "/media/stick", "rw", "vfat", "/dev/sdb1");
        m.Mount("11:0", "/", "/media/dvd", "ro", "iso9660", "/dev/sr0");
        m.Mount("0:40", "/", "/run", "rw", "tmpfs", "tmpfs");
        m.Mount("0:41", "/", "/tmp", "rw", "tmpfs", "tmpfs");
        m.Mount("0:42", "/", "/tmp", "rw", "tmpfs", "tmpfs"); // hides the one before
        m.Mount("0:50", "/", "/net/share", "rw", "nfs4", "server:/export");
        m.Mount("0:51", "/", "/run/user/1000/gvfs", "rw", "fuse.gvfsd-fuse", "gvfsd-fuse");
        m.Mount("0:52", "/", "/var/lib/docker/overlay", "rw", "overlay", "overlay");

        // Each path answers with a total of 100 GiB, 40 free and 30 available. Free and available
        // differ so that a mix-up would show.
        for (const char* path : {"/", "/home", "/mnt/image", "/media/stick", "/media/dvd", "/run",
                 "/tmp", "/net/share", "/var/lib/docker/overlay"})
            m.space->Answer(path, 100 * kGiB, 40 * kGiB, 30 * kGiB);
        // This mount answers with zeros only, and it is missing from the expected list.
        m.space->Answer("/run/user/1000/gvfs", 0, 0, 0);
    }

    FakeMachine m;
};

// The sort goes by drive name: loop1, overlay, sda1, sda2, sdb1, server:/export, sr0, tmpfs. The
// two tmpfs mounts tie and are ordered by path, /run before /tmp.
TEST_F(UsualMachine, ListsEachRealFileSystemOnce)
{
    const DriveListResult result = ListOf(m);
    EXPECT_EQ(result.outcome, DriveListOutcome::Done);
    EXPECT_TRUE(result.problems.empty());
    // Sorted by drive name, then path.
    EXPECT_THAT(Paths(result),
        ElementsAre("/mnt/image", "/var/lib/docker/overlay", "/", "/home", "/media/stick",
            "/net/share", "/media/dvd", "/run", "/tmp"));
    // The call counters show that these mounts were dropped by what the mount table says, without
    // a size being asked for.
    EXPECT_EQ(m.space->Calls("/snap/core/1"), 0); // left out before anything is read
    EXPECT_EQ(m.space->Calls("/proc"), 0);
}

TEST_F(UsualMachine, TypesLabelsSerialsAndShares)
{
    const DriveListResult result = ListOf(m);
    // The stick is Removable although its disk was set up with false like sda; the "usb" makes the
    // difference. Only the network mount has a share name, equal to its source.
    const struct {
        const char* path;
        const char* drive;
        DriveType type;
        const char* share;
    } cases[] = {
        {"/", "sda1", DriveType::Fixed, ""},
        {"/mnt/image", "loop1", DriveType::Fixed, ""},
        {"/media/stick", "sdb1", DriveType::Removable, ""},
        {"/media/dvd", "sr0", DriveType::CdRom, ""},
        {"/tmp", "tmpfs", DriveType::RamDisk, ""},
        {"/net/share", "server:/export", DriveType::Network, "server:/export"},
        {"/var/lib/docker/overlay", "overlay", DriveType::Unknown, ""},
    };
    for (const auto& c : cases) {
        const DriveInfo* drive = Find(result, c.path);
        ASSERT_NE(drive, nullptr) << c.path;
        EXPECT_EQ(drive->drive, c.drive) << c.path;
        EXPECT_EQ(drive->type, c.type) << c.path;
        EXPECT_EQ(drive->shareName, c.share) << c.path;
        EXPECT_TRUE(drive->isReady) << c.path;
    }
    const DriveInfo* home = Find(result, "/home");
    EXPECT_EQ(home->volumeName, "My Home");
    EXPECT_EQ(home->serialNumber, static_cast<int32_t>(0xfedcba98u));
    EXPECT_EQ(home->fileSystem, "ext4");
    EXPECT_EQ(home->RootFolder(), "/home/");
    EXPECT_EQ(home->totalBytes, 100 * kGiB);
    EXPECT_EQ(home->freeBytes, 40 * kGiB);
    EXPECT_EQ(home->availableBytes, 30 * kGiB);
    // The used share is total less free over total: (100 - 40) / 100 = 0.6. Taking the available
    // bytes would give 0.7.
    EXPECT_DOUBLE_EQ(*home->UsedShare(), 0.6);
    EXPECT_EQ(Find(result, "/media/stick")->serialNumber, static_cast<int32_t>(0x12AB34CDu));
    // The root folder is the path with a slash added, but "/" itself must not become "//".
    EXPECT_EQ(Find(result, "/")->RootFolder(), "/");
    EXPECT_EQ(Find(result, "/tmp")->serialNumber, std::nullopt);
}

// Removable, USB and optical drives are listed without a mount when their size is 0. The disk sda
// has a size but no mount and does not appear.
TEST(DriveList, DevicesWithoutAMediumAreNotReady)
{
    FakeMachine m;
    m.Disk("sda", false, 1000);
    m.Disk("sdc", true, 0); // a card reader without a card
    m.Disk("sdd", false, 0, "usb"); // a USB reader without a card
    m.Disk("sr1", true, 0); // an empty DVD drive
    m.Disk("loop5", false, 0); // an unused loop device is no drive
    m.Mount("0:40", "/", "/run", "rw", "tmpfs", "tmpfs");
    m.space->Answer("/run", kGiB, kGiB, kGiB);
    const DriveListResult result = ListOf(m);
    EXPECT_THAT(Paths(result), ElementsAre("/dev/sdc", "/dev/sdd", "/dev/sr1", "/run"));
    const DriveInfo* dvd = Find(result, "/dev/sr1");
    EXPECT_FALSE(dvd->isReady);
    EXPECT_EQ(dvd->type, DriveType::CdRom);
    EXPECT_EQ(Find(result, "/dev/sdc")->type, DriveType::Removable);
    EXPECT_EQ(Find(result, "/dev/sdd")->type, DriveType::Removable);
    // Without sizes there is no share to compute, so the value is absent, not 0.
    EXPECT_EQ(dvd->UsedShare(), std::nullopt);
}

// A failed read keeps the row. Type and share name come from the mount table and are still filled
// in, and the error goes into the problems.
TEST(DriveList, AMountWhoseSizesCannotBeReadIsNotReadyAndSaysWhy)
{
    FakeMachine m;
    m.Mount("0:50", "/", "/net/gone", "rw", "cifs", "//server/share");
    m.space->Fail("/net/gone", EACCES);
    const DriveListResult result = ListOf(m);
    ASSERT_EQ(result.drives.size(), 1u);
    EXPECT_FALSE(result.drives[0].isReady);
    EXPECT_EQ(result.drives[0].type, DriveType::Network);
    EXPECT_EQ(result.drives[0].shareName, "//server/share");
    EXPECT_THAT(
        result.problems, ElementsAre("cannot read the sizes of /net/gone: Permission denied"));
}

// Three stages follow one another: the time limit passes, the next list leaves the hanging read
// alone, and after the release the mount is read anew. The counters carry over from stage to
// stage.
TEST(DriveList, ADeadMountIsNotReadyOnceItsTimeIsUpAndIsNotAskedAgain)
{
    FakeMachine m;
    m.Mount("8:1", "/", "/", "rw", "ext4", "/dev/sda1");
    m.Mount("0:50", "/", "/net/dead", "rw", "nfs", "server:/dead");
    m.space->Answer("/", 100 * kGiB, 40 * kGiB, 30 * kGiB);
    m.space->Hang("/net/dead");

    // The limit of 100 milliseconds is the "0.1 seconds" of the message. The root mount answers
    // and must not suffer from the other.
    const DriveListResult first = ListOf(m, std::chrono::milliseconds(100));
    ASSERT_EQ(first.drives.size(), 2u);
    EXPECT_TRUE(Find(first, "/")->isReady);
    EXPECT_FALSE(Find(first, "/net/dead")->isReady);
    EXPECT_THAT(first.problems, ElementsAre("/net/dead did not answer within 0.1 seconds"));

    // The read still hangs: the next list does not start a second one.
    const DriveListResult second = ListOf(m, std::chrono::milliseconds(100));
    EXPECT_FALSE(Find(second, "/net/dead")->isReady);
    // Only one read of the dead mount was ever started, so repeated lists do not pile up hanging
    // reads, while "/" was read once for each list.
    EXPECT_EQ(m.space->Calls("/net/dead"), 1);
    EXPECT_EQ(m.space->Calls("/"), 2);

    // The server comes back: once the hanging read has returned, the mount is read again.
    m.space->Answer("/net/dead", kGiB, kGiB, kGiB);
    // The new answer is set before the hanging read is let go, so a read started after the release
    // finds it.
    m.space->Release();
    bool ready = false;
    // The hanging read ends on its own time after the release, so the list is repeated until the
    // mount is ready. With 10 milliseconds between tries, 500 tries wait about five seconds before
    // giving up.
    for (int i = 0; i < 500 && !ready; ++i) {
        // The temporary result lives until the end of this statement, long enough for the pointer
        // from Find to be used.
        ready = Find(ListOf(m), "/net/dead")->isReady;
        if (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ready);
    // The second call shows that the mount was read again and not filled from the late answer of
    // the first read.
    EXPECT_EQ(m.space->Calls("/net/dead"), 2);
}

TEST(DriveList, AStopEndsTheWaitOnADeadMount)
{
    FakeMachine m;
    m.Mount("0:50", "/", "/net/dead", "rw", "nfs", "server:/dead");
    m.space->Hang("/net/dead");
    std::stop_source stop;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    // With a limit of an hour only the stop can end the wait, so a run that ignored it would hang
    // here.
    const DriveListResult result = ListOf(m, std::chrono::hours(1), stop.get_token());
    // The thread holds a reference to stop and must end before that goes out of scope.
    stopper.join();
    EXPECT_EQ(result.outcome, DriveListOutcome::Stopped);
    // The read is still hanging after the stop; this lets it return.
    m.space->Release();
}

TEST(DriveList, AnUnreadableMountTableIsSaidAndTheDevicesStillShow)
{
    FakeMachine m;
    m.Disk("sr0", true, 0);
    // Only the mount table is taken away. The empty optical drive is found through the devices, so
    // one source failing must not empty the list.
    std::filesystem::remove(m.Path("proc/self/mountinfo"));
    const DriveListResult result = ListOf(m);
    EXPECT_THAT(Paths(result), ElementsAre("/dev/sr0"));
    ASSERT_EQ(result.problems.size(), 1u);
    // Only the end of the message is checked, because the path in it starts with the machine's own
    // folder.
    EXPECT_THAT(result.problems[0], HasSubstr("proc/self/mountinfo: No such file or directory"));
}

// This runs on the real system, so it checks only what any Linux machine has and no types or
// sizes.
TEST(DriveList, TheRealMachineHasItsRootFileSystem)
{
    const DriveListResult result = DriveListRequest::FromSettings().Run();
    EXPECT_EQ(result.outcome, DriveListOutcome::Done);
    EXPECT_NE(Find(result, "/"), nullptr);
}

// The colour of a drive's bar: below three quarters full, to nine tenths, above.
TEST(DriveList, HowFullADriveIs)
{
    // The values sit at the limits: 0.75 already counts as Filling, while 0.90 still does and only
    // more than that is Full.
    const std::pair<double, FillLevel> cases[]
        = {{0.0, FillLevel::Roomy}, {0.749, FillLevel::Roomy}, {0.75, FillLevel::Filling},
            {0.90, FillLevel::Filling}, {0.901, FillLevel::Full}, {1.0, FillLevel::Full}};
    for (const auto& [share, level] : cases)
        EXPECT_EQ(FillLevelOf(share), level) << share;
}

} // namespace
} // namespace parvane::test
