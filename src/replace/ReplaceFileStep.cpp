#include "replace/ReplaceFileStep.h"

#include "common/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <system_error>

namespace parvane {

namespace {

// The reason given for a failure that is not the file system's (nor a lack of memory).
constexpr const char* kUnexpectedFailure = "An unexpected failure stopped the work on this file.";

std::string CountText(int64_t count)
{
    return std::to_string(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

FileStepOutcome Outcome(FileOutcome outcome, int64_t matches, std::string text)
{
    FileStepOutcome step;
    step.result = {outcome, matches, std::move(text)};
    return step;
}

FileStepOutcome Unreadable(const std::string& reason)
{
    return Outcome(FileOutcome::Unreadable, 0, kUnreadableText + reason);
}

FileStepOutcome CannotRead(const FsError& error)
{
    switch (error.fault()) {
    case FsFault::NotRegular:
        return Outcome(FileOutcome::NotRegular, 0, kNotRegularText);
    case FsFault::LinkRefused:
        return Unreadable("a symbolic link stands in its way");
    case FsFault::System:
        // Opened without waiting while another program writes it under a lease.
        if (error.number() == EAGAIN)
            return Unreadable("Another program has it open for writing");
        [[fallthrough]];
    default:
        return Unreadable(error.number() != 0 ? ErrorText(error.number()) : error.description());
    }
}

} // namespace

WindowedSearch::Read ReaderOf(ReadHandle& handle, int64_t& left)
{
    left = handle.Info().size;
    return [&handle, &left](char* data, size_t size) -> size_t {
        if (left <= 0)
            return 0;
        const size_t n = handle.Read(data, std::min<size_t>(size, static_cast<size_t>(left)));
        left = n == 0 ? 0 : left - static_cast<int64_t>(n);
        return n;
    };
}

std::unique_ptr<ReadHandle> OpenListedFile(
    const clsFile& file, bool replacing, std::optional<TreePath>& target)
{
    const TreePath place = file.Place();
    target = place;
    FileSystem& fs = gFSO();
    if (!file.IsLink()) {
        try {
            return fs.OpenReadAt(place, FinalLink::Refuse);
        } catch (const FsError& error) {
            if (error.fault() != FsFault::LinkRefused)
                throw;
            // A link took the file's place since the scan.
        }
    }
    // Counting may go through a link wherever it leads; rewriting only inside the tree.
    if (replacing)
        target = fs.LinkTargetInside(place);
    return target && replacing ? fs.OpenReadAt(*target, FinalLink::Refuse)
                               : fs.OpenReadAt(place, FinalLink::Follow);
}

namespace { } // namespace

FileStep::FileStep(const SearchSpec& spec, ReplaceMode mode, bool dryRun)
    : matcher_(MakeTextMatcher(spec))
    , mode_(mode)
    , dryRun_(dryRun && mode == ReplaceMode::FindAndReplace)
{ }

FileStepOutcome FileStep::Run(const clsFile& file, const std::string* sameAs)
{
    try {
        if (sameAs) // rewritten, or refused, under its first name
            return Outcome(FileOutcome::SameFile, 0, kSameFileText + *sameAs + kSameFileTail);
        if (file.IsNotRegular()) // opening a pipe or a device could hang or change it
            return Outcome(FileOutcome::NotRegular, 0, kNotSearchedText);
        FileStepOutcome outcome = Read(file);
        if (dryRun_)
            outcome.result.text = InTheConditional(std::move(outcome.result.text));
        return outcome;
    } catch (...) {
        return StepFailure(mode_, std::current_exception());
    }
}

std::string InTheConditional(std::string text)
{
    const auto swap = [&text](std::string_view was, std::string_view would) {
        if (text.ends_with(was))
            text.replace(text.size() - was.size(), was.size(), would);
    };
    swap(" matches replaced", " matches would be replaced");
    swap("nothing was replaced", "nothing would be replaced");
    return text;
}

FileStepOutcome FileStep::Read(const clsFile& file)
{
    std::optional<TreePath> target; // what a rewrite may change
    std::unique_ptr<ReadHandle> read;
    int64_t count = 0;
    try {
        read = OpenListedFile(file, mode_ == ReplaceMode::FindAndReplace, target);
        if (read->Info().size == 0)
            return Outcome(FileOutcome::Empty, 0, "File has 0 size");
        int64_t left = 0;
        count = search_.Count(*matcher_, ReaderOf(*read, left));
    } catch (const FsError& error) {
        return CannotRead(error);
    } catch (const SearchFailure& failure) { // read, but not searched through
        std::string text = failure.what();
        if (mode_ == ReplaceMode::FindAndReplace)
            text += "; nothing was replaced";
        return Outcome(FileOutcome::Unreadable, 0, std::move(text));
    } catch (const std::bad_alloc&) {
        return Unreadable("not enough memory to read it");
    } catch (const std::exception& error) {
        return Unreadable(error.what());
    }
    const std::string n = CountText(count);
    if (mode_ == ReplaceMode::FindOnly)
        return Outcome(FileOutcome::Counted, count, n + " matches found");
    if (count == 0)
        return Outcome(FileOutcome::Replaced, 0, "0 matches replaced");
    if (!target)
        return Outcome(FileOutcome::LinkOutside, 0, n + kLinkOutsideText);
    return Rewrite(*target, *read, count);
}

namespace {

FileStepOutcome Failed(int64_t count, const std::string& cause)
{
    FileStepOutcome outcome
        = Outcome(FileOutcome::RewriteFailed, 0, CountText(count) + kRewriteFailedText);
    outcome.rewriteFailure = cause;
    return outcome;
}

// What a failed rewrite comes to: a file changed meanwhile is left as it now is and says so;
// anything else is a refused rewrite, with its cause in the user's words.
FileStepOutcome RewriteRefused(int64_t count)
{
    try {
        throw;
    } catch (const FsError& error) {
        if (error.fault() == FsFault::Changed)
            return Outcome(FileOutcome::Changed, 0, CountText(count) + kChangedText);
        FileStepOutcome failed = Failed(count, FsCause(error));
        if ((error.number() == EBUSY || error.number() == EAGAIN) && error.step() == FsStep::File)
            failed.result.text = CountText(count) + kOpenElsewhereText;
        return failed;
    } catch (const std::bad_alloc&) {
        return Failed(count, "There is not enough memory.");
    } catch (const std::exception& error) {
        return Failed(count, error.what());
    } catch (...) {
        return Failed(count, kUnexpectedFailure);
    }
}

} // namespace

FileStepOutcome StepFailure(ReplaceMode mode, std::exception_ptr failure) noexcept
{
    FileStepOutcome outcome;
    try {
        std::string reason = kUnexpectedFailure;
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            reason = "There is not enough memory.";
        } catch (const std::exception& error) {
            reason = error.what();
        } catch (...) { }
        if (mode == ReplaceMode::FindOnly) {
            outcome.result = {FileOutcome::Unreadable, 0, kUnreadableText + reason};
        } else {
            outcome.result = {FileOutcome::RewriteFailed, 0, "Nothing was replaced: " + reason};
            outcome.rewriteFailure = std::move(reason);
        }
    } catch (...) {
        // Not even the text could be made: a short one that needs no memory of its own.
        outcome.result.outcome
            = mode == ReplaceMode::FindOnly ? FileOutcome::Unreadable : FileOutcome::RewriteFailed;
        outcome.result.matches = 0;
        outcome.result.text = "Not replaced";
    }
    return outcome;
}

FileStepOutcome FileStep::Rewrite(const TreePath& target, ReadHandle& read, int64_t count)
{
    try {
        FileSystem& fs = gFSO();
        if (dryRun_) {
            fs.CheckRewriteAt(target, &read);
            return Outcome(FileOutcome::Replaced, count, CountText(count) + " matches replaced");
        }
        const FileIdentity identity = read.Identity();
        std::unique_ptr<RewriteHandle> rewrite = fs.OpenRewriteAt(target, identity, &read);
        const BlockWriter::Write write
            = [&rewrite](std::string_view bytes) { rewrite->Write(bytes); };
        BlockWriter sink(write, search_.Window());
        if (search_.HoldsWholeText()) {
            search_.ReplaceHeld(*matcher_, sink);
        } else {
            // Read again from the start; the file must still be the one counted.
            const std::unique_ptr<ReadHandle> again = fs.OpenReadAt(target, FinalLink::Refuse);
            if (!(again->Identity() == identity))
                throw FsError(EAGAIN, "cannot rewrite file " + target.Full() + ": it was changed",
                    FsFault::Changed, FsStep::File);
            int64_t left = 0;
            search_.Replace(*matcher_, ReaderOf(*again, left), sink);
        }
        sink.Finish();
        FileStepOutcome outcome;
        outcome.pending = std::move(rewrite);
        outcome.count = count;
        return outcome;
    } catch (...) {
        return RewriteRefused(count);
    }
}

void Commit(FileStepOutcome& outcome) noexcept
{
    if (!outcome.pending)
        return;
    const int64_t count = outcome.count;
    try {
        try {
            outcome.pending->Commit();
            outcome = Outcome(FileOutcome::Replaced, count, CountText(count) + " matches replaced");
        } catch (...) {
            outcome = RewriteRefused(count);
        }
    } catch (...) {
        outcome = StepFailure(ReplaceMode::FindAndReplace, std::current_exception());
    }
    outcome.pending.reset(); // an unfinished rewrite leaves the file as it was
}

} // namespace parvane
