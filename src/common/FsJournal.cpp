#include "common/FsJournal.h"

#include <sys/stat.h>

namespace parvane::fs {

LeftBehind LeftBy(const struct stat& st, const ContentDigest& hash)
{
    LeftBehind left;
    left.hash = hash;
    EntryInfo info;
    FillFromStat(info, st);
    left.identity = IdentityOf(info);
    return left;
}

JournaledChange::~JournaledChange()
{
    Cancel();
}

void JournaledChange::Cancel() noexcept
{
    if (journal_ && step_ != WriteJournal::kNoStep && !finished_)
        journal_->NotDone(step_);
    finished_ = true;
}

void JournaledChange::BeforeRename(const Place& place, const struct stat* existing,
    const struct stat& made, const ContentDigest& hash)
{
    if (!journal_)
        return;
    step_ = journal_->BeforeReplace(
        {place.dir, place.name, place.shown}, existing, LeftBy(made, hash));
}

Fd JournaledChange::KeepCopyFor(const Place& place, const struct stat& existing)
{
    if (!journal_)
        return Fd();
    return Fd(journal_->KeepCopyFor({place.dir, place.name, place.shown}, existing, step_));
}

void JournaledChange::WritingInPlace(int64_t newSize, const ContentDigest& hash)
{
    if (journal_ && step_ != WriteJournal::kNoStep)
        journal_->WritingInPlace(step_, newSize, hash);
}

void JournaledChange::Done(int fd, const ContentDigest* hash)
{
    if (!journal_ || step_ == WriteJournal::kNoStep)
        return;
    finished_ = true;
    struct stat st;
    if (fd >= 0 && hash && ::fstat(fd, &st) == 0) {
        const LeftBehind left = LeftBy(st, *hash);
        journal_->Done(step_, &left);
    } else {
        journal_->Done(step_);
    }
}

void EnteringFolder(const Place& place)
{
    WriteJournal* journal = CurrentJournal();
    if (!journal)
        return;
    journal->EnteringFolder(place.dir, place.Folder());
}

} // namespace parvane::fs
