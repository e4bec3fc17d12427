#include "ui/StepProgress.h"

#include "core/AppInfo.h"

#include <QProgressDialog>

namespace dossaro {

std::unique_ptr<QProgressDialog> makeProgressDialog(QWidget* parent, const QString& label, const QString& cancelText,
                                                    const QString& objectName, int showAfterMs)
{
    auto dialog = std::make_unique<QProgressDialog>(label, cancelText, 0, 100, parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(appTitle());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(showAfterMs);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // The clock starts here: QProgressDialog measures its minimum duration from the first value.
    dialog->setValue(0);
    return dialog;
}

StepProgress::StepProgress(QWidget* parent, const QString& label, qsizetype steps)
    : m_dialog(makeProgressDialog(parent, label, QString(), QStringLiteral("StepProgress"), kShowAfterMs)),
      m_steps(steps)
{}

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
