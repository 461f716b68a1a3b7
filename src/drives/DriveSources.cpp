/*
 * Reads raw facts about the machine's drives from proc, sys and dev, and the sizes of a mounted
 * file system through statvfs. The small helpers turn a missing file, link or folder into an empty
 * result, so that one absent entry does not end the whole reading; only the mount table reports
 * why it failed. Every path in the file tree goes through Under, which lets another folder stand
 * for "/". The statvfs reader takes its mount point as given and does not apply that root.
 */
#include "drives/DriveSources.h"

#include "common/ErrorText.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace parvane {

namespace {

// Reads in pieces until the end instead of asking for the size first, since files under /proc
// report a size of zero.
std::optional<std::string> ReadText(const std::string& path, int* error = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // A signal broke off the read before it got anything; the same read is tried again.
            if (errno == EINTR)
                continue;
            // The error number is taken before the close, which may change errno.
            if (error)
                *error = errno;
            ::close(fd);
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// Gives the text of the link itself, without following it further; empty when the path is missing
// or not a link. readlink adds no ending zero, so the string is built from the returned length.
std::string ReadLink(const std::string& path)
{
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// A folder that cannot be opened gives no names, the same as an empty one. The order is whatever
// the file system returns.
std::vector<std::string> ListNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The last part of a path: "../../sda1" gives "sda1", and "/dev/sda1/" gives it too once the
// trailing slash is gone. "/" alone gives the empty text.
std::string BaseName(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Files in /sys end in a newline, so "1\n" has to become "1" before it is compared. Blanks at the
// front stay.
std::string Trimmed(const std::optional<std::string>& text)
{
    if (!text)
        return {};
    const size_t end = text->find_last_not_of(" \n");
    return end == std::string::npos ? std::string() : text->substr(0, end + 1);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// udev writes the bytes of a label that are unsafe in a file name as \xHH.
std::string DecodeUdevName(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // "My\x20Disk" becomes "My Disk": 2 * 16 + 0 is 32, the blank. An escape that is cut short
        // or has other characters after the x is copied as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x'
            && HexDigit(name[i + 2]) >= 0 && HexDigit(name[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3]));
            // With the loop's own step this passes all four characters of the escape.
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

class StatvfsReader : public SpaceReader {
public:
    SpaceReading Read(const std::string& mountPoint) override
    {
        SpaceReading reading;
        struct statvfs fs;
        if (::statvfs(mountPoint.c_str(), &fs) != 0) {
            // The sizes stay 0 here, so error is what tells a failed read from an empty file
            // system.
            reading.error = errno;
            return reading;
        }
        // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0. With a
        // unit of 4096, 1000 blocks make 4,096,000 bytes. The counts are widened to 64 bits before
        // they are multiplied.
        const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
        reading.totalBytes = static_cast<uint64_t>(fs.f_blocks) * unit;
        reading.freeBytes = static_cast<uint64_t>(fs.f_bfree) * unit;
        reading.availableBytes = static_cast<uint64_t>(fs.f_bavail) * unit;
        return reading;
    }
};

} // namespace

// Dashes are passed over, so "1234-ABCD" gives 0x1234ABCD, which is 305441741. A character that is
// no hex digit spoils the result only if it comes before the eighth digit, as the rest is not
// looked at.
std::optional<int32_t> SerialFromUuid(std::string_view uuid)
{
    uint32_t value = 0;
    int digits = 0;
    for (const char c : uuid) {
        if (digits == 8)
            break;
        if (c == '-')
            continue;
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
        ++digits;
    }
    if (digits < 8)
        return std::nullopt;
    // "FFFFFFFE" comes out as -2.
    return static_cast<int32_t>(value);
}

std::shared_ptr<SpaceReader> MakeStatvfsReader()
{
    // One reader for the whole program, so a mount whose read hangs from an earlier list is
    // known as such to every later one.
    static const std::shared_ptr<SpaceReader> reader = std::make_shared<StatvfsReader>();
    return reader;
}

// The path must begin with "/". A root of "/tmp/pc/" loses its last slash first, so "/proc"
// becomes "/tmp/pc/proc".
std::string DriveSources::Under(const std::string& path) const
{
    if (root.empty() || root == "/")
        return path;
    return (root.back() == '/' ? root.substr(0, root.size() - 1) : root) + path;
}

std::optional<std::string> DriveSources::MountInfo(std::string& error) const
{
    const std::string path = Under("/proc/self/mountinfo");
    int number = 0;
    std::optional<std::string> text = ReadText(path, &number);
    // Left untouched on success, so a caller must go by the returned value and not by this text.
    if (!text)
        error = "cannot read the mount table " + path + ": " + ErrorText(number);
    return text;
}

// Takes the name of a whole disk, not of a partition. USB hard disks often report 0 in
// "removable", so the disk's place in the device tree is looked at as well: its link then runs
// through a folder such as "usb1".
bool DriveSources::IsRemovableDisk(const std::string& disk) const
{
    if (Trimmed(ReadText(Under("/sys/block/" + disk + "/removable"))) == "1")
        return true;
    return ReadLink(Under("/sys/block/" + disk)).find("/usb") != std::string::npos;
}

std::vector<BlockDevice> DriveSources::BlockDevices() const
{
    std::vector<BlockDevice> devices;
    for (const std::string& name : ListNames(Under("/sys/block"))) {
        BlockDevice device;
        device.name = name;
        device.removable = IsRemovableDisk(name);
        // A size that cannot be read becomes the empty text, which strtoull turns into 0, the same
        // value as for no medium.
        device.sectors = std::strtoull(
            Trimmed(ReadText(Under("/sys/block/" + name + "/size"))).c_str(), nullptr, 10);
        devices.push_back(std::move(device));
    }
    return devices;
}

// For "8:1" the link in /sys/dev/block ends in "sda/sda1", which gives the name "sda1". Some file
// systems, Btrfs among them, have device numbers without an entry there; the source is used for
// these, and a /dev/mapper link to "../dm-0" gives "dm-0".
DeviceFacts DriveSources::Device(const std::string& majorMinor, const std::string& source) const
{
    DeviceFacts facts;
    std::string link = ReadLink(Under("/sys/dev/block/" + majorMinor));
    if (!link.empty()) {
        facts.name = BaseName(link);
    } else if (source.starts_with("/dev/")) {
        link = ReadLink(Under(source));
        facts.name = BaseName(link.empty() ? source : link);
    }
    // Neither way led to a block device, as for a network mount; the empty name tells the caller
    // so.
    if (facts.name.empty())
        return facts;
    std::string disk = facts.name;
    const std::string classPath = Under("/sys/class/block/" + facts.name);
    // Only partitions have this file. Their folder lies inside that of their disk, so cutting
    // "sda1" off ".../block/sda/sda1" leaves "sda", the name the removable check needs.
    if (::access((classPath + "/partition").c_str(), F_OK) == 0) {
        const std::string classLink = ReadLink(classPath);
        const size_t slash = classLink.rfind('/');
        if (slash != std::string::npos)
            disk = BaseName(classLink.substr(0, slash));
    }
    facts.removable = IsRemovableDisk(disk);
    return facts;
}

// The links are named after the label or UUID and point at the device, so the map is turned round:
// a link "Data" to "../../sda1" is stored as "sda1" to "Data". If two links point at one device,
// emplace keeps the first one read.
std::map<std::string, std::string> DriveSources::LinksByDevice(const std::string& folder) const
{
    std::map<std::string, std::string> byDevice;
    const std::string path = Under(folder);
    for (const std::string& name : ListNames(path)) {
        const std::string target = ReadLink(path + "/" + name);
        if (!target.empty())
            byDevice.emplace(BaseName(target), DecodeUdevName(name));
    }
    return byDevice;
}

std::map<std::string, std::string> DriveSources::Labels() const
{
    return LinksByDevice("/dev/disk/by-label");
}

std::map<std::string, std::string> DriveSources::Uuids() const
{
    return LinksByDevice("/dev/disk/by-uuid");
}

} // namespace parvane
