#pragma once
// A file or a program a test takes from the machine (a font, patch): when it is missing, the test
// fails with a message naming the Debian package that brings it, instead of a bare "file not
// found" or a process that did not start.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

namespace parvane::test {

[[noreturn]] inline void MissingFromTheMachine(const std::string& what, const char* package)
{
    const std::string message = "the test needs " + what + ", which the Debian package " + package
        + " installs (scripts/setup.sh installs it)";
    // Qt Test reports an exception without its text; say it here as well.
    std::fprintf(stderr, "%s\n", message.c_str());
    throw std::runtime_error(message);
}

inline const std::string& RequireSystemFile(const std::string& path, const char* package)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        MissingFromTheMachine(path, package);
    return path;
}

// A program found on PATH, by its name.
inline void RequireProgram(const std::string& name, const char* package)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/bin:/bin";
    while (true) {
        const size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return;
        if (colon == std::string_view::npos)
            break;
        folders.remove_prefix(colon + 1);
    }
    MissingFromTheMachine("the program " + name, package);
}

} // namespace parvane::test
