#include "actions/Pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace nct {

void pumpEventsFor(int ms)
{
    QDeadlineTimer deadline(std::max(0, ms), Qt::PreciseTimer);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A timer of our own ends each wait for more events when nothing else arrives.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        if (!wake.isActive())
            wake.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, ms)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace nct
