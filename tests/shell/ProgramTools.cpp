/*
 * Passes the tests' registration call straight on to the program's own RegisterAllTools.
 */
#include "ToolsUnderTest.h"

#include "toolset/ToolSet.h"

namespace parvane {

void RegisterToolsUnderTest()
{
    RegisterAllTools();
}

} // namespace parvane
