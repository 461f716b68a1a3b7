/*
 * Lists mounted file systems, and removable or optical drives without a medium, with type, sizes,
 * label and serial number. Run reads the mount table through sources, ChooseMounts reduces it to
 * one mount per file system, and ReadSpaceWithLimit fetches the sizes. Readings are matched to
 * mounts by position, so both lists must keep the same order. Failures to read become texts in
 * result.problems and do not end the run; a stop request ends it after the table or after the
 * sizes.
 */
#include "drives/DriveList.h"

#include "common/ErrorText.h"
#include "common/TextCase.h"
#include "drives/MountInfo.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace parvane {

namespace {

// File systems that hold no user data, as df leaves them out.
const std::set<std::string, std::less<>> kPseudoTypes = {
    "autofs",
    "binfmt_misc",
    "bpf",
    "cgroup",
    "cgroup2",
    "configfs",
    "debugfs",
    "devfs",
    "devpts",
    "efivarfs",
    "fuse.portal",
    "fusectl",
    "hugetlbfs",
    "ignore",
    "kernfs",
    "mqueue",
    "none",
    "nsfs",
    "proc",
    "pstore",
    "rpc_pipefs",
    "securityfs",
    "selinuxfs",
    "subfs",
    "sysfs",
    "tracefs",
};

// Types are matched as whole strings, so a FUSE variant needs its own entry: fuse.sshfs stands
// beside sshfs.
const std::set<std::string, std::less<>> kNetworkTypes = {
    "afs",
    "ceph",
    "cifs",
    "davfs",
    "fuse.davfs2",
    "fuse.glusterfs",
    "fuse.rclone",
    "fuse.s3fs",
    "fuse.sshfs",
    "glusterfs",
    "ncpfs",
    "nfs",
    "nfs4",
    "smb3",
    "smbfs",
    "sshfs",
};

const std::set<std::string, std::less<>> kRamTypes = {"tmpfs", "ramfs", "devtmpfs"};

// The first match wins, so the order matters: a removable sr0 is a CdRom because that test
// precedes the removable one, and an ISO image on a loop device is a CdRom, not Fixed. A mount
// without a device name that matches nothing earlier is Unknown.
DriveType TypeOf(const MountEntry& mount, const DeviceFacts& device)
{
    if (kNetworkTypes.contains(mount.fsType))
        return DriveType::Network;
    if (mount.fsType == "iso9660" || mount.fsType == "udf" || device.name.starts_with("sr"))
        return DriveType::CdRom;
    if (kRamTypes.contains(mount.fsType) || device.name.starts_with("zram"))
        return DriveType::RamDisk;
    if (device.removable)
        return DriveType::Removable;
    if (!device.name.empty())
        return DriveType::Fixed;
    return DriveType::Unknown;
}

// A squashfs on loop0 counts even without the ro option; an ext4 image on a loop device counts
// only when mounted read-only.
bool IsReadOnlyImage(const MountEntry& mount, const DeviceFacts& device)
{
    return device.name.starts_with("loop")
        && (HasOption(mount.options, "ro") || mount.fsType == "squashfs");
}

// Of two mounts of one file system, the one to show: the whole file system rather than a
// folder of it bound elsewhere, then the shorter mount point.
bool Preferred(const MountEntry& a, const MountEntry& b)
{
    if ((a.root == "/") != (b.root == "/"))
        return a.root == "/";
    // Strictly shorter, so on a tie the mount found first is kept.
    return a.mountPoint.size() < b.mountPoint.size();
}

struct Candidate {
    MountEntry mount;
    DeviceFacts device;
    size_t order = 0; // position in the mount table
};

// The mounts to show: the last mount on each mount point (it hides those below it), real file
// systems only, one mount per file system.
std::vector<Candidate> ChooseMounts(
    const std::vector<MountEntry>& mounts, const DriveSources& sources)
{
    // Later entries overwrite earlier ones: with mounts 3 and 7 both on /mnt, 7 remains and 3 is
    // skipped below. Pseudo file systems count in this pass, so a real one hidden beneath them is
    // left out too.
    std::map<std::string, size_t> lastOnPoint;
    for (size_t i = 0; i < mounts.size(); ++i)
        lastOnPoint[mounts[i].mountPoint] = i;
    std::map<std::string, Candidate> byFileSystem;
    for (size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& mount = mounts[i];
        if (lastOnPoint[mount.mountPoint] != i || kPseudoTypes.contains(mount.fsType))
            continue;
        Candidate candidate {mount, sources.Device(mount.device, mount.source), i};
        if (IsReadOnlyImage(mount, candidate.device))
            continue;
        // try_emplace gets a copy, which leaves candidate intact for the move when it replaces the
        // mount already kept.
        auto [at, added] = byFileSystem.try_emplace(mount.device, candidate);
        if (!added && Preferred(mount, at->second.mount))
            at->second = std::move(candidate);
    }
    std::vector<Candidate> chosen;
    chosen.reserve(byFileSystem.size());
    for (auto& entry : byFileSystem)
        chosen.push_back(std::move(entry.second));
    // The map is ordered by device key, so the order of the mount table is restored here.
    std::sort(chosen.begin(), chosen.end(),
        [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
    return chosen;
}

// Rounds to the nearest tenth and drops a zero decimal: 1500 ms gives 15 tenths, "1.5 seconds";
// 960 ms gives 10 tenths, "1 second".
std::string SecondsText(std::chrono::milliseconds limit)
{
    const auto tenths = (limit.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += "." + std::to_string(tenths % 10);
    return text + (tenths == 10 ? " second" : " seconds");
}

} // namespace

// "/" stays as it is and "/home" becomes "/home/", so a name can be appended directly.
std::string DriveInfo::RootFolder() const
{
    return path.ends_with('/') ? path : path + "/";
}

std::optional<double> DriveInfo::UsedShare() const
{
    if (!isReady || totalBytes == 0)
        return std::nullopt;
    // The subtraction is unsigned and would wrap if more were free than the total, so that case
    // counts as 0 used. With 200 total and 50 free the share is 0.75.
    const uint64_t used = totalBytes > freeBytes ? totalBytes - freeBytes : 0;
    return static_cast<double>(used) / static_cast<double>(totalBytes);
}

DriveListRequest DriveListRequest::FromSettings()
{
    return DriveListRequest {};
}

DriveListResult DriveListRequest::Run(const RunHooks& hooks) const
{
    DriveListResult result;
    hooks.Report("Reading the drives");
    std::string error;
    std::vector<Candidate> chosen;
    // Without a table chosen stays empty, and the run goes on to the drives without a medium.
    if (const std::optional<std::string> table = sources.MountInfo(error))
        chosen = ChooseMounts(ParseMountInfo(*table), sources);
    else
        result.problems.push_back(error);
    if (hooks.StopRequested()) {
        result.outcome = DriveListOutcome::Stopped;
        return result;
    }

    std::vector<std::string> mountPoints;
    mountPoints.reserve(chosen.size());
    for (const Candidate& candidate : chosen)
        mountPoints.push_back(candidate.mount.mountPoint);
    const std::vector<std::optional<SpaceReading>> readings
        = ReadSpaceWithLimit(sources.space, mountPoints, timeLimit, hooks.stop);
    if (hooks.StopRequested()) {
        result.outcome = DriveListOutcome::Stopped;
        return result;
    }

    const std::map<std::string, std::string> labels = sources.Labels();
    const std::map<std::string, std::string> uuids = sources.Uuids();
    for (size_t i = 0; i < chosen.size(); ++i) {
        const Candidate& candidate = chosen[i];
        DriveInfo drive;
        drive.drive
            = candidate.device.name.empty() ? candidate.mount.source : candidate.device.name;
        drive.path = candidate.mount.mountPoint;
        drive.type = TypeOf(candidate.mount, candidate.device);
        if (drive.type == DriveType::Network)
            drive.shareName = candidate.mount.source;
        const std::optional<SpaceReading>& reading = readings[i];
        // No reading means the time limit passed. The drive is still listed, as it is after a read
        // error, but without sizes, label or serial number.
        if (!reading) {
            result.problems.push_back(
                drive.path + " did not answer within " + SecondsText(timeLimit));
        } else if (reading->error != 0) {
            result.problems.push_back(
                "cannot read the sizes of " + drive.path + ": " + ErrorText(reading->error));
        } else {
            if (reading->totalBytes == 0 && drive.type == DriveType::Unknown)
                continue; // a virtual file system of no size, as df leaves it out
            drive.isReady = true;
            drive.fileSystem = candidate.mount.fsType;
            drive.totalBytes = reading->totalBytes;
            drive.freeBytes = reading->freeBytes;
            drive.availableBytes = reading->availableBytes;
            if (const auto label = labels.find(candidate.device.name); label != labels.end())
                drive.volumeName = label->second;
            if (const auto uuid = uuids.find(candidate.device.name); uuid != uuids.end())
                drive.serialNumber = SerialFromUuid(uuid->second);
        }
        result.drives.push_back(std::move(drive));
    }

    // Devices with 0 sectors have no medium and so no mount to represent them; those that are
    // neither removable nor optical are skipped.
    for (const BlockDevice& device : sources.BlockDevices()) {
        const bool optical = device.name.starts_with("sr");
        if (device.sectors != 0 || !(device.removable || optical))
            continue;
        DriveInfo drive;
        drive.drive = device.name;
        drive.path = "/dev/" + device.name;
        drive.type = optical ? DriveType::CdRom : DriveType::Removable;
        result.drives.push_back(std::move(drive));
    }

    std::sort(
        result.drives.begin(), result.drives.end(), [](const DriveInfo& a, const DriveInfo& b) {
            // Several mounts can carry the same drive name, so the path settles their order.
            if (a.drive != b.drive)
                return NameLess(a.drive, b.drive);
            return NameLess(a.path, b.path);
        });
    return result;
}

// Both limits belong to Filling: 0.75 and 0.90 are Filling, 0.74 is Roomy and 0.91 is Full.
FillLevel FillLevelOf(double usedShare)
{
    if (usedShare < 0.75)
        return FillLevel::Roomy;
    return usedShare <= 0.90 ? FillLevel::Filling : FillLevel::Full;
}

} // namespace parvane
