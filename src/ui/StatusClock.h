#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class QLabel;
class QTimer;

namespace dossaro {

// Keeps the date and time panels of a status bar current, in the system's short date and time forms. It
// redraws them just after every whole second of the clock it reads, so the time shown is never a second
// behind. The clock is the system's unless a test gives another.
class StatusClock : public QObject
{
    Q_OBJECT

public:
    StatusClock(QLabel* datePanel, QLabel* timePanel, QObject* parent = nullptr);

    void setTimeSource(std::function<QDateTime()> now);
    QTimer* timer() const { return m_timer; }

private:
    void tick();

    QLabel* m_datePanel;
    QLabel* m_timePanel;
    QTimer* m_timer;
    std::function<QDateTime()> m_now;
};

} // namespace dossaro
