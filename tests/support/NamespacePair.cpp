/*
 * Builds and tears down a two-namespace network with iproute2's ip, each step run as a child
 * process through runCommand, which gives an empty string on success and a message on failure. The
 * constructor only derives names from the process id. create() runs the setup steps in order and
 * stops at the first error. The destructor deletes the loose link and both namespaces whether or
 * not create() finished, ignoring their errors. inside() builds the argument list that runs a
 * command within one namespace.
 */
#include "NamespacePair.h"

#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace nct::test {

QString runCommand(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    // Merged channels put stderr into readAll, so a failing step reports the tool's own error
    // text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // On timeout the child is killed and reaped by a second wait before the message is returned,
    // so no process is left behind the QProcess.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return program + u" "_s + arguments.join(u' ') + u": did not finish"_s;
    }
    // A crash and a nonzero exit both count as failure; the message starts with the command line,
    // e.g. "/sbin/ip netns add nct-sim-a-4321: " followed by the output.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + u" "_s + arguments.join(u' ') + u": "_s + QString::fromLocal8Bit(p.readAll()).trimmed();
    return {};
}

QString ipCommand()
{
    // Searches only the listed folders, not PATH; an empty result means none of them holds ip.
    return QStandardPaths::findExecutable(u"ip"_s, {u"/usr/sbin"_s, u"/sbin"_s, u"/usr/bin"_s, u"/bin"_s});
}

// Every name carries the process id, e.g. pid 4321 gives nct-sim-a-4321 and link nctva4321, so
// parallel runs use different names.
NamespacePair::NamespacePair(QString ip, QString addressA, QString addressB)
    : a(u"nct-sim-a-%1"_s.arg(::getpid())),
      b(u"nct-sim-b-%1"_s.arg(::getpid())),
      m_ip(std::move(ip)),
      m_addressA(std::move(addressA)),
      m_addressB(std::move(addressB)),
      m_linkA(u"nctva%1"_s.arg(::getpid())),
      m_linkB(u"nctvb%1"_s.arg(::getpid()))
{
}

NamespacePair::~NamespacePair()
{
    runCommand(m_ip, {u"link"_s, u"del"_s, m_linkA});   // only there when moving it failed
    // Errors for namespaces that were never made are ignored like those of the link above.
    for (const QString &ns : {a, b})
        runCommand(m_ip, {u"netns"_s, u"del"_s, ns});
}

QString NamespacePair::create()
{
    // Order matters: both namespaces must exist before the link ends move into them, and the
    // addresses and up states are set with -n inside each namespace only after the move.
    const QList<QStringList> steps{
        {u"netns"_s, u"add"_s, a},
        {u"netns"_s, u"add"_s, b},
        {u"link"_s, u"add"_s, m_linkA, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, m_linkB},
        {u"link"_s, u"set"_s, m_linkA, u"netns"_s, a},
        {u"link"_s, u"set"_s, m_linkB, u"netns"_s, b},
        {u"-n"_s, a, u"addr"_s, u"add"_s, m_addressA + u"/24"_s, u"dev"_s, m_linkA},
        {u"-n"_s, b, u"addr"_s, u"add"_s, m_addressB + u"/24"_s, u"dev"_s, m_linkB},
        {u"-n"_s, a, u"link"_s, u"set"_s, u"lo"_s, u"up"_s},
        {u"-n"_s, b, u"link"_s, u"set"_s, u"lo"_s, u"up"_s},
        {u"-n"_s, a, u"link"_s, u"set"_s, m_linkA, u"up"_s},
        {u"-n"_s, b, u"link"_s, u"set"_s, m_linkB, u"up"_s},
    };
    // Stops at the first failing step and returns its message; what was already made stays until
    // the destructor removes it.
    for (const QStringList &step : steps)
        if (const QString error = runCommand(m_ip, step); !error.isEmpty())
            return error;
    return {};
}

QString NamespacePair::addAddressA(const QString &address)
{
    // Same /24 prefix as A's first address, on the same link end.
    return runCommand(m_ip, {u"-n"_s, a, u"addr"_s, u"add"_s, address + u"/24"_s, u"dev"_s, m_linkA});
}

QStringList NamespacePair::inside(const QString &ns, const QStringList &command) const
{
    // Returns the argument list rather than running it, e.g. {ip, netns, exec, nct-sim-a-4321,
    // ping, …}, so the caller chooses how to start and wait for it.
    return QStringList{m_ip, u"netns"_s, u"exec"_s, ns} + command;
}

} // namespace nct::test
