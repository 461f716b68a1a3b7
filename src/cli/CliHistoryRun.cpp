#include "cli/CliHistoryRun.h"

#include "cli/CliFields.h"
#include "history/HistoryRecovery.h"

namespace parvane::cli {

CliHistoryRun::CliHistoryRun(bool noHistory, std::ostream& err)
    : noHistory_(noHistory)
    , err_(err)
{
    History& history = History::Mine();
    if (!history.Available()) {
        if (history.FirstToTell())
            err_ << history.UnavailableText() << "\n";
        return;
    }
    history_ = &history;
    for (const std::string& told : RecoverInterrupted(history))
        err_ << CliField(told) << "\n";
}

CliHistoryRun::~CliHistoryRun()
{
    if (journal_)
        End();
}

bool CliHistoryRun::Room(const std::vector<std::string>& paths, unsigned threads)
{
    if (noHistory_ || !history_)
        return true;
    const RoomShortfall shortfall = history_->CheckRoom(paths, threads);
    if (!shortfall.Any())
        return true;
    err_ << ShortfallQuestion(shortfall) << "\n"
         << "Give " << kNoHistoryOption << " to run it without a history.\n";
    return false;
}

void CliHistoryRun::Begin(const RunStart& start)
{
    if (noHistory_ || !history_)
        return;
    journal_ = history_->BeginRun(start);
    scope_ = std::make_unique<JournalScope>(journal_.get());
}

void CliHistoryRun::End(bool stopped)
{
    scope_.reset();
    if (journal_) {
        journal_->Finish(stopped);
        for (const std::string& notice : journal_->Notices())
            err_ << CliField(notice) << "\n";
        journal_.reset();
    } else if (!noHistory_) {
        err_ << History::kNoHistoryNote << "\n";
    }
}

} // namespace parvane::cli
