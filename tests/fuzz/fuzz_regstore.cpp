// RegStore: any bytes as the ".reg" settings store. Loading, listing every key and value,
// reading each with both types and one write must not crash; after the write the file
// reads back as the same tree.
#include "FuzzSupport.h"

#include "settings/RegStore.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

using namespace nct;

namespace {

// Every key of the store, each after its parent, found without recursion.
QStringList allKeys(const RegStore &store)
{
    QStringList keys{QString()};
    for (qsizetype i = 0; i < keys.size() && keys.size() < 100000; ++i) {
        const QString prefix = keys[i].isEmpty() ? QString() : keys[i] + QLatin1Char('\\');
        for (const QString &child : store.subKeys(keys[i]))
            keys.append(prefix + child);
    }
    return keys;
}

void readEverything(const RegStore &store, const QStringList &keys)
{
    for (const QString &key : keys) {
        for (const QString &name : store.valueNames(key)) {
            if (!store.valueExists(key, name))
                std::abort();
            try {
                (void)store.readString(key, name);
            } catch (const RegistryError &) {
            }
            try {
                (void)store.readInteger(key, name);
            } catch (const RegistryError &) {
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = fuzz::scratchFolder() + QStringLiteral("/reg");
    QDir(folder).removeRecursively();   // copies of damaged files from the last run
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/HKCU.reg");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    RegStore store(path, QStringLiteral("HKEY_CURRENT_USER"));
    (void)store.loadError();
    const QStringList keys = allKeys(store);
    readEverything(store, keys);

    // One write saves the whole tree; reading the saved file gives the same tree.
    try {
        store.writeInteger(keys.last(), QStringLiteral("Fuzz"), 1);
    } catch (const RegistryError &) {
        return 0;   // a file that cannot be overwritten is left alone
    }
    RegStore back(path, QStringLiteral("HKEY_CURRENT_USER"));
    if (!back.loadError().isEmpty())
        std::abort();
    const QStringList backKeys = allKeys(back);
    if (backKeys.size() != allKeys(store).size())
        std::abort();
    for (const QString &key : backKeys) {
        if (back.valueNames(key) != store.valueNames(key))
            std::abort();
        for (const QString &name : back.valueNames(key))
            if (back.value(key, name) != store.value(key, name))
                std::abort();
    }
    return 0;
}
