/*
 * Starts Xvfb in the constructor, learns its display number from its output, and ends it in the
 * destructor; xdotool runs against that display. A failure is kept in m_missing rather than
 * thrown, and the display then stays empty.
 */
#include "XvfbServer.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

namespace nct::test {

XvfbServer::XvfbServer()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_missing = QStringLiteral("Xvfb is not installed");
        return;
    }
    // -displayfd 1 makes Xvfb choose a free display and write its number to descriptor 1, its
    // stdout, which QProcess reads; -nolisten tcp keeps the server off the network.
    m_process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1024x768x24")});
    // The first full line is awaited for up to 15 seconds while the event loop runs.
    if (!m_process.waitForStarted(5000)
        || !QTest::qWaitFor([this] { return m_process.canReadLine(); }, 15000)) {
        m_missing = QStringLiteral("Xvfb did not start");
        return;
    }
    // A line "99\n" gives the display ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(m_process.readLine().trimmed());
}

XvfbServer::~XvfbServer()
{
    // Nothing to end when Xvfb never started.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool XvfbServer::xdotool(const QStringList &arguments) const
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    // Without a display there is nothing to drive, so this fails like a missing tool.
    if (tool.isEmpty() || m_display.isEmpty())
        return false;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only DISPLAY changes; the rest is the test's own environment.
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(tool, arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace nct::test
