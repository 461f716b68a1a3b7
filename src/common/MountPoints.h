#pragma once
// Which mounted file system a path lies on.

#include <string>
#include <string_view>

namespace parvane {

// The mount point of the file system holding path: the mount whose device is the path's own
// device, else the longest mount point the path lies below, else "/". mountInfo is the text of
// /proc/self/mountinfo (read when empty), so tests can give a machine of their own.
std::string MountPointOf(const std::string& path, std::string_view mountInfo = {});

} // namespace parvane
