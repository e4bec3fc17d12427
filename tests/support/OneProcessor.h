#pragma once

#include <sched.h>
#include <unistd.h>

#include <functional>

namespace dossaro::test {

// Keeps this process on the processor it runs on now, and the children started with childModifier() on that same
// processor: a child does not run while this process looks at what it did, so that it cannot finish a whole write
// unseen between a test's look and its kill. The child keeps its priority: at the lowest one, a busy machine's other
// processes on that processor left it a few per cent of it, and rounds outlasted a test's half-minute wait. The process
// gets its own processors back at the end of the scope.
class OneProcessor
{
public:
    OneProcessor()
    {
        CPU_ZERO(&m_cpu);
        CPU_SET(sched_getcpu(), &m_cpu);
        m_pinned = sched_getaffinity(0, sizeof(m_all), &m_all) == 0 && sched_setaffinity(0, sizeof(m_cpu), &m_cpu) == 0;
    }
    ~OneProcessor()
    {
        if (m_pinned) {
            sched_setaffinity(0, sizeof(m_all), &m_all);
        }
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

    bool isPinned() const { return m_pinned; }
    // For QProcess::setChildProcessModifier.
    std::function<void()> childModifier() const
    {
        const cpu_set_t cpu = m_cpu;
        return [cpu] {
            static_cast<void>(sched_setaffinity(0, sizeof(cpu), &cpu));
        };
    }

private:
    cpu_set_t m_all{};
    cpu_set_t m_cpu{};
    bool m_pinned = false;
};

} // namespace dossaro::test
