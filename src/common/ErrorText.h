#pragma once
// The system's words for an error number ("Permission denied"), safe on any thread: the one
// error text of the program. strerror shares one buffer between threads, so no code calls it.

#include <string>

namespace parvane {

std::string ErrorText(int number);

} // namespace parvane
