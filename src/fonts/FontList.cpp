#include "fonts/FontList.h"

#include "common/TextCase.h"
#include "common/Utf8.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <unordered_set>

namespace parvane {

// The configuration and the faces of the one query; the items' character sets live in it.
struct FontList::Catalog {
    FcConfig* config = nullptr;
    FcFontSet* faces = nullptr;
    std::vector<const FcCharSet*> charsets; // per item, in list order; null when unknown

    // The charsets are not freed one by one: they belong to the faces and go with them.
    ~Catalog()
    {
        if (faces)
            FcFontSetDestroy(faces);
        if (config)
            FcConfigDestroy(config);
    }
};

// Defaulted here and not in the header, because deleting the unique_ptr's Catalog needs the
// complete type.
FontList::FontList() = default;
FontList::~FontList() = default;
FontList::FontList(FontList&&) noexcept = default;
FontList& FontList::operator=(FontList&&) noexcept = default;

std::string TrimAtNull(std::string_view text)
{
    // Without a null, find gives npos, which substr takes as "to the end".
    return std::string(text.substr(0, text.find('\0')));
}

std::string CleanFontName(std::string_view name)
{
    const size_t paren = name.find('(');
    if (paren == std::string_view::npos)
        return std::string(name);
    std::string_view cut = name.substr(0, paren);
    const size_t first = cut.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // For "DejaVu Sans Bold (TrueType)" the cut still ends in a blank, and this leaves "DejaVu
    // Sans Bold". A name with only blanks before the "(" has already returned empty.
    cut = cut.substr(first, cut.find_last_not_of(' ') - first + 1);
    return std::string(cut);
}

namespace {

// Style names fonts give their regular face.
bool IsRegularStyle(std::string_view style)
{
    const std::string lower = ToLowerUtf8(style);
    // An empty style counts as regular too, which keeps FaceName from adding a blank with nothing
    // after it.
    return lower.empty() || lower == "regular" || lower == "book" || lower == "normal"
        || lower == "roman";
}

// A string value of the face, preferring the English one where the face names itself in
// several languages (the language list runs parallel to the values).
std::string_view EnglishValue(FcPattern* face, const char* object, const char* langObject)
{
    FcChar8* value = nullptr;
    FcChar8* lang = nullptr;
    // Value n and language n belong together; the loop ends at the first n without a value. Only
    // the exact tag "en" matches.
    for (int n = 0; FcPatternGetString(face, object, n, &value) == FcResultMatch; ++n) {
        if (FcPatternGetString(face, langObject, n, &lang) == FcResultMatch
            && std::string_view(reinterpret_cast<const char*>(lang)) == "en")
            return reinterpret_cast<const char*>(value);
    }
    // No value is marked "en", so the first one serves. The view points into the face's pattern
    // and must be copied before the pattern is destroyed.
    if (FcPatternGetString(face, object, 0, &value) == FcResultMatch)
        return reinterpret_cast<const char*>(value);
    return {};
}

std::string_view StringValue(FcPattern* face, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(face, object, 0, &value) == FcResultMatch)
        return reinterpret_cast<const char*>(value);
    return {};
}

FcConfig* LoadConfig(const std::string& configFile)
{
    // A configuration of our own, loaded afresh (from fontconfig's cache): fonts installed
    // since the last list show, and the configuration Qt draws with is never touched.
    if (configFile.empty())
        return FcInitLoadConfigAndFonts();
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue)
        || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

// Whether a face has to draw the character: line ends and other control characters are not
// drawn.
bool IsDrawn(char32_t c)
{
    return !(c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029);
}

// What the face is asked for: a blank is shown as a no-break space on the sample page.
char32_t AskedOfFace(char32_t c)
{
    return c == U' ' ? 0xA0 : c;
}

// The text's characters that a face has to draw.
FcCharSet* SampleCharacters(std::string_view text)
{
    FcCharSet* set = FcCharSetCreate();
    for (const char32_t c : FromUtf8(text).toUcs4())
        if (IsDrawn(c))
            FcCharSetAddChar(set, AskedOfFace(c));
    return set;
}

// The face's weight, slant and width; a variable face (a range) keeps the defaults.
void ReadShape(FcPattern* face, FontListItem& item)
{
    int value = 0;
    // Fontconfig has its own weight scale: its 80 becomes 400 and its 200 becomes 700.
    if (FcPatternGetInteger(face, FC_WEIGHT, 0, &value) == FcResultMatch)
        item.weight = FcWeightToOpenType(value);
    if (FcPatternGetInteger(face, FC_SLANT, 0, &value) == FcResultMatch)
        item.italic = value != FC_SLANT_ROMAN;
    if (FcPatternGetInteger(face, FC_WIDTH, 0, &value) == FcResultMatch)
        item.width = value;
}

// The installed family fontconfig draws a family in (the family itself, or what stands in for
// it); empty when it matches nothing.
std::string MatchedFamily(FcConfig* config, const char* family)
{
    FcPattern* wanted = FcPatternCreate();
    FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, wanted, &result);
    std::string matched;
    if (match) {
        matched = TrimAtNull(EnglishValue(match, FC_FAMILY, FC_FAMILYLANG));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(wanted);
    return matched;
}

} // namespace

std::string FaceName(std::string_view family, std::string_view style, std::string_view format)
{
    // "DejaVu Sans" with "Bold" and "TrueType" gives "DejaVu Sans Bold (TrueType)"; with "Book" it
    // gives "DejaVu Sans (TrueType)".
    std::string name(family);
    if (!IsRegularStyle(style))
        name.append(" ").append(style);
    if (!format.empty())
        name.append(" (").append(format).append(")");
    return name;
}

std::string FontsHeading(int count, bool withAccessKey)
{
    return std::string(withAccessKey ? "&" : "") + "Fonts - " + std::to_string(count);
}

std::string LacksTooltip(int missing)
{
    if (missing <= 0)
        return {};
    return "Lacks " + std::to_string(missing) + " of the sample's characters";
}

std::string LacksNote(const std::u32string& missing)
{
    if (missing.empty())
        return {};
    constexpr size_t kNamed = 8;
    QString note = QStringLiteral("Lacks %1 character%2:")
                       .arg(missing.size())
                       .arg(missing.size() == 1 ? "" : "s");
    for (size_t i = 0; i < std::min(missing.size(), kNamed); ++i) {
        const char32_t c = AskedOfFace(missing[i]);
        const QString shown = QString::fromUcs4(&c, 1);
        const bool drawsNothing
            = shown.trimmed().isEmpty() || QChar::category(c) == QChar::Other_Format;
        note += QLatin1Char(' ')
            + (drawsNothing ? QStringLiteral("U+%1")
                                  .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                                  .toUpper()
                            : shown);
    }
    if (missing.size() > kNamed)
        note += QStringLiteral(" ...");
    return ToUtf8(note);
}

FontList LoadFontList(const std::string& configFile)
{
    FontList list;
    auto catalog = std::make_unique<FontList::Catalog>();
    catalog->config = LoadConfig(configFile);
    if (!catalog->config)
        return list;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG,
        FC_FONTFORMAT, FC_FILE, FC_INDEX, FC_CHARSET, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    catalog->faces = FcFontList(catalog->config, all, wanted);
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(all);
    if (!catalog->faces)
        return list;

    struct Entry {
        FontListItem item;
        const FcCharSet* charset = nullptr;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(catalog->faces->nfont));
    for (int i = 0; i < catalog->faces->nfont; ++i) {
        FcPattern* face = catalog->faces->fonts[i];
        Entry entry;
        const std::string_view family = EnglishValue(face, FC_FAMILY, FC_FAMILYLANG);
        entry.item.faceName = TrimAtNull(FaceName(
            family, EnglishValue(face, FC_STYLE, FC_STYLELANG), StringValue(face, FC_FONTFORMAT)));
        entry.item.family = TrimAtNull(family);
        ReadShape(face, entry.item);
        entry.item.text = CleanFontName(entry.item.faceName);
        entry.item.file = StringValue(face, FC_FILE);
        FcPatternGetInteger(face, FC_INDEX, 0, &entry.item.index);
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(face, FC_CHARSET, 0, &charset) == FcResultMatch)
            entry.charset = charset;
        entries.push_back(std::move(entry));
    }
    // Sorting positions, not the entries, spares moving their texts about.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&entries](size_t x, size_t y) {
        const FontListItem& a = entries[x].item;
        const FontListItem& b = entries[y].item;
        if (a.faceName != b.faceName)
            return NameLess(a.faceName, b.faceName);
        if (a.file != b.file)
            return a.file < b.file;
        return a.index < b.index;
    });
    list.items_.reserve(entries.size());
    catalog->charsets.reserve(entries.size());
    for (const size_t i : order) {
        list.items_.push_back(std::move(entries[i].item));
        catalog->charsets.push_back(entries[i].charset);
    }
    // Found here, in the background: the text engine would look the missing family up through
    // every installed font, on the window's thread.
    if (std::string caption = MatchedFamily(catalog->config, kCaptionFamily); !caption.empty())
        list.captionFamily_ = std::move(caption);
    list.catalog_ = std::move(catalog);
    return list;
}

std::optional<std::vector<int>> FontList::MissingCharacterCounts(
    std::string_view text, const RunHooks& hooks) const
{
    std::vector<int> counts(items_.size(), 0);
    // A list that failed to load gives empty counts, not nullopt, which is kept for a stop.
    if (!catalog_)
        return counts;
    FcCharSet* sample = SampleCharacters(text);
    const int wanted = static_cast<int>(FcCharSetCount(sample));
    for (size_t i = 0; i < items_.size(); ++i) {
        // Asked at the first face and then at every 256th, which keeps the check cheap; the sample
        // has to be freed on this way out too.
        if (i % 256 == 0 && hooks.StopRequested()) {
            FcCharSetDestroy(sample);
            return std::nullopt;
        }
        const FcCharSet* has = catalog_->charsets[i];
        // Counts what is in the sample but not in the face: A, b and no-break space against a face
        // with A and b gives 1. An unknown set counts as lacking everything.
        counts[i] = has ? static_cast<int>(FcCharSetSubtractCount(sample, has)) : wanted;
    }
    FcCharSetDestroy(sample);
    return counts;
}

std::optional<std::vector<std::u32string>> FontList::MissingCharacters(std::string_view text,
    const std::vector<const FontListItem*>& faces, const RunHooks& hooks) const
{
    // The characters in the order they first appear, each once.
    std::u32string wanted;
    std::unordered_set<char32_t> seen;
    for (const char32_t c : FromUtf8(text).toUcs4())
        if (IsDrawn(c) && seen.insert(c).second)
            wanted.push_back(c);
    std::vector<std::u32string> missing(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        if (i % 256 == 0 && hooks.StopRequested())
            return std::nullopt;
        const auto row = static_cast<size_t>(faces[i] - items_.data());
        const FcCharSet* has
            = catalog_ && row < catalog_->charsets.size() ? catalog_->charsets[row] : nullptr;
        for (const char32_t c : wanted)
            if (!has || !FcCharSetHasChar(has, AskedOfFace(c)))
                missing[i].push_back(c);
    }
    return missing;
}

} // namespace parvane
