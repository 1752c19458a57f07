#pragma once
// An X server of the test's own (Xvfb on a free display, found with -displayfd), ended
// with the object. `display()` is empty when Xvfb is missing or did not start; `missing()`
// then says why, for NCT_PEER_MISSING.

#include <QProcess>
#include <QString>

namespace nct::test {

class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    QString display() const { return m_display; }   // ":N"
    QString missing() const { return m_missing; }
    // Runs xdotool with `arguments` on this display; false when it failed or is missing.
    bool xdotool(const QStringList &arguments) const;

private:
    QProcess m_process;
    QString m_display;
    QString m_missing;
};

} // namespace nct::test
