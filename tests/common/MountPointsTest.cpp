// Which mount a path lies on, from a mount table of the test's own making (so it holds in a
// chroot or a container whose table does not cover the path).

#include "TestDir.h"

#include "common/MountPoints.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace parvane {
namespace {

std::string DeviceOf(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
}

std::string Line(const std::string& device, const std::string& point)
{
    return "36 25 " + device + " / " + point + " rw,relatime shared:1 - ext4 /dev/x rw\n";
}

TEST(MountPointOfTest, TheFilesDeviceThenTheLongestPrefixThenTheRoot)
{
    test::TestDir dir;
    const std::string file = dir.MakeFile("a b/c.txt", "x");
    const std::string device = DeviceOf(file);

    // The device's own mount, even where the path does not seem to lie below it (a chroot).
    EXPECT_EQ(MountPointOf(file, Line("0:1", "/") + Line(device, "/mnt/data")), "/mnt/data");
    // Blanks in mount points come escaped.
    EXPECT_EQ(MountPointOf(file, Line(device, "/mnt/data\\040disk")), "/mnt/data disk");
    // Of two mounts of the device, the one the path lies below.
    EXPECT_EQ(
        MountPointOf(file, Line(device, "/elsewhere") + Line(device, dir.path())), dir.path());
    // No mount of the device: the longest mount point above the path.
    EXPECT_EQ(MountPointOf(file, Line("0:1", "/") + Line("0:2", dir.path()) + Line("0:3", "/t")),
        dir.path());
    // Nothing at all: the root.
    EXPECT_EQ(MountPointOf(file, "garbage\n"), "/");
}

} // namespace
} // namespace parvane
