#pragma once
// The session's idle time: MIT-SCREEN-SAVER on the X server when there is one, else
// logind's idle hint of the seat. The hint is read asynchronously and kept, at most one
// pair of requests every few seconds, so a reading never waits on the system bus.

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

namespace nct::platform {

class X11Connection;

class LinuxIdleTime final : public QObject, public IdleTime {
    Q_OBJECT
public:
    // Uses `x11` (shared with the caller) or, without one, a connection of its own.
    explicit LinuxIdleTime(X11Connection *x11 = nullptr, QObject *parent = nullptr);
    ~LinuxIdleTime() override;

    std::optional<quint32> seconds() override;
    QString source() override;

    static constexpr int kRefreshMs = 2000;

private:
    std::optional<quint32> fromX11();
    std::optional<quint32> fromLogind();
    void refreshLogind();

    std::unique_ptr<X11Connection> m_ownX11;
    X11Connection &m_x11;

    // logind's last answers; unknown until the first reply.
    std::optional<bool> m_idleHint;
    std::optional<quint64> m_idleSinceUs;
    bool m_logindFailed = false;
    int m_pending = 0;
    QElapsedTimer m_lastRefresh;
};

} // namespace nct::platform
