#pragma once
// The busy pointer for as long as this object lives, put away while a message waits for the user.

namespace parvane {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void Suspend(); // the normal pointer until Resume
    void Resume();

private:
    bool active_ = false;
};

} // namespace parvane
