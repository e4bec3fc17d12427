/*
 * A frameless splash window that centres itself and starts a single-shot timer when first shown.
 * On timeout it closes itself, records the step in the start trace and emits finished().
 */
#include "app/SplashWindow.h"
#include "ui_SplashWindow.h"

#include "core/AppInfo.h"
#include "core/StartTrace.h"
#include "ui/WindowPlacement.h"

#include <QIcon>
#include <QTimer>

namespace dossaro {

SplashWindow::SplashWindow(int intervalMs, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_ui(std::make_unique<Ui::frmSplash>()),
      m_timer(new QTimer(this))
{
    m_ui->setupUi(this);
    setWindowTitle(appTitle());
    m_ui->lblTitle->setText(appTitle());
    m_ui->lblVersion->setText(versionLabel(versionMajor(), versionMinor(), versionRevision()));
    m_ui->picture->setPixmap(QIcon(QStringLiteral(":/app/dossaro.svg")).pixmap(128, 128));

    QFont titleFont = m_ui->lblTitle->font();
    // Scaled from the label's own font, so the title follows the system font size.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.6);
    titleFont.setBold(true);
    m_ui->lblTitle->setFont(titleFont);
    setStyleSheet(QStringLiteral("#frmSplash { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7f9fc, "
                                 "stop:1 #dfe7f1); border: 1px solid #8aa0b8; }"));
    // Lets the style sheet's gradient and border paint on this plain widget.
    setAttribute(Qt::WA_StyledBackground, true);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &SplashWindow::Timer1_Timer);
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    centreOnScreen(this);
    if (!m_timer->isActive()) {
        m_timer->start();
    }
}

void SplashWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Recentred on each resize, since the final size is known only after layout.
    centreOnScreen(this);
}

void SplashWindow::Timer1_Timer()
{
    m_timer->stop();
    // Closed before finished() goes out, so a handler never sees the splash still on screen.
    close();
    traceStartStep("splash closed");
    Q_EMIT finished();
}

} // namespace dossaro
