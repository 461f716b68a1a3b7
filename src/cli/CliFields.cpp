#include "cli/CliFields.h"

#include "common/Escaping.h"

namespace parvane::cli {

std::string CliField(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const char c = text.front();
        size_t taken = 1;
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (const Utf8Piece piece = Utf8PieceAt(text); piece.valid) {
            out.append(text.substr(0, piece.length));
            taken = piece.length;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.append("\\x").append(1, digits[byte >> 4]).append(1, digits[byte & 0xF]);
        }
        text.remove_prefix(taken);
    }
    return out;
}

} // namespace parvane::cli
