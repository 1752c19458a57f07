// The groups file ("Groups.xml"): any bytes loaded as the groups document. Loading, every
// lookup, a change and a save must not crash, and a document that was read must save to
// a file that reads back with the same groups and members.
#include "FuzzSupport.h"

#include "remote/ClientGroups.h"
#include "remote/ClientServerList.h"

#include <QFile>

#include <cstdlib>

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeScratchFile(QStringLiteral("Groups.xml"), fuzz::bytesOf(data, size));
    ClientGroups groups;
    const bool loaded = groups.load(path);
    // A damaged file was renamed; the next run must find the same free name.
    QFile::remove(path + QStringLiteral(".damaged"));
    const QStringList names = groups.groupNames();
    if (!loaded && !names.isEmpty())
        std::abort();   // a refused file leaves the document empty

    // Every other member address an active client, the rest inactive.
    TClientServerList clients;
    bool active = true;
    for (const QString &name : names) {
        for (const QString &ip : groups.members(name)) {
            clients.Add(TClientServerItem{ip, {}, {}, active});
            active = !active;
        }
    }
    for (const QString &name : names) {
        const QStringList all = groups.members(name);
        for (const QString &ip : groups.GroupMembers(name, clients)) {
            const TClientServerItem *client = clients.FindByIP(ip);
            if (!all.contains(ip) || !client || !client->Active)
                std::abort();
        }
    }
    (void)groups.groupsWithMembers();

    // A change: a group named after the input's first group, a member in it.
    const QString added = groups.addGroup(names.value(0, QStringLiteral("Fuzz")) + QStringLiteral(" X"), QStringLiteral("This computer"));
    if (!added.isEmpty() && !groups.groupNames().contains(added))
        std::abort();
    if (!added.isEmpty())
        (void)groups.addMember(added, QStringLiteral("10.0.0.1"));

    if (!groups.save())
        return 0;
    ClientGroups back;
    if (!back.load(path))
        std::abort();   // what was saved must read back
    const QStringList savedNames = groups.groupNames();
    if (back.groupNames() != savedNames)
        std::abort();
    for (const QString &name : savedNames)
        if (back.members(name) != groups.members(name))
            std::abort();
    return 0;
}
