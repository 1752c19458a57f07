#include "triggers/InfraredRemote.h"

#include "core/Engine.h"
#include "platform/UserPrompt.h"
#include "settings/LanguageSlots.h"
#include "util/IniFile.h"

namespace nct {

bool InfraredRemote::press(const WinLircPress &press)
{
    return m_engine.triggerGate().pass(QStringLiteral("Infrared remote"), [&] { handle(press); });
}

void InfraredRemote::handle(const WinLircPress &press)
{
    if (!m_engine.isAdministrator()) {
        if (platform::UserPrompt *prompt = m_engine.services().prompt) {
            prompt->beep();
            prompt->errorBox(m_engine.texts().text(slot::NeedAdministrator));
        }
        return;
    }
    if (m_learner) {
        // A copy: the learner may clear itself (the dialog closes).
        const Learner learner = m_learner;
        learner(press);
        return;
    }
    setBoundTask(press.code);
}

// The file is read at every press, so that a change by hand counts at once.
void InfraredRemote::setBoundTask(const QString &code)
{
    const IniFile ini(m_engine.folders().config + QStringLiteral("Remote.ini"));
    if (!ini.sectionExists(code))
        return;
    QString name = ini.readString(code, QStringLiteral("Task"));
    if (name.isEmpty())
        name = ini.readString(code, QStringLiteral("Event"));
    if (!m_engine.taskNames().isKnown(name))
        return;
    m_engine.setter().SetTask(name, ini.readString(code, QStringLiteral("Parameter")), kIntervalMs);
}

} // namespace nct
