/*
 * A frameless modal farewell dialog that centres itself. On first showing it starts a single-shot
 * timer. The timeout runs the shutdown steps in order: the optional exit sound, closing the
 * workspace, closing help, then accept().
 */
#include "app/EndWindow.h"
#include "ui_EndWindow.h"

#include "app/ExitSound.h"
#include "core/AppInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/Engine.h"
#include "ui/WindowPlacement.h"

#include <QIcon>
#include <QTimer>

namespace dossaro {

EndWindow::EndWindow(int intervalMs, int soundWaitMs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ui(std::make_unique<Ui::frmEnd>()),
      m_timer(new QTimer(this)), m_soundWaitMs(soundWaitMs)
{
    m_ui->setupUi(this);
    setWindowTitle(appTitle());
    setModal(true);
    m_ui->picture->setPixmap(QIcon(QStringLiteral(":/app/dossaro.svg")).pixmap(96, 96));
    // Starts with the plain thanks; the safe-index line is added only when a caller asks for it.
    setIndexSafe(false);
    setStyleSheet(QStringLiteral("#frmEnd { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7f9fc, "
                                 "stop:1 #dfe7f1); border: 1px solid #8aa0b8; }"));
    setAttribute(Qt::WA_StyledBackground, true);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &EndWindow::Timer1_Timer);
}

EndWindow::~EndWindow() = default;

void EndWindow::setIndexSafe(bool safe)
{
    QString text = QStringLiteral("Thank you for using ") + appTitle() + QLatin1Char('.');
    if (safe) {
        text += QStringLiteral("\nYour index is safe.");
    }
    m_ui->lblFarewell->setText(text);
}

void EndWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    // A second showing does not restart a countdown that is already running.
    if (!m_timer->isActive()) {
        m_timer->start();
    }
}

void EndWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    centreOnScreen(this);
}

void EndWindow::Timer1_Timer()
{
    m_timer->stop();
    if (isTrueText(readSetting(setting::PlaySoundOnExit))) {
        // Blocks here for the sound, up to the given wait, before the database files are released.
        playSoundAndWait(programFilePath(QStringLiteral("kavra.wav")), m_soundWaitMs);
    }
    Engine::instance().closeWorkspace();
    if (m_closeHelp) {
        m_closeHelp();
    }
    // This is the only way the dialog closes, as reject() is overridden to do nothing.
    accept();
}

} // namespace dossaro
