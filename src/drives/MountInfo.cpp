/*
 * Splits the text of a mountinfo table into one entry per line, in the order of the table, and
 * looks up single mount options. Each line is cut at its blanks before the fields are unescaped,
 * since a decoded blank in a path would otherwise split it. Lines too short to hold a type and a
 * source are passed over without an error.
 */
#include "drives/MountInfo.h"

namespace parvane {

namespace {

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The kernel writes blank, tab, newline and backslash in paths as \ and three octal digits.
std::string Unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, the blank. A backslash without three octal digits
        // after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1])
            && IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            out += static_cast<char>(
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The views point into the text of the caller and must not outlive it. Several blanks in a row
// give no empty fields.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        const size_t blank = line.find(' ', start);
        const size_t end = blank == std::string_view::npos ? line.size() : blank;
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> mounts;
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::vector<std::string_view> fields = Fields(text.substr(start, end - start));
        start = end + 1;
        // id parent major:minor root mount-point options [optional fields] - type source super
        size_t dash = 6;
        // The number of optional fields varies, so type and source are found from the "-" that
        // ends them. The search starts behind the six fixed fields, so a "-" among those is not
        // taken for it.
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        // Also covers a line without "-", where dash equals the field count. As dash is at least
        // 6, a line that passes has the fields 2 to 5 read below.
        if (dash + 2 >= fields.size())
            continue;
        MountEntry mount;
        mount.device = fields[2];
        mount.root = Unescape(fields[3]);
        mount.mountPoint = Unescape(fields[4]);
        mount.options = fields[5];
        mount.fsType = Unescape(fields[dash + 1]);
        mount.source = Unescape(fields[dash + 2]);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

bool HasOption(std::string_view options, std::string_view option)
{
    size_t start = 0;
    while (start <= options.size()) {
        const size_t comma = options.find(',', start);
        const size_t end = comma == std::string_view::npos ? options.size() : comma;
        // Compares whole options: "ro" is not found in "rw,errors=remount-ro".
        if (options.substr(start, end - start) == option)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace parvane
