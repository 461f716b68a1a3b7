#pragma once
// The list of installed font faces, read from fontconfig in one query: one item per face,
// named "{family} {style} ({format})" (the style left out for the regular face) and cleaned
// into a family name by CleanFontName. The character set of every face comes with the same
// query, so telling which faces can show a text reads no font file.

#include "common/RunHooks.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// The text up to, not including, its first null character; the whole text when it has none.
std::string TrimAtNull(std::string_view text);

// The list's cleaning rule: cut at the first "(" and remove the blanks at both ends; a name
// without "(" stays exactly as it is.
std::string CleanFontName(std::string_view name);

// "{family} {style} ({format})"; the style is left out when it names the regular face and the
// parenthesised format when fontconfig does not know it.
std::string FaceName(std::string_view family, std::string_view style, std::string_view format);

// "&Fonts - {count}" (the "&" marks the heading's access key; without it for plain output).
std::string FontsHeading(int count, bool withAccessKey = true);

// The family the sample page writes its captions in.
inline constexpr const char* kCaptionFamily = "Arial";

struct FontListItem {
    std::string text; // the cleaned name, shown in the list and used as the CSS font family
    std::string faceName; // the name before cleaning
    std::string file; // the font file and the face's index in it, for telling faces apart
    int index = 0;
    // The face as a font can ask for it: its family (the name before cleaning may name no
    // family), its weight (100 to 900, 400 regular), slant and width (per cent, 100 normal).
    std::string family;
    int weight = 400;
    bool italic = false;
    int width = 100;
    bool checked = true; // every face starts checked
};

class FontList {
public:
    FontList();
    ~FontList();
    FontList(FontList&&) noexcept;
    FontList& operator=(FontList&&) noexcept;

    const std::vector<FontListItem>& items() const { return items_; }
    // The installed family the page's captions (Arial) are drawn in: fontconfig's best match
    // for it; "Arial" when nothing matches.
    const std::string& CaptionFamily() const { return captionFamily_; }
    int count() const { return static_cast<int>(items_.size()); }

    // For every item, in list order, how many of the text's characters its face lacks (each
    // distinct character counted once; line ends and other control characters do not count).
    // Empty when a stop was asked for.
    std::optional<std::vector<int>> MissingCharacterCounts(
        std::string_view text, const RunHooks& hooks = {}) const;
    // For each of these faces (items of this list), the characters of the text it lacks, each
    // once, in the order they first appear in the text: the ones MissingCharacterCounts counts.
    // Empty when a stop was asked for.
    std::optional<std::vector<std::u32string>> MissingCharacters(std::string_view text,
        const std::vector<const FontListItem*>& faces, const RunHooks& hooks = {}) const;

private:
    friend FontList LoadFontList(const std::string& configFile);
    struct Catalog;
    std::vector<FontListItem> items_;
    std::string captionFamily_ = kCaptionFamily;
    std::unique_ptr<Catalog> catalog_; // the query's faces, holding their character sets
};

// The installed faces, sorted by name (without regard to case, ties byte-wise, then by file).
// configFile empty: the system's fontconfig configuration; else that configuration file
// alone. A configuration that cannot be loaded gives an empty list.
FontList LoadFontList(const std::string& configFile = {});

// The tooltip of a face that lacks characters: "Lacks 12 of the sample's characters"; empty
// for 0.
std::string LacksTooltip(int missing);

// The note below a face's sample in the window: "Lacks 12 characters: Ω μ έ ..." (the first
// eight, a blank or another character that draws nothing as U+00A0); empty when none lack.
std::string LacksNote(const std::u32string& missing);

} // namespace parvane
