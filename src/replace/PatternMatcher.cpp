#include "replace/PatternMatcher.h"

#include "replace/ByteSearch.h"
#include "replace/CaseFold.h"
#include "replace/PatternLiteral.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace parvane {

namespace {

// A word character, as whole-word matching sees one: a letter, a digit or an underscore.
constexpr const char* kWordCharacter = "[\\p{L}\\p{Nd}_]";

// A plain phrase as a pattern: every ASCII character that is not a letter or a digit escaped
// (a backslash before any of them stands for the character itself).
std::string Quoted(std::string_view phrase)
{
    std::string pattern;
    pattern.reserve(phrase.size() * 2);
    for (const char c : phrase) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= '0' && c <= '9');
        if (!plain)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

uint32_t CompileOptions(const SearchSpec& spec)
{
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (!spec.matchCase)
        options |= PCRE2_CASELESS;
    return options;
}

std::string ErrorMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    return length < 0
        ? "error " + std::to_string(code)
        : std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

// A match that could not be carried out: the file was read, the pattern could not be run over it.
[[noreturn]] void MatchFailed(int code)
{
    switch (code) {
    case PCRE2_ERROR_JIT_STACKLIMIT:
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_NOMEMORY:
        throw SearchFailure("The phrase is too complex to search this file (the pattern's "
                            "matcher ran out of room)");
    default:
        throw SearchFailure("The phrase could not be searched in this file: " + ErrorMessage(code));
    }
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

// Compiles the pattern; on failure the library's message and the character it stopped at.
Code Compile(const std::string& pattern, uint32_t options, std::string& error)
{
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
        pattern.size(), options, &code, &offset, nullptr);
    if (!compiled) {
        // The offset counts bytes; the message counts characters.
        const std::string_view before = std::string_view(pattern).substr(0, offset);
        const size_t characters = static_cast<size_t>(std::count_if(before.begin(), before.end(),
            [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        error = ErrorMessage(code) + " at character " + std::to_string(characters);
    }
    return Code(compiled);
}

// Whether the pattern means on ASCII text without the library's Unicode rules what it means with
// them. Not so for the POSIX classes of one case: without them caseless matching widens
// [:upper:] and [:lower:] to every letter, with them they are \p{Lu} and \p{Ll}, which it does
// not widen. (Read on the text alone: where the name stands in a literal, the fast code is
// only left unused.)
bool AsciiMeansTheSame(std::string_view pattern)
{
    return pattern.find("upper:]") == std::string_view::npos
        && pattern.find("lower:]") == std::string_view::npos;
}

// Whether every byte is ASCII, eight at a time.
bool IsAscii(std::string_view text)
{
    uint64_t high = 0;
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        high |= word;
    }
    for (; at < text.size(); ++at)
        high |= static_cast<unsigned char>(text[at]);
    return (high & 0x8080808080808080ULL) == 0;
}

// The user's pattern (a phrase quoted), and the one searched for (with the whole-word guards).
std::string UsersPattern(const SearchSpec& spec)
{
    return spec.regex ? spec.phrase : Quoted(spec.phrase);
}

std::string SearchedPattern(const SearchSpec& spec)
{
    const std::string pattern = UsersPattern(spec);
    if (!spec.wholeWord)
        return pattern;
    return std::string("(?<!") + kWordCharacter + ")(?:" + pattern + ")(?!" + kWordCharacter + ")";
}

} // namespace

struct PatternMatcher::Compiled {
    Code code;
    uint32_t lookBehind = 0; // characters a match may look at before its start
    uint32_t groups = 0;
    // What every match holds, for a pattern whose matches stay within a line: only the lines
    // that hold it are searched.
    std::optional<ByteSearch> literal;
    // The same pattern for a line of ASCII text, where its Unicode meaning and its ASCII one
    // agree (\w, \b, case): searched a good deal faster. Only for a pattern of ASCII.
    Code ascii;
    bool jitted = false; // compiled to machine code for complete matches (the ASCII code always)
};

namespace {

// Whether a line end, as the library sees one, is always the byte \n (so "." never matches it).
bool LineEndIsNewline()
{
    uint32_t newline = 0;
    pcre2_config(PCRE2_CONFIG_NEWLINE, &newline);
    return newline == PCRE2_NEWLINE_LF || newline == PCRE2_NEWLINE_ANY
        || newline == PCRE2_NEWLINE_ANYCRLF;
}

} // namespace

struct PatternMatcher::MatchState {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    ~MatchState()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
    }
};

std::string PatternMatcher::CompileProblem(const SearchSpec& spec, bool& matchesEmpty)
{
    matchesEmpty = false;
    std::string error;
    // The user's own pattern first, so a position names a character of what was typed.
    const Code own = Compile(UsersPattern(spec), CompileOptions(spec), error);
    if (!own)
        return error;
    uint32_t shortest = 0;
    pcre2_pattern_info(own.get(), PCRE2_INFO_MINLENGTH, &shortest);
    matchesEmpty = shortest == 0;
    return {};
}

std::string PatternMatcher::MissingGroup(const SearchSpec& spec)
{
    std::string error;
    const Code code = Compile(SearchedPattern(spec), CompileOptions(spec), error);
    if (!code)
        return {};
    uint32_t groups = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
    const Replacement replacement(spec.replacement, true, false, [&](std::string_view name) {
        return pcre2_substring_number_from_name(
            code.get(), reinterpret_cast<PCRE2_SPTR>(std::string(name).c_str()));
    });
    return replacement.MissingGroup(groups);
}

PatternMatcher::PatternMatcher(const SearchSpec& spec)
    : compiled_([&spec] {
        auto compiled = std::make_shared<Compiled>();
        std::string error;
        compiled->code = Compile(SearchedPattern(spec), CompileOptions(spec), error);
        if (!compiled->code)
            throw std::invalid_argument("The phrase is not a valid regular expression: " + error);
        const bool jitted
            = pcre2_jit_compile(compiled->code.get(), PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD)
            == 0;
        pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_MAXLOOKBEHIND, &compiled->lookBehind);
        pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_CAPTURECOUNT, &compiled->groups);
        static const bool lineEndIsNewline = LineEndIsNewline();
        if (lineEndIsNewline)
            if (const auto literal = LineBoundLiteral(UsersPattern(spec), !spec.matchCase))
                compiled->literal.emplace(*literal, !spec.matchCase);
        const std::string searched = SearchedPattern(spec);
        if (compiled->literal && IsAscii(searched) && AsciiMeansTheSame(searched)) {
            compiled->ascii = Compile(searched, spec.matchCase ? 0 : PCRE2_CASELESS, error);
            if (compiled->ascii
                && pcre2_jit_compile(compiled->ascii.get(), PCRE2_JIT_COMPLETE) != 0)
                compiled->ascii.reset();
        }
        compiled->jitted = jitted; // the ASCII code is kept only when it is
        return compiled;
    }())
    , state_(std::make_unique<MatchState>())
    , overlapping_(!spec.regex)
    , replacement_(spec.replacement, spec.regex, spec.preserveCase && !spec.matchCase,
          [this](std::string_view name) {
              return pcre2_substring_number_from_name(
                  compiled_->code.get(), reinterpret_cast<PCRE2_SPTR>(std::string(name).c_str()));
          })
{
    state_->data = pcre2_match_data_create_from_pattern(compiled_->code.get(), nullptr);
    state_->context = pcre2_match_context_create(nullptr);
    state_->stack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
    if (!state_->data || !state_->context || !state_->stack)
        throw std::bad_alloc();
    pcre2_jit_stack_assign(state_->context, nullptr, state_->stack);
}

PatternMatcher::~PatternMatcher() = default;

namespace {

enum class Found { Match, None, More };

// The start of the unit after the one at `at`.
size_t NextUnit(std::string_view text, size_t at)
{
    size_t next = at + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80
        && next - at < 4)
        ++next;
    return next;
}

// Where the lines of a window that does not end the text end: after its last line end (0 when
// it has none).
size_t LinesEnd(std::string_view text)
{
    const void* last = ::memrchr(text.data(), '\n', text.size());
    return last ? static_cast<size_t>(static_cast<const char*>(last) - text.data()) + 1 : 0;
}

// The start of the line that holds `at`.
size_t LineStart(std::string_view text, size_t at)
{
    const void* before = ::memrchr(text.data(), '\n', at);
    return before ? static_cast<size_t>(static_cast<const char*>(before) - text.data()) + 1 : 0;
}

// The end of the line that holds `at` (its line end included), within `lines`.
size_t LineEnd(std::string_view lines, size_t at)
{
    const void* end = std::memchr(lines.data() + at, '\n', lines.size() - at);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - lines.data()) + 1
               : lines.size();
}

} // namespace

template<class OnMatch>
size_t PatternMatcher::Search(std::string_view pending, bool final, Resume& resume, OnMatch onMatch)
{
    const std::string_view text
        = final ? pending : pending.substr(0, WholeUnitsLength(pending, false));
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    size_t* groups = pcre2_get_ovector_pointer(state_->data);
    const uint32_t pairs = pcre2_get_ovector_count(state_->data);
    // Finds the next match at or after `from`; a match that may go on past the window gives
    // More with its start.
    const auto next = [&](size_t from, uint32_t partial, size_t& start) {
        while (true) {
            const int rc = pcre2_match(compiled_->code.get(), subject, text.size(), from, partial,
                state_->data, state_->context);
            if (rc == PCRE2_ERROR_NOMATCH)
                return Found::None;
            if (rc == PCRE2_ERROR_PARTIAL) {
                start = groups[0];
                return Found::More;
            }
            if (rc < 0)
                MatchFailed(rc);
            start = groups[0];
            if (groups[1] > groups[0])
                return Found::Match;
            // An empty match (a pattern's \K can make one): nothing to take; on with the next.
            if (groups[0] >= text.size())
                return Found::None;
            from = NextUnit(text, groups[0]);
        }
    };
    // With a literal every match holds, only the lines that hold it are searched, each on its
    // own (a match never reaches past a line), up to the last line end of a window that does
    // not end the text: what follows it is searched as a whole, since a match there may go on
    // in the next window.
    const ByteSearch* literal = compiled_->literal ? &*compiled_->literal : nullptr;
    const size_t lined = !literal ? 0 : final ? text.size() : LinesEnd(text);
    const std::string_view lines = text.substr(0, lined);
    const auto nextOnLines = [&](size_t& from, size_t& start) {
        while (from < lined) {
            const size_t hit = literal->Find(lines, from);
            if (hit == std::string_view::npos)
                break;
            const size_t lineStart = LineStart(text, hit);
            const size_t lineEnd = LineEnd(lines, hit);
            const pcre2_code* code
                = compiled_->ascii && IsAscii(text.substr(lineStart, lineEnd - lineStart))
                ? compiled_->ascii.get()
                : compiled_->code.get();
            const size_t at = std::max(from, lineStart);
            const int rc = compiled_->jitted
                ? pcre2_jit_match(code, subject, lineEnd, at, 0, state_->data, state_->context)
                : pcre2_match(code, subject, lineEnd, at, 0, state_->data, state_->context);
            if (rc == PCRE2_ERROR_NOMATCH) {
                from = lineEnd;
                continue;
            }
            if (rc < 0)
                MatchFailed(rc);
            start = groups[0];
            if (groups[1] > groups[0])
                return true;
            from = NextUnit(text, groups[0]); // an empty match: nothing to take
        }
        from = std::max(from, lined);
        return false;
    };
    size_t from = resume.from;
    size_t nextSearch = text.size(); // where the next window's search begins
    while (true) {
        size_t start = 0;
        Found found = from < lined && nextOnLines(from, start)
            ? Found::Match
            : next(from, final ? 0 : PCRE2_PARTIAL_HARD, start);
        if (found == Found::More && text.size() - start >= kLongestMatch) {
            // Longer than any match that is looked for: what ends in this window is taken, and
            // the starts that could only end beyond it are given up.
            const size_t given = start;
            found = next(start, 0, start);
            if (found == Found::None) {
                from = std::max(NextUnit(text, given),
                    UnitStartAtOrBefore(text, text.size() - kLongestMatch + 1));
                continue;
            }
        }
        if (found == Found::None)
            break;
        if (found == Found::More) {
            nextSearch = start;
            break;
        }
        from = onMatch(text, groups, pairs);
    }
    if (final)
        return pending.size();
    // The next window keeps what a look-behind or a word boundary may look at before its search.
    size_t keep = nextSearch;
    for (uint32_t i = 0; i < std::max(compiled_->lookBehind, 1u) && keep > 0; ++i)
        keep = UnitStartAtOrBefore(text, keep - 1);
    resume.from = nextSearch - keep;
    return keep;
}

size_t PatternMatcher::CountWindow(
    std::string_view pending, bool final, Resume& resume, int64_t& count)
{
    return Search(
        pending, final, resume, [&](std::string_view text, const size_t* groups, uint32_t) {
            ++count;
            return overlapping_ ? NextUnit(text, groups[0]) : groups[1];
        });
}

size_t PatternMatcher::ReplaceWindow(
    std::string_view pending, bool final, Resume& resume, ReplaceSink& sink, int64_t& replaced)
{
    size_t kept = resume.written; // the original bytes up to here are out
    const size_t keep = Search(
        pending, final, resume, [&](std::string_view text, const size_t* groups, uint32_t pairs) {
            const size_t start = groups[0];
            const size_t end = groups[1];
            if (start >= kept) {
                sink.Keep(text.substr(kept, start - kept));
                sink.Replace(
                    text.substr(start, end - start), replacement_.For(text, groups, pairs));
                kept = end;
                ++replaced;
            }
            return end;
        });
    if (final) {
        sink.Keep(pending.substr(kept));
        return pending.size();
    }
    if (kept < keep) {
        sink.Keep(pending.substr(kept, keep - kept));
        kept = keep;
    }
    resume.written = kept - keep;
    return keep;
}

} // namespace parvane
