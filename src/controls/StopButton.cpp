/*
 * Ties one button to a set of runs: Watch adds a run and enables the button, a click sends
 * RequestStop to those still alive, and Forget drops a run at its end or deletion, disabling the
 * button once none is left.
 */
#include "controls/StopButton.h"

#include "controls/BackgroundRun.h"

#include <QAbstractButton>
#include <algorithm>

namespace parvane {

StopButton::StopButton(QAbstractButton* button)
    : QObject(button)
    , button_(button)
{
    button_->setEnabled(false);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        for (const QPointer<BackgroundRun>& run : runs_)
            if (run)
                run->RequestStop();
    });
}

void StopButton::Watch(BackgroundRun* run)
{
    if (!run)
        return;
    runs_.emplace_back(run);
    // The end as onDone sees it, or the run deleted without one (its window closing, abandoned).
    connect(run, &BackgroundRun::Finished, this, [this, run] { Forget(run); });
    connect(run, &QObject::destroyed, this, [this](QObject* gone) { Forget(gone); });
    button_->setEnabled(true);
}

bool StopButton::Watching() const
{
    return std::any_of(runs_.begin(), runs_.end(), [](const auto& run) { return !run.isNull(); });
}

void StopButton::Forget(const QObject* run)
{
    // A deleted run's QPointer is already null when destroyed is emitted, so isNull finds it; the
    // address comparison serves Finished, when the run still exists.
    std::erase_if(runs_, [run](const QPointer<BackgroundRun>& watched) {
        return watched.isNull() || static_cast<const QObject*>(watched.data()) == run;
    });
    button_->setEnabled(!runs_.empty());
}

} // namespace parvane
