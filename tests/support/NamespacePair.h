#pragma once
// Two computers for the tests of the network code: two network namespaces joined by a
// veth pair (needs root and iproute2's `ip`), with no default route, so that nothing
// sent inside can leave this computer. Named after the test's process so that runs never
// meet; removed when the object goes, also after a failed test.

#include <QString>
#include <QStringList>

namespace nct::test {

// Runs a command to its end; empty when it succeeded, else what went wrong.
QString runCommand(const QString &program, const QStringList &arguments, int timeoutMs = 15000);

// The path of iproute2's `ip`, or empty.
QString ipCommand();

class NamespacePair {
public:
    NamespacePair(QString ip, QString addressA, QString addressB);
    NamespacePair(const NamespacePair &) = delete;
    NamespacePair &operator=(const NamespacePair &) = delete;
    ~NamespacePair();

    // Empty when both namespaces are ready, else the failing step.
    QString create();
    // One more address on A's end of the link (a third computer's, for a stranger).
    QString addAddressA(const QString &address);

    // The program and its arguments that run `command` inside namespace `ns`.
    QStringList inside(const QString &ns, const QStringList &command) const;

    const QString a;
    const QString b;

private:
    QString m_ip;
    QString m_addressA;
    QString m_addressB;
    const QString m_linkA;
    const QString m_linkB;
};

} // namespace nct::test
