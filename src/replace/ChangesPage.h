#pragma once
// The preview's view of one file's changes: each change's old lines above its new lines, with
// their numbers, the matches and what replaces them marked; as a page for a text browser.

#include "replace/LineChanges.h"

#include <string>

namespace parvane {

std::string ChangesPage(const FileChanges& changes);

} // namespace parvane
