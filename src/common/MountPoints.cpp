/*
 * Finds the mount point a path belongs to by matching it against a mountinfo table, given by the
 * caller or read from the running process. The text is parsed into Mount entries, then the search
 * goes from strict to loose: same device and enclosing point, same device alone, enclosing point
 * alone, and at last "/".
 */
#include "common/MountPoints.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace parvane {

namespace {

struct Mount {
    unsigned major = 0;
    unsigned minor = 0;
    std::string point;
};

// mountinfo escapes blanks, tabs, newlines and backslashes in paths as octal (\040).
std::string Unescape(std::string_view field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is kept as it stands; "my\040disk"
        // becomes "my disk".
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::stoi(std::string(digits), nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// Each line: id parent major:minor root mount-point options ...
std::vector<Mount> ParseMounts(std::string_view text)
{
    std::vector<Mount> mounts;
    std::istringstream lines {std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        // A line with fewer than five fields is skipped, and the rest of the table still counts.
        if (!(fields >> id >> parent >> device >> root >> point))
            continue;
        Mount mount;
        if (std::sscanf(device.c_str(), "%u:%u", &mount.major, &mount.minor) != 2)
            continue;
        mount.point = Unescape(point);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

bool LiesBelow(std::string_view path, std::string_view point)
{
    // Root needs its own test, since the check below would look for a second slash right after the
    // first.
    if (point == "/")
        return path.starts_with('/');
    // The next character must be a slash, so "/home2" does not lie below "/home".
    return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

} // namespace

std::string MountPointOf(const std::string& path, std::string_view mountInfo)
{
    std::string text(mountInfo);
    if (text.empty()) {
        std::ifstream file("/proc/self/mountinfo");
        std::ostringstream all;
        all << file.rdbuf();
        text = all.str();
    }
    const std::vector<Mount> mounts = ParseMounts(text);

    // The longest of the points the path lies below, among the mounts of its device if any;
    // a device mounted where the path does not seem to lie (a chroot) still names its mount.
    const auto longestBelow = [&](auto&& accept) -> const Mount* {
        // On equal length the later entry wins, as a later mount on the same point hides the
        // earlier one.
        const Mount* best = nullptr;
        for (const Mount& mount : mounts)
            if (accept(mount) && LiesBelow(path, mount.point)
                && (!best || mount.point.size() >= best->point.size()))
                best = &mount;
        return best;
    };
    struct stat st { };
    // A path that cannot be examined, such as one not yet created, is matched by its text alone.
    if (::stat(path.c_str(), &st) == 0) {
        const auto sameDevice = [&](const Mount& mount) {
            return mount.major == major(st.st_dev) && mount.minor == minor(st.st_dev);
        };
        if (const Mount* mount = longestBelow(sameDevice))
            return mount->point;
        for (const Mount& mount : mounts)
            if (sameDevice(mount))
                return mount.point;
    }
    // Also reached when the path's device number appears nowhere in the table.
    if (const Mount* mount = longestBelow([](const Mount&) { return true; }))
        return mount->point;
    return "/";
}

} // namespace parvane
