#pragma once
// A fabricated machine for the drive list: a folder standing for / with its mount table, its
// block devices in sys/ and its labels in dev/disk/, and a size reader that answers from a
// table, fails, or hangs until the test lets it go.

#include "TestDir.h"
#include "drives/DriveSources.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>

namespace parvane::test {

class FakeSpace : public SpaceReader {
public:
    ~FakeSpace() override { Release(); }

    SpaceReading Read(const std::string& mountPoint) override
    {
        std::unique_lock lock(mutex_);
        ++calls_[mountPoint];
        if (hanging_.contains(mountPoint))
            released_.wait(lock, [this] { return release_; });
        const auto found = readings_.find(mountPoint);
        return found == readings_.end() ? SpaceReading {ENOENT} : found->second;
    }

    void Answer(const std::string& mountPoint, uint64_t total, uint64_t free, uint64_t available)
    {
        std::lock_guard lock(mutex_);
        readings_[mountPoint] = SpaceReading {0, total, free, available};
    }
    void Fail(const std::string& mountPoint, int error)
    {
        std::lock_guard lock(mutex_);
        readings_[mountPoint] = SpaceReading {error};
    }
    void Hang(const std::string& mountPoint)
    {
        std::lock_guard lock(mutex_);
        hanging_.insert(mountPoint);
    }
    // Lets every hanging read come back.
    void Release()
    {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    int Calls(const std::string& mountPoint)
    {
        std::lock_guard lock(mutex_);
        return calls_[mountPoint];
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::map<std::string, SpaceReading> readings_;
    std::set<std::string> hanging_;
    std::map<std::string, int> calls_;
};

class FakeMachine {
public:
    FakeMachine() { dir_.MakeFolder("proc/self"); }

    // Appends a mountinfo line; id and parent are made up.
    void Mount(const std::string& device, const std::string& root, const std::string& mountPoint,
        const std::string& options, const std::string& fsType, const std::string& source)
    {
        ++id_;
        mountInfo_ += std::to_string(id_) + " 1 " + device + " " + root + " " + mountPoint + " "
            + options + " shared:" + std::to_string(id_) + " - " + fsType + " " + source + " rw\n";
        dir_.MakeFile("proc/self/mountinfo", mountInfo_);
    }

    // A block device: sys/dev/block/{device} and sys/class/block/{name}; a partition
    // (disk given) gets the partition file and its disk's folder.
    void Device(const std::string& device, const std::string& name, const std::string& disk = {})
    {
        const std::string classTarget = disk.empty()
            ? "../../devices/virtual/block/" + name
            : "../../devices/virtual/block/" + disk + "/" + name;
        Link("sys/dev/block/" + device, classTarget);
        Link("sys/class/block/" + name, classTarget);
        if (!disk.empty())
            dir_.MakeFile("sys/devices/virtual/block/" + disk + "/" + name + "/partition", "1\n");
    }

    // A disk of sys/block; attachedBy "usb" links it below a USB controller.
    void Disk(const std::string& name, bool removable, uint64_t sectors,
        const std::string& attachedBy = "pci")
    {
        const std::string folder = "sys/devices/" + attachedBy + "0/block/" + name;
        dir_.MakeFile(folder + "/removable", removable ? "1\n" : "0\n");
        dir_.MakeFile(folder + "/size", std::to_string(sectors) + "\n");
        Link("sys/block/" + name, "../" + folder.substr(4));
    }

    void Label(const std::string& name, const std::string& label)
    {
        Link("dev/disk/by-label/" + label, "../../" + name);
    }
    void Uuid(const std::string& name, const std::string& uuid)
    {
        Link("dev/disk/by-uuid/" + uuid, "../../" + name);
    }

    DriveSources Sources() const { return DriveSources {dir_.path(), space}; }
    std::string Path(const std::string& relative) const { return dir_(relative); }

    std::shared_ptr<FakeSpace> space = std::make_shared<FakeSpace>();

private:
    void Link(const std::string& relative, const std::string& target)
    {
        const std::string full = dir_(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        ::symlink(target.c_str(), full.c_str());
    }

    TestDir dir_;
    std::string mountInfo_;
    int id_ = 0;
};

} // namespace parvane::test
