#include "util/GuardedApplication.h"

#include "util/Log.h"

#include <cerrno>
#include <cstring>

namespace nct {

void reportUncaughtError(const Log &log, const QObject *receiver, const QString &what)
{
    const int lastError = errno;
    QString component = receiver ? receiver->objectName() : QString();
    if (component.isEmpty() && receiver)
        component = QString::fromLatin1(receiver->metaObject()->className());
    log.write(component + QLatin1Char(' ') + what);
    if (lastError != 0)
        log.write(QString::fromLocal8Bit(std::strerror(lastError)));
    errno = 0;
}

} // namespace nct
