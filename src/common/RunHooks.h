#pragma once
// How long work talks to whoever started it, the same in every engine: one progress callback
// and one stop token. The engine calls progress on the thread it runs on (a window's background
// helper carries the text over to the window); it asks the stop token between steps (after an
// entry, a file, a row) and, once a stop is asked for, ends at the next step and says in its
// result that it was stopped.

#include <functional>
#include <stop_token>
#include <string_view>

namespace parvane {

using ProgressCallback = std::function<void(std::string_view text)>;

struct RunHooks {
    ProgressCallback progress; // may be empty
    std::stop_token stop; // a default token never asks for a stop

    void Report(std::string_view text) const
    {
        if (progress)
            progress(text);
    }
    bool StopRequested() const { return stop.stop_requested(); }
};

} // namespace parvane
