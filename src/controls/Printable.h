#pragma once

namespace parvane {

// A tool window that can print. While such a window is the active child, the frame enables its
// Print command; Print calls PrintData, and every failure of it is ignored there.
class Printable {
public:
    virtual ~Printable() = default;
    virtual void PrintData() = 0;
};

} // namespace parvane
