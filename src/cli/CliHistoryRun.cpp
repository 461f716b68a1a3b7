/*
 * Ties a HistoryRun to one command and prints what it has to tell on err. The constructor builds
 * the run, Room and Begin pass through to it, and End prints its notices. The destructor calls End
 * as well, so a command that returns early still ends its run.
 */
#include "cli/CliHistoryRun.h"

#include "cli/CliFields.h"
#include "history/HistoryRecovery.h"

namespace parvane::cli {

CliHistoryRun::CliHistoryRun(bool noHistory, std::ostream& err)
    : err_(err)
{
    History& history = History::Mine();
    if (!history.Available()) {
        if (history.FirstToTell())
            err_ << history.UnavailableText() << "\n";
    } else {
        for (const std::string& told : RecoverInterrupted(history))
            err_ << CliField(told) << "\n";
    }
    // Built after the recovery above, so interrupted runs are dealt with before a new one exists.
    // The other methods use run_ without a check and rely on it being set here.
    run_.emplace(history, noHistory);
}

CliHistoryRun::~CliHistoryRun()
{
    End();
}

bool CliHistoryRun::Room(
    const std::vector<std::string>& paths, unsigned threads, const HistoryRun::NeededFiles& needed)
{
    const RoomShortfall shortfall = run_->Room(paths, threads, needed);
    if (!shortfall.Any())
        return true;
    err_ << ShortfallQuestion(shortfall) << "\n"
         << "Give " << kNoHistoryOption << " to run it without a history.\n";
    return false;
}

void CliHistoryRun::Begin(const RunStart& start)
{
    run_->Begin(start);
}

void CliHistoryRun::End(bool stopped)
{
    for (const std::string& notice : run_->End(stopped))
        err_ << CliField(notice) << "\n";
}

} // namespace parvane::cli
