/*
 * Keeps a per-thread journal pointer that scopes set and put back, so each must end on its own
 * thread.
 */
#include "common/WriteJournal.h"

namespace parvane {

namespace {
thread_local WriteJournal* tJournal = nullptr;
}

WriteJournal* CurrentJournal()
{
    return tJournal;
}

JournalScope::JournalScope(WriteJournal* journal)
    : previous_(tJournal)
{
    tJournal = journal;
}

JournalScope::~JournalScope()
{
    tJournal = previous_;
}

} // namespace parvane
