#pragma once

#include <functional>

// Shows the busy pointer for its lifetime. The core cannot reach the GUI, so the window layer installs
// the functions that set and restore the pointer; without them the guard does nothing.
namespace dossaro {

class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Restores the normal pointer early, e.g. before a question.
    void release();

    static void installHooks(std::function<void()> show, std::function<void()> restore);

private:
    bool m_active = false;
};

} // namespace dossaro
