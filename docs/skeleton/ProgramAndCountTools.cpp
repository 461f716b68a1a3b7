// The frame's and the tool windows' tests again, with the skeleton tool registered beside the
// program's: the proof that a new tool is tried by them as it stands.

#include "ToolsUnderTest.h"

#include "count/CountTools.h"
#include "toolset/ToolSet.h"

namespace parvane {

void RegisterToolsUnderTest()
{
    RegisterAllTools();
    RegisterCountTools();
}

} // namespace parvane
