#pragma once
// The drives of the machine: its mounted file systems (pseudo file systems, read-only loop
// images such as snaps and second mounts of one file system left out), and removable or
// optical devices without a medium, which are listed as not ready.

#include "common/RunHooks.h"
#include "drives/DriveSources.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace parvane {

// The drive type codes the list shows by name (DriveTypeName).
enum class DriveType { Unknown = 0, Removable = 1, Fixed = 2, Network = 3, CdRom = 4, RamDisk = 5 };

struct DriveInfo {
    std::string drive; // the device's short name ("sda1", "sr0"), else the mount's source
    std::string path; // the mount point; for a device without a medium, its /dev path
    DriveType type = DriveType::Unknown;
    bool isReady = false;
    std::string fileSystem; // "ext4", "nfs4"
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    uint64_t availableBytes = 0;
    std::optional<int32_t> serialNumber; // the first 32 bits of the file system's UUID
    std::string shareName; // the remote source of a network mount
    std::string volumeName; // the label

    std::string RootFolder() const; // the path ending in "/"
    // How much of the drive is in use, 0 to 1; nothing when not ready or of no size.
    std::optional<double> UsedShare() const;
};

// How full a drive is, for the colour of its bar: below 75 per cent, to 90, above.
enum class FillLevel { Roomy, Filling, Full };
FillLevel FillLevelOf(double usedShare);

enum class DriveListOutcome { Done, Stopped };

struct DriveListResult {
    DriveListOutcome outcome = DriveListOutcome::Done;
    std::vector<DriveInfo> drives; // by drive name, then path
    std::vector<std::string> problems; // what could not be read, for the user
};

// Reading the drive list, for the drive window and parvane-cli drives. The list has no input
// of the user's to check.
struct DriveListRequest {
    static DriveListRequest FromSettings();

    DriveSources sources;
    std::chrono::milliseconds timeLimit {2000}; // the longest wait for a mount's sizes

    // Reads the drives; a mount that does not answer within the limit is listed as not ready.
    DriveListResult Run(const RunHooks& hooks = {}) const;
};

} // namespace parvane
