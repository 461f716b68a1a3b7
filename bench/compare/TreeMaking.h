#pragma once
// What the benchmark's tree makers share: stopping with the reason, and making a folder that may
// be there already.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace tree_making {

// Set by each program to its own name, for its messages.
inline const char* gProgram = "make_trees";

[[noreturn]] inline void Die(const std::string& what)
{
    std::fprintf(stderr, "%s: %s: %s\n", gProgram, what.c_str(), std::strerror(errno));
    std::exit(1);
}

inline void MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        Die("cannot create " + path);
}

} // namespace tree_making
