#pragma once

namespace parvane {

// The History window, shared, under the key "History".
void RegisterHistoryTools();

} // namespace parvane
