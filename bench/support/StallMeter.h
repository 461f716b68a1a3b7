#pragma once
// How long a window's event loop went without turning: a timer of this thread that notes the
// longest gap between its ticks while the meter runs. A gap is time in which the window could
// not repaint or take a key.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace parvane::bench {

class StallMeter : public QObject {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }
    void Start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // The longest gap in milliseconds since Start.
    double Stop()
    {
        Tick();
        timer_.stop();
        return static_cast<double>(longest_) / 1e6;
    }

private:
    void Tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace parvane::bench
