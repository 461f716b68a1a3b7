#include "replace/ReplaceTools.h"

namespace parvane {

void RegisterReplaceTools() {}

} // namespace parvane
