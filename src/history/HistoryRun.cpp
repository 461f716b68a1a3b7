/*
 * Ties one run to the history: Begin opens an entry and puts its journal on the thread, End takes
 * it off, finishes the entry and hands back the notices. With a null history_ Room reports no
 * shortfall and Begin opens no entry. A journal still open at destruction is finished as not
 * stopped.
 */
#include "history/HistoryRun.h"

#include "common/WriteJournal.h"
#include "history/RunJournal.h"

namespace parvane {

HistoryRun::HistoryRun(bool noHistory)
    : HistoryRun(History::Mine(), noHistory)
{ }

HistoryRun::HistoryRun(History& history, bool noHistory)
    : wanted_(!noHistory)
{
    if (!noHistory && history.Available())
        history_ = &history;
}

HistoryRun::~HistoryRun()
{
    if (journal_ && !ended_)
        End(false);
}

bool HistoryRun::Keeps() const
{
    return history_ != nullptr;
}

RoomShortfall HistoryRun::Room(
    const std::vector<std::string>& paths, unsigned threads, const NeededFiles& needed) const
{
    if (!history_)
        return {};
    const RoomShortfall shortfall = history_->CheckRoom(paths, threads);
    return shortfall.Any() && needed ? history_->CheckRoom(needed(), threads) : shortfall;
}

void HistoryRun::Begin(const RunStart& start)
{
    begun_ = true;
    if (!history_ || journal_)
        return;
    journal_ = history_->BeginRun(start);
    if (journal_)
        entryId_ = journal_->Id();
    scope_ = std::make_unique<JournalScope>(journal_.get());
}

std::vector<std::string> HistoryRun::End(bool stopped)
{
    std::vector<std::string> told;
    if (!begun_ || ended_)
        return told;
    ended_ = true;
    // The scope was made from the journal's raw pointer, so it goes before the journal is finished
    // and freed.
    scope_.reset();
    if (journal_) {
        journal_->Finish(stopped);
        told = journal_->Notices();
        journal_.reset();
    } else if (wanted_) {
        told.emplace_back(History::kNoHistoryNote);
    }
    return told;
}

} // namespace parvane
