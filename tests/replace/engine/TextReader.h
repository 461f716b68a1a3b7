#pragma once
// A text read the way a file is, in pieces, for the windowed search.

#include "replace/PhraseMatcher.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace parvane::test {

// Reads text from `at` on, moving `at`.
inline WindowedSearch::Read TextReader(const std::string& text, size_t& at)
{
    return [&text, &at](char* data, size_t size) {
        const size_t n = std::min(size, text.size() - at);
        std::memcpy(data, text.data() + at, n);
        at += n;
        return n;
    };
}

} // namespace parvane::test
