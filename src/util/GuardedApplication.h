#pragma once
// The program-wide handler for errors nobody caught: an exception that escapes an
// event handler is logged with the name of the object that received the event (and,
// for the failure of a system call, that call's error text), never shown, and the
// program goes on.

#include <QObject>

#include <exception>
#include <system_error>

namespace nct {

class Log;

// Writes the entries for one uncaught error; `what` is the error's message, `systemError`
// the code of the system call whose failure raised it (none for any other error).
void reportUncaughtError(const Log &log, const QObject *receiver, const QString &what,
                         std::error_code systemError = {});

template <class Base>
class GuardedApplication : public Base {
public:
    GuardedApplication(int &argc, char **argv) : Base(argc, argv) {}

    // Until a log is set, uncaught errors are dropped the same way.
    void setLog(const Log *log) { m_log = log; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        // errno is no witness here: whatever ran before may have left it set.
        try {
            return Base::notify(receiver, event);
        } catch (const std::system_error &e) {
            report(receiver, QString::fromLocal8Bit(e.what()), e.code());
        } catch (const std::exception &e) {
            report(receiver, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            report(receiver, QStringLiteral("Unknown error"));
        }
        return false;
    }

private:
    void report(const QObject *receiver, const QString &what, std::error_code systemError = {})
    {
        if (m_log)
            reportUncaughtError(*m_log, receiver, what, systemError);
    }

    const Log *m_log = nullptr;
};

} // namespace nct
