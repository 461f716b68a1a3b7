#pragma once

namespace parvane {

// The cores this process may run on (its affinity mask): a run pinned to one core gets one.
unsigned UsableCores();

} // namespace parvane
