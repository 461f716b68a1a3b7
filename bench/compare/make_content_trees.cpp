// Makes two folder trees for the benchmark of the comparison of contents: ROOT/src and ROOT/tgt
// with N files each, 100 a folder, of real (pseudo-random, not sparse) data. Every pair has the
// same size; one pair in 100 differs in one byte in the middle; the target's times are an hour
// later, as after an unzip, so only the contents tell the pairs apart. The trees are the same on
// every run.
//
//   parvane_bench_make_content_trees ROOT FILES BYTES
//
// BYTES is each file's size; 0 gives sizes from 0 to 4,095 bytes.

#include "TreeMaking.h"

#include <cerrno>
#include <cstdint>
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
constexpr long kPerFolder = 100;

void WriteFile(const std::string& path, const std::vector<char>& bytes, int64_t mtime)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Die("cannot create " + path);
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0)
            Die("cannot write " + path);
        written += static_cast<size_t>(n);
    }
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    if (::futimens(fd, times) != 0)
        Die("cannot set the time of " + path);
    ::close(fd);
}

// The same bytes for the same file on every run.
void Fill(std::vector<char>& bytes, uint64_t seed)
{
    uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state);
    }
}

} // namespace

int main(int argc, char** argv)
{
    tree_making::gProgram = "make_content_trees";
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ROOT FILES BYTES\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const long files = std::strtol(argv[2], nullptr, 10);
    const long bytesEach = std::strtol(argv[3], nullptr, 10);
    if (files <= 0 || bytesEach < 0) {
        std::fprintf(stderr, "make_content_trees: FILES must be positive, BYTES not negative\n");
        return 2;
    }
    MakeFolder(root);
    for (const char* side : {"/src", "/tgt"})
        MakeFolder(root + side);
    std::vector<char> bytes;
    for (long j = 0; j < files; ++j) {
        const std::string folder = "/d" + std::to_string(j / kPerFolder);
        if (j % kPerFolder == 0)
            for (const char* side : {"/src", "/tgt"})
                MakeFolder(root + side + folder);
        bytes.resize(static_cast<size_t>(bytesEach > 0 ? bytesEach : j % 4096));
        Fill(bytes, static_cast<uint64_t>(j));
        char name[32];
        std::snprintf(name, sizeof name, "/file%07ld.dat", j);
        WriteFile(root + "/src" + folder + name, bytes, kBaseTime + j);
        if (j % 100 == 50 && !bytes.empty())
            bytes[bytes.size() / 2] ^= 1;
        WriteFile(root + "/tgt" + folder + name, bytes, kBaseTime + j + 3600);
    }
    std::printf("%s/src and %s/tgt: %ld files of %s each, one pair in 100 different\n",
        root.c_str(), root.c_str(), files,
        bytesEach > 0 ? (std::to_string(bytesEach) + " bytes").c_str() : "0 to 4,095 bytes");
    return 0;
}
