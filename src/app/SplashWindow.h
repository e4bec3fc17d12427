#pragma once

#include <QWidget>

#include <memory>

class QTimer;

namespace Ui {
class frmSplash;
}

namespace dossaro {

// The window shown while the program starts: title, version and picture. After its interval (4 s in the
// program, shorter in tests) it closes itself and says so through finished().
class SplashWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SplashWindow(int intervalMs = 4000, QWidget* parent = nullptr);
    ~SplashWindow() override;

    QTimer* timer() const { return m_timer; }

Q_SIGNALS:
    void finished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Timer1_Timer();

    std::unique_ptr<Ui::frmSplash> m_ui;
    QTimer* m_timer = nullptr;
};

} // namespace dossaro
