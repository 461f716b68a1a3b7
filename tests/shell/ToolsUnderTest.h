#pragma once
// The tools the frame's and the tool windows' tests try: every tool of the program, and the
// skeleton tool of docs/ too in the build of these tests made beside it (so a tool added to the
// program is tried by them without a change to them).

namespace parvane {
void RegisterToolsUnderTest();
}
