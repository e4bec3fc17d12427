#include "ui/StepProgress.h"

#include "core/AppInfo.h"

#include <QProgressDialog>

namespace dossaro {

StepProgress::StepProgress(QWidget* parent, const QString& label, qsizetype steps)
    : m_dialog(std::make_unique<QProgressDialog>(label, QString(), 0, 100, parent)), m_steps(steps)
{
    m_dialog->setObjectName(QStringLiteral("StepProgress"));
    m_dialog->setWindowTitle(appTitle());
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(kShowAfterMs);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // The clock starts here: QProgressDialog measures its minimum duration from the first value.
    m_dialog->setValue(0);
}

StepProgress::~StepProgress() = default;

std::function<void(qsizetype done)> StepProgress::callback()
{
    return [this](qsizetype done) {
        step(done);
    };
}

void StepProgress::step(qsizetype done)
{
    const int percent = m_steps > 0 ? static_cast<int>(done * 100 / m_steps) : 100;
    if (m_dialog && percent != m_percent) {
        m_percent = percent;
        m_dialog->setValue(percent);
    }
}

void StepProgress::finish()
{
    // Gone at once: its pending timer would otherwise show it after the work.
    m_dialog.reset();
}

} // namespace dossaro
