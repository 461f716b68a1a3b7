#pragma once
// A machine of 200 mounts for the drive list's benchmarks: 120 read-only loop images (snaps),
// 50 bind mounts of one file system, 20 RAM disks, kernel file systems, two disks and, when
// asked for, one dead network mount whose sizes never come.

#include "FakeMachine.h"

namespace parvane::bench {

inline void FabricateMachine(parvane::test::FakeMachine& machine, bool deadMount)
{
    constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
    machine.Disk("nvme0n1", false, 1000);
    machine.Device("259:1", "nvme0n1p1", "nvme0n1");
    machine.Device("259:2", "nvme0n1p2", "nvme0n1");
    machine.Mount("259:1", "/", "/", "rw", "ext4", "/dev/nvme0n1p1");
    machine.Mount("259:2", "/", "/home", "rw", "ext4", "/dev/nvme0n1p2");
    machine.space->Answer("/", 500 * kGiB, 200 * kGiB, 180 * kGiB);
    machine.space->Answer("/home", 500 * kGiB, 200 * kGiB, 180 * kGiB);
    for (int i = 0; i < 120; ++i) {
        const std::string loop = "loop" + std::to_string(i);
        machine.Device("7:" + std::to_string(i), loop);
        machine.Mount("7:" + std::to_string(i), "/", "/snap/app" + std::to_string(i) + "/1",
            "ro,nodev,relatime", "squashfs", "/dev/" + loop);
    }
    for (int i = 0; i < 50; ++i)
        machine.Mount("259:2", "/user/share" + std::to_string(i), "/srv/bind" + std::to_string(i),
            "rw", "ext4", "/dev/nvme0n1p2");
    for (int i = 0; i < 20; ++i) {
        const std::string point = "/run/user/" + std::to_string(1000 + i);
        machine.Mount("0:" + std::to_string(100 + i), "/", point, "rw", "tmpfs", "tmpfs");
        machine.space->Answer(point, kGiB, kGiB, kGiB);
    }
    for (int i = 0; i < 7; ++i)
        machine.Mount("0:" + std::to_string(200 + i), "/", "/sys/fs/cgroup/" + std::to_string(i),
            "rw", "cgroup", "cgroup");
    if (deadMount) {
        machine.Mount("0:300", "/", "/net/archive", "rw", "nfs4", "archive:/export");
        machine.space->Hang("/net/archive");
    }
}

} // namespace parvane::bench
