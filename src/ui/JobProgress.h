#pragma once

#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace dossaro {

// A progress dialog with Cancel over a window for a whole-table job done on the window's thread (an export, a
// backup): it appears only once the job has lasted past 0.4 s, and the job asks it between its chunks whether to go
// on. The job itself removes what it made when told to stop.
class JobProgress
{
public:
    JobProgress(QWidget* parent, const QString& label);
    ~JobProgress();
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    static constexpr int kShowAfterMs = 400;

    // Shows how far the job has come, 0 to 100; false once Cancel was pressed.
    bool step(int percent);
    bool wasCancelled() const;
    // Closes the dialog; the job is over.
    void finish();

    // Each step first hands the dialog, shown or not yet, to `watcher`; tests press its Cancel there. Empty: none.
    static void setStepWatcher(std::function<void(QProgressDialog& dialog)> watcher);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_percent = 0;
    bool m_cancelled = false;
};

} // namespace dossaro
