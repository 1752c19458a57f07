/*
 * Listens on a serial port for command lines and answers over it. Each received buffer passes the
 * trigger gate. A buffer starting "sdncmd" is parsed into a SerialCommand and set as a task; one
 * starting "sdnrev" is answered with the keyboard and custom task names. The port opens at start
 * only when a port is named and the bluetooth setting is on; ApplySettings later opens or closes
 * it and stores both settings.
 */
#include "triggers/SerialLink.h"

#include "core/Engine.h"
#include "platform/UserPrompt.h"
#include "remote/ClientServerList.h"
#include "settings/LanguageSlots.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>

namespace nct {

namespace {
constexpr int kPortCannotBeOpened = 209;   // after the port's name
constexpr int kTaskSetOverLink = 210;
const QString kTrigger = QStringLiteral("Serial link");
const QString kSeparator = QStringLiteral("%%%");
} // namespace

std::optional<SerialCommand> SerialCommand::parse(QStringView text)
{
    // Fields are split on "%%%": name, parameter, interval in ms, and, only with five or more
    // fields, a language. "Backup%%%%%%60000" gives "Backup", an empty parameter and 60000 ms;
    // "Backup%%%x%%%10%%%English%%%" adds the language "English".
    const QList<QStringView> fields = text.split(kSeparator);
    if (fields.size() < 3)
        return std::nullopt;
    bool ok = false;
    const QStringView digits = fields[2].trimmed();
    const qulonglong interval = digits.toULongLong(&ok, 10);
    // The interval must be plain decimal digits from 1 to 4294967294, with a leading plus refused;
    // anything else drops the whole command.
    if (!ok || digits.startsWith(QLatin1Char('+')) || interval < 1 || interval > 4294967294ULL)
        return std::nullopt;
    SerialCommand c;
    // Control characters are stripped from every text field; the name and language are trimmed as
    // well, the parameter is not.
    c.name = stripControlCharacters(fields[0].toString()).trimmed();
    c.parameter = stripControlCharacters(fields[1].toString());
    c.intervalMs = quint32(interval);
    if (fields.size() >= 5)
        c.language = stripControlCharacters(fields[3].toString()).trimmed();
    return c;
}

SerialLink::SerialLink(Engine &engine, QObject *parent)
    : QObject(parent), m_engine(engine), m_port(engine.platform().devices(), engine.log())
{
    m_port.setDelay(kDelayMs);
    m_port.setEnableDTROnOpen(false);
    m_port.setEnableRTSOnOpen(false);
    connect(&m_port, &TVornSerialPort::received, this, &SerialLink::VornSerialPortReceive);
}

QString SerialLink::text(int slot) const
{
    return m_engine.texts().text(slot);
}

void SerialLink::openAtStart()
{
    const Settings &s = m_engine.settings();
    if (s.comPort.isEmpty() || !s.bluetooth)
        return;
    m_port.setPort(s.comPort);
    QString error;
    // Any result other than Failed counts as done here, unlike ApplySettings, which needs Opened.
    if (m_port.openPort(&error) != TVornSerialPort::OpenResult::Failed)
        return;
    m_engine.log().write(s.comPort + QStringLiteral(" - Bluetooth port cannot be opened."));
    m_engine.log().handled(QStringLiteral("VornSerialPort"), error);
    m_engine.pane().append(s.comPort + QStringLiteral(" - ") + text(kPortCannotBeOpened), MessagePane::Color::Red);
}

bool SerialLink::VornSerialPortReceive(const QString &buffer)
{
    return m_engine.triggerGate().pass(kTrigger, [&] { handle(buffer); });
}

void SerialLink::handle(const QString &buffer)
{
    if (!m_engine.isAdministrator()) {
        if (platform::UserPrompt *prompt = m_engine.services().prompt) {
            prompt->beep();
            prompt->errorBox(text(slot::NeedAdministrator));
        }
        return;
    }
    if (buffer.size() < 6)
        return;
    if (buffer.startsWith(QLatin1String("sdncmd"))) {
        if (const auto command = SerialCommand::parse(QStringView(buffer).mid(6)))
            setTask(*command);
    } else if (buffer.startsWith(QLatin1String("sdnrev"))) {
        sendNames();
    }
}

void SerialLink::setTask(const SerialCommand &command)
{
    QString name = command.name;
    const QString current = m_engine.currentLanguage();
    // Translated only when the command names a language that differs, without regard to case, from
    // the current one; an empty translation keeps the name as sent.
    if (!name.isEmpty() && command.language && command.language->compare(current, Qt::CaseInsensitive) != 0) {
        const QString translated = m_engine.languageFolder().TranslateTaskName(name, *command.language, current);
        if (!translated.isEmpty())
            name = translated;
    }
    const QString shown = name + QLatin1Char(' ') + command.parameter;
    if (!m_engine.setter().SetTask(name, command.parameter, command.intervalMs)) {
        m_engine.log().write(shown + QStringLiteral(" - the task was not set over the serial link"));
        return;
    }
    const QString line = shown + QStringLiteral(" - ") + text(kTaskSetOverLink);
    m_engine.log().write(line);
    m_engine.pane().append(line, MessagePane::Color::Blue);
    // A task that was set is echoed back over the link under the "sdninf" tag, with the same line
    // the log gets.
    send(QStringLiteral("sdninf") + line);
}

// The keyboard tasks in file order now, the custom tasks sorted a pause later.
void SerialLink::sendNames()
{
    const auto sections = [this](const QString &file) {
        const QString path = QDir(m_engine.folders().config).filePath(file);
        return QFile::exists(path) ? IniFile(path).sections() : QStringList();
    };
    // Every name is followed by "%": names "A" and "B" under "sdnkev" give "sdnkevA%B%", and no
    // names give the bare tag.
    const auto joined = [](const QString &tag, const QStringList &names) {
        QString out = tag;
        for (const QString &n : names)
            out += n + QLatin1Char('%');
        return out;
    };
    send(joined(QStringLiteral("sdnkev"), sections(QStringLiteral("Keyboard.ini"))));
    // The timer is tied to this object, so it does not fire once the link is destroyed; the custom
    // task file is read only when it fires.
    QTimer::singleShot(kNamesPauseMs, Qt::PreciseTimer, this, [this, sections, joined] {
        QStringList custom = sections(QStringLiteral("CustomTasks.ini"));
        std::sort(custom.begin(), custom.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        send(joined(QStringLiteral("sdncev"), custom));
    });
}

void SerialLink::send(const QString &text)
{
    QString error;
    if (m_port.send(text, &error) < 0)
        m_engine.log().handled(QStringLiteral("VornSerialPort"), error);
}

// ---- the dialog ------------------------------------------------------------------

QStringList SerialLink::portEntries() const
{
    QStringList entries{QString()};
    entries += m_engine.platform().devices().serialPorts();
    const QString stored = m_engine.settings().comPort;
    if (QDir::isAbsolutePath(stored) && !entries.contains(stored))
        entries << stored;
    return entries;
}

int SerialLink::storedEntry(const QStringList &entries) const
{
    const QString stored = m_engine.settings().comPort;
    // A stored name with a positive port number maps to that entry index when the list is long
    // enough, else -1; any other name is looked up as text, -1 when absent.
    if (const int n = TVornSerialPort::comNumber(stored); n > 0)
        return n < entries.size() ? n : -1;   // entry 0 is the empty one
    return int(entries.indexOf(stored));
}

bool SerialLink::ApplySettings(const std::optional<QString> &entry, bool allow)
{
    Settings changed = m_engine.settings();
    if (entry) {
        if (*entry != changed.comPort) {
            m_port.close();
            changed.comPort = *entry;
            m_port.setPort(*entry);
        }
        if (allow && !m_port.isOpen() && !entry->isEmpty()) {
            m_port.setPort(*entry);
            QString error;
            // Here only Opened counts; a failure is logged, shown with a beep and an error box,
            // and turns allow off.
            if (m_port.openPort(&error) != TVornSerialPort::OpenResult::Opened) {
                m_engine.log().handled(QStringLiteral("VornSerialPort"), changed.comPort + QStringLiteral(": ") + error);
                if (platform::UserPrompt *prompt = m_engine.services().prompt) {
                    prompt->beep();
                    prompt->errorBox(changed.comPort + QStringLiteral(": ") + text(kPortCannotBeOpened));
                }
                allow = false;
            }
        }
        // With allow off the port is closed whatever its state; allow, after any failed open, is
        // what is stored as the bluetooth setting and returned.
        if (!allow)
            m_port.close();
    }
    changed.bluetooth = allow;
    m_engine.changeSettings(changed, true, -1);
    return allow;
}

} // namespace nct
