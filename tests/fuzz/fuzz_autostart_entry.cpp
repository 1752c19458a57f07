// Autostart entries (".desktop" files of the autostart folders) as the start-up manager
// reads and changes them, and their Exec= value split into words. A file that reads must
// give back every byte unchanged; switching an entry off and on again restores the file;
// a changed file reads again with the values set; the words of an Exec= value written
// again split into the same words.
#include "FuzzSupport.h"

#include "managers/DesktopExec.h"
#include "platform/linux/DesktopEntryFile.h"

#include <cstdlib>

using namespace nct;
using platform::DesktopEntryFile;

namespace {
void checkExec(const QString &value)
{
    const auto words = splitExec(value);
    if (words && splitExec(execValue(*words)) != words)
        std::abort();
    (void)execCommand(value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    checkExec(QString::fromUtf8(bytes));

    DesktopEntryFile file;
    QString error;
    if (!file.parse(bytes, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (file.bytes() != bytes)
        std::abort();
    const auto exec = file.value("Exec");
    if (exec)
        checkExec(QString::fromUtf8(*exec));

    // Off and on again, as the start-up manager does it: the file as it was, when it held
    // none of the keys that switching off writes.
    const bool untouched = !file.value("Hidden") && !file.value("X-Nocturo-Managed") && exec && !exec->isEmpty();
    file.set("Hidden", "true");
    file.set("X-Nocturo-Managed", "true");
    DesktopEntryFile reread;
    if (!reread.parse(file.bytes(), nullptr) || !reread.isTrue("Hidden") || !reread.isTrue("X-Nocturo-Managed")
        || reread.value("Exec") != exec)
        std::abort();
    file.remove("Hidden");
    file.remove("X-Nocturo-Managed");
    if (untouched) {
        file.set("Exec", *exec);
        if (file.bytes() != bytes)
            std::abort();
    }

    // A new command line replaces the old one and nothing else of the group.
    file.set("Exec", "run --now");
    if (!reread.parse(file.bytes(), nullptr) || reread.value("Exec") != QByteArray("run --now") || reread.value("Hidden"))
        std::abort();
    return 0;
}
