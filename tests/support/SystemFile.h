#pragma once
// A file a test takes from the machine (a font, say): when it is missing, the test fails with a
// message naming the Debian package that brings it, instead of a bare "file not found".

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace parvane::test {

inline const std::string& RequireSystemFile(const std::string& path, const char* package)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        const std::string message = "the test needs " + path + ", which the Debian package "
            + package + " installs (scripts/setup.sh installs it)";
        // Qt Test reports an exception without its text; say it here as well.
        std::fprintf(stderr, "%s\n", message.c_str());
        throw std::runtime_error(message);
    }
    return path;
}

} // namespace parvane::test
