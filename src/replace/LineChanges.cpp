#include "replace/LineChanges.h"

#include "replace/PhraseMatcher.h"
#include "replace/ReplaceFileStep.h"

#include <algorithm>
#include <deque>

namespace parvane {

LineChanges::LineChanges(LineConsumer& consumer, bool shownOnly)
    : consumer_(consumer)
    , shownOnly_(shownOnly)
{ }

void LineChanges::Append(std::string_view old, std::string_view now, bool marked)
{
    const auto add = [this, marked](std::string& text, std::string_view piece,
                         std::vector<std::pair<size_t, size_t>>& marks) {
        if (shownOnly_ && text.size() + piece.size() > kLongestShown) {
            line_.cut = true;
            piece = piece.substr(0, kLongestShown - std::min(kLongestShown, text.size()));
        }
        if (marked) // an empty replacement too: where the match was taken out
            marks.emplace_back(text.size(), text.size() + piece.size());
        text.append(piece);
    };
    add(line_.oldText, old, line_.oldMarks);
    add(line_.newText, now, line_.newMarks);
}

void LineChanges::Keep(std::string_view original)
{
    while (!original.empty()) {
        const size_t end = original.find('\n');
        const std::string_view piece
            = original.substr(0, end == std::string_view::npos ? original.size() : end + 1);
        Append(piece, piece, false);
        original.remove_prefix(piece.size());
        if (end != std::string_view::npos)
            EndLine();
    }
}

void LineChanges::Replace(std::string_view original, std::string_view replacement)
{
    Append(original, replacement, true);
    changed_ = true;
}

void LineChanges::EndLine()
{
    const auto lines = [](std::string_view text) {
        return static_cast<int64_t>(std::count(text.begin(), text.end(), '\n'));
    };
    // Counted before a cut could drop line ends.
    const int64_t oldLines = lines(line_.oldText);
    const int64_t newLines = lines(line_.newText);
    const int64_t oldNext = line_.oldFirst + oldLines;
    const int64_t newNext = line_.newFirst + newLines;
    if (changed_)
        consumer_.Changed(std::move(line_));
    else
        consumer_.Unchanged(line_.oldFirst, line_.newFirst, line_.oldText);
    line_ = ChangedLines {};
    line_.oldFirst = oldNext;
    line_.newFirst = newNext;
    changed_ = false;
}

void LineChanges::Finish()
{
    if (!line_.oldText.empty() || !line_.newText.empty() || changed_)
        EndLine();
}

namespace {

// Reads the listed file as a replace would (a link inside the folder through to its file) and
// hands the lines of its new content to the consumer. False when it would not be rewritten (a
// link out of the folder).
bool ReadChanges(const clsFile& file, const SearchSpec& query, LineConsumer& consumer,
    bool shownOnly, const RunHooks& hooks, std::optional<TreePath>& target)
{
    const std::unique_ptr<ReadHandle> read = OpenListedFile(file, true, target);
    if (!target)
        return false;
    const std::unique_ptr<TextMatcher> matcher = MakeTextMatcher(query);
    WindowedSearch search;
    int64_t left = 0;
    const WindowedSearch::Read whole = ReaderOf(*read, left);
    const WindowedSearch::Read read_ = [&](char* data, size_t size) -> size_t {
        return hooks.StopRequested() ? 0 : whole(data, size);
    };
    LineChanges lines(consumer, shownOnly);
    search.Replace(*matcher, read_, lines);
    lines.Finish();
    return true;
}

} // namespace

FileChanges PreviewChanges(
    const clsFile& file, const SearchSpec& query, size_t most, const RunHooks& hooks)
{
    struct Kept final : LineConsumer {
        FileChanges& out;
        size_t most;
        Kept(FileChanges& o, size_t m)
            : out(o)
            , most(m)
        { }
        void Unchanged(int64_t, int64_t, std::string_view) override { }
        void Changed(ChangedLines&& change) override
        {
            if (out.changes.size() < most)
                out.changes.push_back(std::move(change));
            else
                out.more = true;
        }
    };
    FileChanges out;
    Kept kept(out, most);
    try {
        std::optional<TreePath> target;
        ReadChanges(file, query, kept, true, hooks, target);
    } catch (const FsError& error) {
        out.error = error.description();
    }
    return out;
}

namespace {

// The hunks of a unified diff, made as the lines come: each change with up to `context`
// unchanged lines before and after it, changes closer than twice that in one hunk.
class UnifiedHunks final : public LineConsumer {
public:
    explicit UnifiedHunks(size_t context)
        : context_(context)
    { }

    void Unchanged(int64_t oldNumber, int64_t newNumber, std::string_view line) override
    {
        if (!open_) {
            before_.push_back({oldNumber, newNumber, std::string(line)});
            if (before_.size() > context_)
                before_.pop_front();
            return;
        }
        gap_.push_back({oldNumber, newNumber, std::string(line)});
        if (gap_.size() > 2 * context_) {
            // Too far from the next change: the hunk ends after its context, and the lines
            // last seen may begin the next one.
            for (size_t i = 0; i < context_; ++i)
                Context(gap_[i].text);
            Close();
            while (gap_.size() > context_)
                gap_.pop_front();
            before_ = std::move(gap_);
            gap_.clear();
        }
    }

    void Changed(ChangedLines&& change) override
    {
        if (!open_) {
            open_ = true;
            oldStart_ = before_.empty() ? change.oldFirst : before_.front().oldNumber;
            newStart_ = before_.empty() ? change.newFirst : before_.front().newNumber;
            oldCount_ = newCount_ = 0;
            body_.clear();
            for (const Line& line : before_)
                Context(line.text);
            before_.clear();
        } else {
            for (const Line& line : gap_)
                Context(line.text);
            gap_.clear();
        }
        oldCount_ += Lines('-', change.oldText);
        newCount_ += Lines('+', change.newText);
    }

    std::string Finish()
    {
        if (open_) {
            for (size_t i = 0; i < std::min(context_, gap_.size()); ++i)
                Context(gap_[i].text);
            Close();
        }
        return std::move(out_);
    }

private:
    struct Line {
        int64_t oldNumber;
        int64_t newNumber;
        std::string text;
    };

    void Context(const std::string& text) { Lines(' ', text); }

    // Writes the text's lines with the mark in front; the number of lines.
    int64_t Lines(char mark, std::string_view text)
    {
        int64_t count = 0;
        while (!text.empty()) {
            const size_t end = text.find('\n');
            body_ += mark;
            if (end == std::string_view::npos) {
                body_.append(text);
                body_ += "\n\\ No newline at end of file\n";
                text = {};
            } else {
                body_.append(text.substr(0, end + 1));
                text.remove_prefix(end + 1);
            }
            ++count;
        }
        if (mark == ' ') {
            oldCount_ += count;
            newCount_ += count;
        }
        return count;
    }

    void Close()
    {
        // An empty side starts at the line before it, as diff writes it.
        const int64_t oldStart = oldCount_ == 0 ? oldStart_ - 1 : oldStart_;
        const int64_t newStart = newCount_ == 0 ? newStart_ - 1 : newStart_;
        out_ += "@@ -" + std::to_string(oldStart) + "," + std::to_string(oldCount_) + " +"
            + std::to_string(newStart) + "," + std::to_string(newCount_) + " @@\n";
        out_ += body_;
        body_.clear();
        open_ = false;
    }

    size_t context_;
    std::deque<Line> before_; // unchanged lines before the next change
    std::deque<Line> gap_; // unchanged lines after the open hunk's last change
    bool open_ = false;
    int64_t oldStart_ = 0;
    int64_t newStart_ = 0;
    int64_t oldCount_ = 0;
    int64_t newCount_ = 0;
    std::string body_;
    std::string out_;
};

// A path in a diff's header: as it is, or quoted with C escapes when it holds what would end
// or garble the header (the form patch reads back).
std::string HeaderPath(const std::string& path)
{
    const bool plain = std::none_of(path.begin(), path.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == '"' || c == '\\';
    });
    // A tab ends a name that holds a blank, as after diff's own names.
    if (plain)
        return path.find(' ') == std::string::npos ? path : path + "\t";
    std::string quoted = "\"";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
            quoted.append(digits, 4);
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

} // namespace

std::string UnifiedDiff(const clsFile& file, const SearchSpec& query, size_t context)
{
    UnifiedHunks hunks(context);
    std::optional<TreePath> target;
    if (!ReadChanges(file, query, hunks, false, {}, target))
        return {};
    const std::string body = hunks.Finish();
    if (body.empty())
        return {};
    const std::string& path = target->relative;
    return "--- " + HeaderPath("a/" + path) + "\n+++ " + HeaderPath("b/" + path) + "\n" + body;
}

} // namespace parvane
