#pragma once

#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace dossaro {

// The window-modal progress dialog of a long job, titled with the program's name, shown once the job has lasted
// `showAfterMs`; without a Cancel button when `cancelText` is empty. Its clock starts when it is made.
std::unique_ptr<QProgressDialog> makeProgressDialog(QWidget* parent, const QString& label, const QString& cancelText,
                                                    const QString& objectName, int showAfterMs);

// A progress dialog over a window for work done in steps on the window's thread: it appears only once the work has
// lasted past 0.4 s and offers no Cancel (the work is one transaction, done whole or not at all). The callback moves
// it on; it redraws only when the shown percentage changes, so that many small steps stay cheap.
class StepProgress
{
public:
    StepProgress(QWidget* parent, const QString& label, qsizetype steps);
    ~StepProgress();
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    static constexpr int kShowAfterMs = 400;

    // Hears how many steps are done.
    std::function<void(qsizetype done)> callback();
    // Closes the dialog; the work is over.
    void finish();

private:
    void step(qsizetype done);

    std::unique_ptr<QProgressDialog> m_dialog;
    qsizetype m_steps = 0;
    int m_percent = 0;
};

} // namespace dossaro
