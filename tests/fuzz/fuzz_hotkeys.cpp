// Hot-key texts as "HotKey.ini" section names and "Keyboard.ini" Key values hold them. The
// input read as one text gives 0 or a code whose text reads back to the same code; then
// the input, as "HotKey.ini", is registered and every registered combination pressed, and,
// as "Keyboard.ini", every section is read and performed, with the engine on the
// simulated platform.
#include "FuzzSupport.h"

#include "core/Engine.h"
#include "triggers/HotKeyText.h"
#include "triggers/HotKeys.h"
#include "triggers/KeyboardTasks.h"
#include "util/IniFile.h"

#include <QFile>

#include <cstdlib>

using namespace nct;

namespace {
void checkText(const QString &text)
{
    const quint32 code = hotkey::fromText(text);
    if (code == 0)
        return;
    if (hotkey::virtualKey(code) == 0 || (code & ~(hotkey::kModifiers | 0xFFu)) != 0)
        std::abort();
    const QString back = hotkey::toText(code);
    if (back.isEmpty() || hotkey::fromText(back) != code)
        std::abort();   // a section name written by the dialog must find its combination again
}
void put(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    checkText(QString::fromUtf8(bytes));

    auto &harness = fuzz::EngineHarness::instance();
    Engine &engine = harness.engine();

    const QString hotKeyFile = HotKeys::filePath(engine);
    put(hotKeyFile, bytes);
    {
        HotKeys hotKeys(engine);
        hotKeys.registerAll();
        for (const QString &section : IniFile(hotKeyFile).sections()) {
            checkText(section);
            const quint32 code = hotkey::fromText(section);
            if (code != 0 && !hotKeys.isRegistered(code))
                std::abort();   // every readable combination of the file is registered
        }
        for (quint32 code : hotKeys.registeredCodes())
            hotKeys.press(code);
    }
    QFile::remove(hotKeyFile);

    KeyboardTasks keyboard(engine.folders(), engine.platform(), engine.log());
    put(keyboard.filePath(), bytes);
    for (const QString &name : IniFile(keyboard.filePath()).sections()) {
        const KeyboardTask task = keyboard.read(name);
        if (task.application.size() > KeyboardTasks::kMaxText || task.key.size() > KeyboardTasks::kMaxText)
            std::abort();
        checkText(task.key);
        keyboard.performKeyboardTask(name);
    }

    harness.reset();
    return 0;
}
