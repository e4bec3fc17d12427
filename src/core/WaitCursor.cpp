/*
 * Keeps the pointer hooks in two globals that installHooks sets. A guard shows the busy pointer
 * when it is constructed and restores it at most once, through release or the destructor.
 */
#include "core/WaitCursor.h"

#include <utility>

namespace dossaro {

namespace {
std::function<void()> g_show;
std::function<void()> g_restore;
} // namespace

WaitCursor::WaitCursor()
{
    if (g_show) {
        g_show();
        // Records that show ran, so restore runs only for a guard that showed the pointer, and the
        // destructor does nothing after release.
        m_active = true;
    }
}

WaitCursor::~WaitCursor()
{
    release();
}

void WaitCursor::release()
{
    if (m_active && g_restore) {
        g_restore();
    }
    m_active = false;
}

void WaitCursor::installHooks(std::function<void()> show, std::function<void()> restore)
{
    g_show = std::move(show);
    g_restore = std::move(restore);
}

} // namespace dossaro
