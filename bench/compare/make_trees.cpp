// Makes two folder trees for the comparison benchmark: ROOT/src and ROOT/tgt with N files each
// (100,000 by default) in about N/20 folders, of which about 2% differ: newer, older, resized,
// missing on either side, and whole folders on one side only. The trees are the same on every
// run. Files are sparse: they have sizes but no data blocks.
//
//   parvane_bench_make_trees ROOT [FILES]

#include "TreeMaking.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using tree_making::Die;
using tree_making::MakeFolder;

constexpr int64_t kBaseTime = 1'600'000'000;
constexpr long kFanOut = 10;

void MakeFile(const std::string& path, off_t size, int64_t mtime)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Die("cannot create " + path);
    if (::ftruncate(fd, size) != 0)
        Die("cannot size " + path);
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    if (::futimens(fd, times) != 0)
        Die("cannot set the time of " + path);
    ::close(fd);
}

enum class Side { Source, Target };

// Whole folders on one side only: one in 500 of each kind.
bool FolderOnSide(long folder, Side side)
{
    if (folder % 500 == 250)
        return side == Side::Source;
    if (folder % 500 == 499)
        return side == Side::Target;
    return true;
}

void MakeTree(const std::string& root, long files, long folders, Side side)
{
    std::vector<std::string> paths(static_cast<size_t>(folders));
    std::vector<bool> present(static_cast<size_t>(folders));
    paths[0] = root;
    present[0] = true;
    MakeFolder(root);
    for (long f = 1; f < folders; ++f) {
        const long parent = (f - 1) / kFanOut;
        paths[f] = paths[parent] + "/Dir" + std::to_string(f);
        present[f] = present[parent] && FolderOnSide(f, side);
        if (present[f])
            MakeFolder(paths[f]);
    }
    const bool source = side == Side::Source;
    for (long j = 0; j < files; ++j) {
        const long folder = j % folders;
        if (!present[folder])
            continue;
        // Five kinds of difference, each one file in 250: 2% in all, spread over the folders.
        const long kind = (j + 37 * (j / folders)) % 250;
        if ((kind == 150 && !source) || (kind == 200 && source))
            continue; // only in the source, only in the target
        int64_t mtime = kBaseTime + j;
        off_t size = j % 4096;
        if (kind == 0 && source)
            mtime += 60; // the source is newer
        if (kind == 50 && !source)
            mtime += 60; // the target is newer
        if (kind == 100 && !source)
            size += 1; // same time, other size
        char name[32];
        std::snprintf(name, sizeof name, "/file%07ld.dat", j);
        MakeFile(paths[folder] + name, size, mtime);
    }
}

} // namespace

int main(int argc, char** argv)
{
    tree_making::gProgram = "make_trees";
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s ROOT [FILES]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const long files = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 100'000;
    if (files <= 0) {
        std::fprintf(stderr, "make_trees: FILES must be a positive number\n");
        return 2;
    }
    const long folders = files / 20 > 0 ? files / 20 : 1;
    MakeFolder(root);
    MakeTree(root + "/src", files, folders, Side::Source);
    MakeTree(root + "/tgt", files, folders, Side::Target);
    std::printf("%s/src and %s/tgt: %ld files, %ld folders per tree\n", root.c_str(), root.c_str(),
        files, folders);
    return 0;
}
