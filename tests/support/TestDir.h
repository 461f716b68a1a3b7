#pragma once
// A folder tree in a temporary folder, made file by file with given contents and times.

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <string_view>

namespace parvane::test {

class TestDir {
public:
    TestDir();
    // The root path, without a trailing "/".
    std::string path() const;
    // root + "/" + relative
    std::string operator()(std::string_view relative) const;

    // Creates the file (and its folders) with the bytes; a modification time in seconds since
    // the epoch when mtime >= 0.
    std::string MakeFile(
        std::string_view relative, std::string_view bytes = {}, int64_t mtime = -1);
    std::string MakeFolder(std::string_view relative);
    void SetModified(std::string_view relative, int64_t mtime);

    std::string Read(std::string_view relative) const;
    bool Exists(std::string_view relative) const;

private:
    QTemporaryDir dir_;
};

} // namespace parvane::test
