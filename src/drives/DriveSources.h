#pragma once
// Where the drive list comes from: the machine's mount table, its block devices in /sys, the
// labels and UUIDs in /dev/disk, and the sizes of each mounted file system. A test gives a
// fabricated machine (a folder tree standing for /) and a reader of its own.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

struct SpaceReading {
    int error = 0; // an errno when the sizes could not be read
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    uint64_t availableBytes = 0; // free bytes a user without privileges may use
};

// Reads the sizes of the file system mounted at a path. A read may block for as long as the
// file system takes to answer (a dead network mount: for ever); see ReadSpaceWithLimit.
class SpaceReader {
public:
    virtual ~SpaceReader() = default;
    virtual SpaceReading Read(const std::string& mountPoint) = 0;
};

// statvfs; the same reader every time.
std::shared_ptr<SpaceReader> MakeStatvfsReader();

// Reads every path at once, each on a thread of its own, and waits at most limit for all of
// them: a path that has not answered by then (or when a stop is asked for) gives nothing, and
// its thread is left to finish on its own. A path whose earlier read with the same reader
// never came back is not read again while that read is still out: it gives nothing at once.
std::vector<std::optional<SpaceReading>> ReadSpaceWithLimit(std::shared_ptr<SpaceReader> reader,
    const std::vector<std::string>& mountPoints, std::chrono::milliseconds limit,
    std::stop_token stop = {});

// A block device of /sys/block.
struct BlockDevice {
    std::string name; // "sda", "sr0"
    bool removable = false; // removable medium, or attached through USB
    uint64_t sectors = 0; // 0: no medium
};

struct DeviceFacts {
    std::string name; // the device's short name ("sda1"), empty when not a block device
    bool removable = false; // it, or the disk it is a partition of, is removable or on USB
};

// The serial number a file-system UUID gives: its first eight hex digits as a signed 32-bit
// number (a set top bit reads negative); nothing when it has fewer.
std::optional<int32_t> SerialFromUuid(std::string_view uuid);

struct DriveSources {
    std::string root = "/"; // the machine's file tree: proc, sys and dev are read below it
    std::shared_ptr<SpaceReader> space = MakeStatvfsReader();

    // The text of proc/self/mountinfo; nothing when it cannot be read (error then says why).
    std::optional<std::string> MountInfo(std::string& error) const;
    std::vector<BlockDevice> BlockDevices() const;
    // The device of a mount: by its "major:minor", else by its source when that is a /dev path.
    DeviceFacts Device(const std::string& majorMinor, const std::string& source) const;
    // Device short name to label, and to file-system UUID (dev/disk/by-label, by-uuid).
    std::map<std::string, std::string> Labels() const;
    std::map<std::string, std::string> Uuids() const;

private:
    std::string Under(const std::string& path) const;
    bool IsRemovableDisk(const std::string& disk) const;
    std::map<std::string, std::string> LinksByDevice(const std::string& folder) const;
};

} // namespace parvane
