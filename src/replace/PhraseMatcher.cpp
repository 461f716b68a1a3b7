#include "replace/PhraseMatcher.h"

#include "common/TextCase.h"

#include <algorithm>

namespace parvane {

namespace {

constexpr size_t kNone = std::string_view::npos;

} // namespace

// What a window is searched in: the original bytes (exactly, or with ASCII letters folded while
// comparing) or the lowered copy.
struct PhraseMatcher::View {
    std::string_view searched;
    bool foldAscii = false; // compare ASCII letters of `searched` without case
    bool lowered = false; // `searched` is folded_'s copy: offsets map back through it
    bool searchable = true; // false: the phrase cannot occur (a non-ASCII phrase, ASCII text)
    bool units = true; // a window may only be cut between units
    size_t whole = 0; // the original bytes `searched` stands for
};

PhraseMatcher::PhraseMatcher(std::string_view phrase, bool matchCase, Replacement replacement)
    : replacement_(std::move(replacement))
    , needle_(matchCase ? std::string(phrase) : ToLowerUtf8(phrase))
    , matchCase_(matchCase)
    , needleAscii_(!HasNonAscii(needle_))
    , needleHasK_(needle_.find('k') != std::string::npos)
    , foldedSearch_(needle_, true)
    , exactSearch_(needle_, false)
{ }

PhraseMatcher::View PhraseMatcher::Look(std::string_view pending, bool final)
{
    View view;
    if (matchCase_) {
        view.searched = pending;
        view.units = false;
        view.whole = pending.size();
    } else if (needleAscii_ && !(needleHasK_ && HasCharacterLoweredToAscii(pending))) {
        // Every character beyond ASCII lowers to bytes beyond ASCII, which an ASCII phrase
        // never matches, but the Kelvin sign, which lowers to "k": the ASCII letters decide,
        // in place.
        view.whole = WholeUnitsLength(pending, final);
        view.searched = pending.substr(0, view.whole);
        view.foldAscii = true;
    } else if (!needleAscii_ && !HasNonAscii(pending)) {
        // Lowered ASCII text is ASCII: a phrase with other characters cannot occur in it.
        view.searched = pending;
        view.searchable = false;
        view.whole = pending.size();
    } else {
        view.whole = folded_.Assign(pending, final);
        view.searched = folded_.Lowered();
        view.lowered = true;
    }
    return view;
}

size_t PhraseMatcher::Find(const View& view, size_t from) const
{
    if (!view.searchable || from > view.searched.size())
        return kNone;
    return view.foldAscii ? foldedSearch_.Find(view.searched, from)
                          : exactSearch_.Find(view.searched, from);
}

std::pair<size_t, size_t> PhraseMatcher::UnitStart(
    const View& view, std::string_view pending, size_t at) const
{
    if (!view.units)
        return {at, at};
    const std::string_view whole = pending.substr(0, view.whole);
    if (!view.lowered) {
        const size_t start = UnitStartAtOrBefore(whole, at);
        return {start, start};
    }
    const size_t start = UnitStartAtOrBefore(whole, folded_.OriginalStart(at));
    return {start, folded_.LoweredOffset(start)};
}

// The first position of the searched form where a match may begin that this window cannot
// hold whole: the phrase's length less one from the end, or where the search stands.
size_t PhraseMatcher::NextWindowAt(const View& view, size_t searchedFrom) const
{
    const size_t size = view.searched.size();
    const size_t tail = size >= needle_.size() ? size - needle_.size() + 1 : 0;
    return std::max(std::min(searchedFrom, size), tail);
}

size_t PhraseMatcher::CountWindow(
    std::string_view pending, bool final, Resume& resume, int64_t& count)
{
    if (needle_.empty())
        return pending.size();
    const View view = Look(pending, final);
    size_t from = resume.from;
    for (size_t at = Find(view, from); at != kNone; at = Find(view, from)) {
        ++count;
        from = at + 1;
    }
    if (final)
        return pending.size();
    const size_t next = NextWindowAt(view, from);
    const auto [original, searched] = UnitStart(view, pending, next);
    resume = Resume {next - searched, 0};
    return original;
}

size_t PhraseMatcher::ReplaceWindow(
    std::string_view pending, bool final, Resume& resume, ReplaceSink& sink, int64_t& replaced)
{
    if (needle_.empty()) {
        sink.Keep(pending.substr(resume.written));
        return pending.size();
    }
    const View view = Look(pending, final);
    const auto originalOf = [&](size_t at, bool end) {
        return !view.lowered ? at : end ? folded_.OriginalEnd(at) : folded_.OriginalStart(at);
    };
    size_t kept = resume.written; // the original bytes up to here are out
    size_t from = resume.from;
    for (size_t at = Find(view, from); at != kNone; at = Find(view, from)) {
        from = at + needle_.size();
        const size_t start = originalOf(at, false);
        // Only a phrase that is not valid UTF-8 can end and begin inside the same character;
        // that character then stays with the first occurrence.
        if (start < kept)
            continue;
        const size_t end = originalOf(from, true);
        sink.Keep(pending.substr(kept, start - kept));
        if (replacement_.Fixed()) {
            sink.Replace(pending.substr(start, end - start), replacement_.Text());
        } else {
            const size_t groups[2] = {start, end};
            sink.Replace(pending.substr(start, end - start), replacement_.For(pending, groups, 1));
        }
        kept = end;
        ++replaced;
    }
    if (final) {
        sink.Keep(pending.substr(kept));
        return pending.size();
    }
    const size_t next = NextWindowAt(view, from);
    const auto [original, searched] = UnitStart(view, pending, next);
    if (kept < original) {
        sink.Keep(pending.substr(kept, original - kept));
        kept = original;
    }
    resume = Resume {next - searched, kept - original};
    return original;
}

// ---- windows of a file ---------------------------------------------------------------------

WindowedSearch::WindowedSearch(size_t window)
    : window_(std::max<size_t>(window, 1))
{ }

bool WindowedSearch::Fill(const Read& read)
{
    const size_t start = pending_.size();
    pending_.Reserve(start + window_);
    size_t filled = start;
    while (filled < start + window_) {
        const size_t n = read(pending_.data() + filled, start + window_ - filled);
        if (n == 0) {
            pending_.SetSize(filled);
            return false;
        }
        filled += n;
    }
    pending_.SetSize(filled);
    return true;
}

int64_t WindowedSearch::Count(TextMatcher& matcher, const Read& read)
{
    pending_.Clear();
    held_ = false;
    TextMatcher::Resume resume;
    int64_t count = 0;
    for (bool first = true;; first = false) {
        const bool more = Fill(read);
        const size_t done = matcher.CountWindow(pending_.View(), !more, resume, count);
        if (!more) {
            held_ = first;
            return count;
        }
        pending_.DropFront(done);
    }
}

int64_t WindowedSearch::ReplaceHeld(TextMatcher& matcher, ReplaceSink& sink)
{
    return ReplaceFrom(matcher, nullptr, sink);
}

int64_t WindowedSearch::Replace(TextMatcher& matcher, const Read& read, ReplaceSink& sink)
{
    pending_.Clear();
    return ReplaceFrom(matcher, &read, sink);
}

int64_t WindowedSearch::ReplaceFrom(TextMatcher& matcher, const Read* read, ReplaceSink& sink)
{
    held_ = false;
    TextMatcher::Resume resume;
    int64_t replaced = 0;
    for (;;) {
        const bool more = read && Fill(*read);
        const size_t done = matcher.ReplaceWindow(pending_.View(), !more, resume, sink, replaced);
        if (!more)
            return replaced;
        pending_.DropFront(done);
    }
}

BlockWriter::BlockWriter(const Write& write, size_t limit)
    : write_(write)
    , limit_(limit)
{ }

void BlockWriter::Add(std::string_view bytes)
{
    out_.append(bytes);
    // Out in pieces of about the limit, so a long replacement cannot pile up.
    if (out_.size() < limit_)
        return;
    const size_t piece = (written_ + out_.size()) / kBlock * kBlock - written_;
    write_(std::string_view(out_).substr(0, piece));
    out_.erase(0, piece);
    written_ += piece;
}

void BlockWriter::Finish()
{
    if (!out_.empty())
        write_(out_);
    written_ += out_.size();
    out_.clear();
}

} // namespace parvane
