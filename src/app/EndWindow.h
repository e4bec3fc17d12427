#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QTimer;

namespace Ui {
class frmEnd;
}

namespace dossaro {

// The farewell window. After its interval (3 s in the program) it plays the exit sound when the setting
// asks for it, releases the database files, closes the help viewer and closes itself.
class EndWindow : public QDialog
{
    Q_OBJECT

public:
    explicit EndWindow(int intervalMs = 3000, int soundWaitMs = 5000, QWidget* parent = nullptr);
    ~EndWindow() override;

    QTimer* timer() const { return m_timer; }
    void setHelpCloser(std::function<void()> closeHelp) { m_closeHelp = std::move(closeHelp); }
    // Says that the index is safe; only true after the user left normally, not after missing or damaged
    // data files ended the program.
    void setIndexSafe(bool safe);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override {}

private:
    void Timer1_Timer();

    std::unique_ptr<Ui::frmEnd> m_ui;
    QTimer* m_timer = nullptr;
    int m_soundWaitMs = 0;
    std::function<void()> m_closeHelp;
};

} // namespace dossaro
