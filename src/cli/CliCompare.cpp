#include "cli/CliCommands.h"

namespace parvane::cli {

int RunCompare(const Args&, std::ostream&, std::ostream& err)
{
    err << "parvane-cli: not available yet\n";
    return 2;
}

} // namespace parvane::cli
