#pragma once
// Whether a simulated instance with NOCTURO_SIM_NETWORK=1 may send datagrams for real:
// only inside a private network namespace that a test made. Where /proc/1/ns/net can be
// read, our namespace must differ from PID 1's. Where it cannot (containers, some build
// machines), the namespace must look like a test's own: no default route, and no
// interface but loopback and veth. Anything else keeps the gate shut.

#include <QList>
#include <QString>

#include <functional>

namespace nct::platform {

struct NetworkInterface {
    enum Kind { Loopback, Veth, Other };
    QString name;
    Kind kind = Other;
    QString driver;   // what the kernel reports for Other, for the reason text
};

// Where the facts come from; a test points these at a made-up tree and list.
struct NamespaceFacts {
    QString procRoot = QStringLiteral("/proc");
    std::function<QList<NetworkInterface>()> interfaces;   // empty: the real ones
};

struct SimNetworkGate {
    bool open = false;
    QString reason;   // why it is open or shut, for the log
};

SimNetworkGate judgeNetworkNamespace(const NamespaceFacts &facts = {});

// The interfaces of this process's network namespace, with their kind as the kernel
// reports it (loopback flag, driver name "veth").
QList<NetworkInterface> namespaceInterfaces();

} // namespace nct::platform
