#include "ui/StatusClock.h"

#include <QLabel>
#include <QLocale>
#include <QTimer>

namespace dossaro {

StatusClock::StatusClock(QLabel* datePanel, QLabel* timePanel, QObject* parent)
    : QObject(parent), m_datePanel(datePanel), m_timePanel(timePanel), m_timer(new QTimer(this)),
      m_now(&QDateTime::currentDateTime)
{
    setObjectName(QStringLiteral("StatusClock"));
    m_timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % late, which would show a second late.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &StatusClock::tick);
    tick();
}

void StatusClock::setTimeSource(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    tick();
}

void StatusClock::tick()
{
    const QDateTime now = m_now();
    const QLocale system = QLocale::system();
    m_datePanel->setText(system.toString(now.date(), QLocale::ShortFormat));
    m_timePanel->setText(system.toString(now.time(), QLocale::ShortFormat));
    // Rearmed at every tick, so that the next one falls just after the coming second begins.
    m_timer->start(1000 - now.time().msec());
}

} // namespace dossaro
