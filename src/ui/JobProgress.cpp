#include "ui/JobProgress.h"

#include "ui/StepProgress.h"

#include <QProgressDialog>

namespace dossaro {

namespace {

std::function<void(QProgressDialog&)>& stepWatcher()
{
    static std::function<void(QProgressDialog&)> watcher;
    return watcher;
}

} // namespace

JobProgress::JobProgress(QWidget* parent, const QString& label)
    : m_dialog(makeProgressDialog(parent, label, QStringLiteral("Cancel"), QStringLiteral("JobProgress"), kShowAfterMs))
{}

JobProgress::~JobProgress() = default;

bool JobProgress::step(int percent)
{
    if (!m_dialog) {
        return !m_cancelled;
    }
    if (const auto& watcher = stepWatcher()) {
        watcher(*m_dialog);
    }
    // Once shown, a modal dialog handles the pending events, a click on Cancel among them, on each new value.
    if (percent > m_percent && !m_dialog->wasCanceled()) {
        m_percent = percent;
        m_dialog->setValue(percent);
    }
    m_cancelled = m_cancelled || m_dialog->wasCanceled();
    return !m_cancelled;
}

bool JobProgress::wasCancelled() const
{
    return m_cancelled || (m_dialog && m_dialog->wasCanceled());
}

void JobProgress::finish()
{
    m_cancelled = wasCancelled();
    // Gone at once: its pending timer would otherwise show it after the job.
    m_dialog.reset();
}

void JobProgress::setStepWatcher(std::function<void(QProgressDialog& dialog)> watcher)
{
    stepWatcher() = std::move(watcher);
}

} // namespace dossaro
