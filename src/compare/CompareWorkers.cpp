#include "compare/CompareWorkers.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace parvane {

QThreadPool& CompareWorkers()
{
    static QThreadPool pool;
    static const bool sized = [] {
        // Several windows may walk at once; none should wait for another's thread.
        pool.setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        return true;
    }();
    (void)sized;
    return pool;
}

} // namespace parvane
