#include "common/ErrorText.h"

#include <cstring>

namespace parvane {

std::string ErrorText(int number)
{
    char buffer[256];
    // The GNU strerror_r: the text may be a static one of its own or the buffer filled.
    return std::string(::strerror_r(number, buffer, sizeof buffer));
}

} // namespace parvane
