#pragma once
// The lines of /proc/self/mountinfo: one mounted file system each, in mount order.

#include <string>
#include <string_view>
#include <vector>

namespace parvane {

struct MountEntry {
    std::string device; // "major:minor" of the file system (st_dev)
    std::string root; // the folder of the file system mounted here ("/" unless a bind)
    std::string mountPoint;
    std::string options; // per-mount options ("ro,relatime")
    std::string fsType; // "ext4", "nfs4", "fuse.sshfs"
    std::string source; // "/dev/sda1", "server:/export", "tmpfs"
};

// Reads the text of a mountinfo file; lines it cannot read are skipped. The octal escapes
// (\040 for a blank) are decoded.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Whether the comma-separated options hold this one ("ro" in "ro,relatime").
bool HasOption(std::string_view options, std::string_view option);

} // namespace parvane
