#pragma once

class QThreadPool;

namespace parvane {

// The threads of the comparison windows' long work (walks, repairs, folder sizes). They are not
// taken from Qt's global pool: Qt's own painting borrows threads from that pool and waits for
// them, so a walk or a repair waiting on the user there could stall the very window that has
// to answer it (on a one- or two-core machine the global pool has only that many threads).
QThreadPool& CompareWorkers();

} // namespace parvane
