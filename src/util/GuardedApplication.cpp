/*
 * Logs an uncaught error as the receiver's object name, or its class name when that is empty,
 * followed by the message, plus the system error text when a code is set.
 */
#include "util/GuardedApplication.h"

#include "util/Log.h"

namespace nct {

void reportUncaughtError(const Log &log, const QObject *receiver, const QString &what, std::error_code systemError)
{
    QString component = receiver ? receiver->objectName() : QString();
    if (component.isEmpty() && receiver)
        component = QString::fromLatin1(receiver->metaObject()->className());
    log.write(component + QLatin1Char(' ') + what);
    if (systemError)
        log.write(QString::fromLocal8Bit(systemError.message()));
}

} // namespace nct
