/*
 * Registers the combinations named by HotKey.ini's sections with the platform's input, keeps each
 * accepted code in a set, and turns a platform press of one of them into a task. The registration
 * id is the code itself, so onPlatformPress drops ids not in the set and hands press(code) to the
 * engine's trigger gate under the name "Hot key". press reads the file again and sets the task of
 * the first section that parses to the code. The destructor releases every code the set still
 * holds.
 */
#include "triggers/HotKeys.h"

#include "core/Engine.h"
#include "platform/Platform.h"
#include "triggers/HotKeyText.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace nct {

namespace {
const QString kTask = QStringLiteral("Task");
const QString kEvent = QStringLiteral("Event");
const QString kParameter = QStringLiteral("Parameter");
const QString kTrigger = QStringLiteral("Hot key");

// The platform knows a registration by an int; the code fits in 17 bits.
int platformId(quint32 code) { return static_cast<int>(code); }
} // namespace

HotKeys::HotKeys(Engine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    connect(&engine.platform(), &platform::Platform::hotKeyPressed, this, &HotKeys::onPlatformPress);
}

HotKeys::~HotKeys()
{
    // Only codes that registerHotKey accepted are in the set, so each live registration is
    // released exactly once.
    for (quint32 code : std::as_const(m_codes))
        m_engine.platform().input().unregisterHotKey(platformId(code));
}

QString HotKeys::filePath(const Engine &engine)
{
    return QDir(engine.folders().config).filePath(QStringLiteral("HotKey.ini"));
}

void HotKeys::registerAll()
{
    const QString unavailable = m_engine.platform().input().keyInputUnavailable();
    // A non-empty text means key input cannot work in this session, and nothing is registered.
    if (!unavailable.isEmpty()) {
        m_engine.log().write(QStringLiteral("Hot keys and keyboard tasks are not available: ") + unavailable);
        return;
    }
    const QString path = filePath(m_engine);
    if (!QFile::exists(path))
        return;
    const IniFile ini(path);
    // A section that does not parse gives 0, and a repeated combination is already held;
    // registerCode turns both down without a word.
    for (const QString &section : ini.sections())
        registerCode(hotkey::fromText(section));
}

bool HotKeys::registerCode(quint32 code)
{
    if (code == 0 || m_codes.contains(code))
        return false;
    if (!m_engine.platform().input().registerHotKey(platformId(code), hotkey::virtualKey(code),
                                                     hotkey::platformModifiers(code)))
        return false;
    // The set gains a code only after the platform accepts it, so the set mirrors the live
    // registrations.
    m_codes.insert(code);
    return true;
}

void HotKeys::unregisterCode(quint32 code)
{
    if (m_codes.remove(code))
        m_engine.platform().input().unregisterHotKey(platformId(code));
}

QList<quint32> HotKeys::registeredCodes() const
{
    // QSet has no order, so the list is sorted to come out in rising order.
    QList<quint32> codes(m_codes.cbegin(), m_codes.cend());
    std::sort(codes.begin(), codes.end());
    return codes;
}

void HotKeys::onPlatformPress(int id)
{
    const auto code = static_cast<quint32>(id);
    // Drops any id this object does not hold, such as one already unregistered.
    if (!m_codes.contains(code))
        return;
    m_engine.triggerGate().pass(kTrigger, [this, code] { press(code); });
}

void HotKeys::press(quint32 code)
{
    if (code == 0)
        return;
    const QString path = filePath(m_engine);
    if (!QFile::exists(path))
        return;
    const IniFile ini(path);
    for (const QString &section : ini.sections()) {
        // Parsed codes are compared rather than texts, so "alt + ctrl + f5" matches a Ctrl+Alt+F5
        // press.
        if (hotkey::fromText(section) != code)
            continue;
        QString task = ini.readString(section, kTask);
        if (task.isEmpty())
            task = ini.readString(section, kEvent);
        // A matching section with neither key ends the search, and later sections of the same code
        // are not tried.
        if (task.isEmpty())
            return;
        const QString parameter = ini.readString(section, kParameter);
        const TaskNames &names = m_engine.taskNames();
        const bool slow = names.is(task, TTaskKind::TurnOffMonitor) || names.is(task, TTaskKind::ScreenSaver)
                          || names.is(task, TTaskKind::Standby);
        // The last argument is the delay in milliseconds.
        m_engine.setter().SetTask(task, parameter, slow ? 500 : 50);
        return;
    }
}

} // namespace nct
