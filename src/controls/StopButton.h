#pragma once
// A window's Stop: the button is enabled while one of the runs it watches goes on, and pressing
// it asks each of them to stop after the item in hand (their onDone follows with `stopped`).
//
//     stop_ = new StopButton(ui.Make<QPushButton>("cmdStop"));
//     stop_->Watch(RunInBackground<Result>(this, rename_, RunCursor::Busy, work, onDone));
//
// Closing the window stops its runs without it (Unload: slot_.RequestStop()).

#include <QObject>
#include <QPointer>
#include <vector>

class QAbstractButton;

namespace parvane {

class BackgroundRun;

class StopButton : public QObject {
    Q_OBJECT
public:
    // Owned by the button; the button starts disabled.
    explicit StopButton(QAbstractButton* button);

    // The button stops this run too, until it has ended; nothing for a null run.
    void Watch(BackgroundRun* run);
    bool Watching() const;

private:
    void Forget(const QObject* run);

    QAbstractButton* button_;
    std::vector<QPointer<BackgroundRun>> runs_;
};

} // namespace parvane
