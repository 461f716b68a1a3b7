#include "compare/CompareTools.h"

namespace parvane {

void RegisterCompareTools() {}

} // namespace parvane
