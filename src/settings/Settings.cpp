/*
 * Reads and writes the per-user settings under the settings key, driven by one table in which each
 * Entry ties a stored value name to its kind, its Settings member, its error guard and an optional
 * range check. readAtStart walks the table through readEntry, which converts each stored value and
 * throws RegistryError on a bad one. writeChanged walks the same table and writes only the members
 * that differ. The language, the protection mask and the password hash are read by their own
 * methods outside the table. readAdvancedSettings is separate: it reads an INI file in the
 * configuration folder and falls back to the struct's defaults.
 */
#include "settings/Settings.h"

#include "settings/RegStore.h"
#include "util/IniFile.h"
#include "util/Log.h"
#include "util/TextRoutines.h"

#include <QDir>

#include <variant>

namespace nct {

namespace {

enum class Kind {
    Flag,        // REG_SZ "1"/"0"; any text but "0" is on
    DWord,       // REG_DWORD
    String,      // REG_SZ
    Trimmed,     // REG_SZ, trimmed when read
    Folder,      // REG_SZ, a folder kept with a trailing separator
    NumberText,  // REG_SZ holding a decimal number
};

// How a read error of a value is handled.
enum class Guard {
    EndsReading,  // logged; the values after it keep their defaults
    Own,          // logged; the value takes its default and the reading goes on
};

using Field = std::variant<bool Settings::*, quint32 Settings::*, int Settings::*, QString Settings::*>;

// One row of the settings table. The alternative held by field must match kind: bool for Flag,
// quint32 for DWord, int for NumberText and QString for the three text kinds. readEntry calls
// std::get with that type, and a mismatch throws std::bad_variant_access.
struct Entry {
    const char16_t *name;
    Kind kind;
    Field field;
    Guard guard = Guard::EndsReading;
    // Only DWord entries consult it; null means any 32-bit value is taken.
    bool (*valid)(quint32) = nullptr;   // extra check of a DWORD's range
};

// Accepts 1 to 65535; 0 or 70000 makes readEntry throw, and RemotePort, guarded by Own, then falls
// back to the value it held before reading.
bool validPort(quint32 port) { return port >= 1 && port <= 65535; }

// The settings read at start, in the order of reading.
const Entry kStartEntries[] = {
    {u"Color", Kind::DWord, &Settings::color},
    {u"Always", Kind::Flag, &Settings::always},
    {u"Warn", Kind::Flag, &Settings::warn},
    {u"Beep Before", Kind::Flag, &Settings::beepBefore},
    {u"Beep", Kind::Flag, &Settings::beep},
    {u"Remote", Kind::Flag, &Settings::remote},
    {u"Hidden", Kind::Flag, &Settings::hidden},
    {u"WinLirc", Kind::Flag, &Settings::winLirc},
    {u"LowBattery", Kind::Flag, &Settings::lowBattery},
    {u"DisCtrlAltDel", Kind::Flag, &Settings::disCtrlAltDel},
    {u"NTService", Kind::Flag, &Settings::ntService},
    {u"Autorun4User", Kind::Trimmed, &Settings::autorun4User},
    {u"PlayWuSong", Kind::Flag, &Settings::playWuSong},
    {u"ShowCPU", Kind::Flag, &Settings::showCpu},
    {u"ShowBattery", Kind::Flag, &Settings::showBattery},
    {u"ShowRemainingTime", Kind::Flag, &Settings::showRemainingTime},
    {u"BalloonHints", Kind::Flag, &Settings::balloonHints},
    {u"Weekend", Kind::DWord, &Settings::weekend, Guard::Own},
    {u"RemotePort", Kind::DWord, &Settings::remotePort, Guard::Own, validPort},
    {u"PromptRemote", Kind::Flag, &Settings::promptRemote},
    {u"DownloadDir", Kind::Folder, &Settings::downloadDir},
    {u"WuSong", Kind::String, &Settings::wuSong},
    {u"REProtocol", Kind::NumberText, &Settings::reProtocol, Guard::Own},
    {u"CheckUpdate", Kind::Flag, &Settings::checkUpdate},
    {u"Bluetooth", Kind::Flag, &Settings::bluetooth},
    {u"ComPort", Kind::String, &Settings::comPort},
};

// Appends '/' unless the text is empty or already ends in one: "C:/Temp" becomes "C:/Temp/", while
// an empty value stays empty.
QString withTrailingSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Reads one value into its field; throws RegistryError on a type or range error.
void readEntry(const RegStore &store, const Entry &e, Settings &s)
{
    const QString name = QString::fromUtf16(e.name);
    switch (e.kind) {
    case Kind::Flag:
        s.*std::get<bool Settings::*>(e.field) = readFlagText(store.readString(kSettingsKey, name));
        break;
    case Kind::DWord: {
        const quint32 value = store.readInteger(kSettingsKey, name);
        // The range check runs before the assignment, so a rejected value never reaches the field.
        if (e.valid && !e.valid(value))
            throw RegistryError("Invalid value " + std::to_string(value) + " for '"
                                + name.toStdString() + "'");
        s.*std::get<quint32 Settings::*>(e.field) = value;
        break;
    }
    case Kind::String:
        s.*std::get<QString Settings::*>(e.field) = store.readString(kSettingsKey, name);
        break;
    case Kind::Trimmed:
        s.*std::get<QString Settings::*>(e.field) = store.readString(kSettingsKey, name).trimmed();
        break;
    case Kind::Folder:
        s.*std::get<QString Settings::*>(e.field) = withTrailingSeparator(store.readString(kSettingsKey, name));
        break;
    case Kind::NumberText: {
        const QString text = store.readString(kSettingsKey, name);
        bool ok = false;
        // Surrounding blanks are dropped before parsing, so " 2 " gives 2, while "2a" or an empty
        // text throws; the message quotes the text as stored, untrimmed.
        const int value = text.trimmed().toInt(&ok);
        if (!ok)
            throw RegistryError("'" + text.toStdString() + "' is not a valid integer value");
        s.*std::get<int Settings::*>(e.field) = value;
        break;
    }
    }
}

} // namespace

// Only references are kept, so the RegStore and the Log must outlive this object.
SettingsStore::SettingsStore(RegStore &currentUser, const Log &log) : m_store(currentUser), m_log(log) {}

void SettingsStore::readAtStart(Settings &s, const PolicyHook &applyPolicy) const
{
    if (!m_store.keyExists(kSettingsKey))
        return;   // a first start: every default holds
    // The copy is taken before any read, so a guarded value falls back to what the caller put in
    // s, not necessarily to the struct's declared defaults.
    const Settings defaults = s;
    for (const Entry &e : kStartEntries) {
        const QString name = QString::fromUtf16(e.name);
        try {
            // A missing value is no error: readEntry is skipped and the field keeps its current
            // value.
            if (m_store.valueExists(kSettingsKey, name))
                readEntry(m_store, e, s);
        } catch (const RegistryError &error) {
            m_log.handled(QStringLiteral("Settings"), QString::fromStdString(error.what()));
            // With EndsReading the function returns at once. Fields already read keep their new
            // values and the rest keep what s held. The policy hook is not called if the failing
            // entry is Autorun4User or comes before it.
            if (e.guard == Guard::EndsReading)
                return;
            // std::visit resolves the member pointer's type, so one lambda restores a bool,
            // quint32, int or QString field from the copy.
            std::visit([&](auto member) { s.*member = defaults.*member; }, e.field);
        }
        // Runs after the Autorun4User entry whether or not that value existed, passing
        // disCtrlAltDel, which the table reads earlier; an empty hook is skipped.
        if (name == QLatin1String("Autorun4User") && applyPolicy)
            applyPolicy(s.disCtrlAltDel);
    }
}

void SettingsStore::readLanguage(Settings &s) const
{
    try {
        // A read error is only logged and leaves the language as it was.
        if (m_store.valueExists(kSettingsKey, QStringLiteral("Language")))
            s.language = m_store.readString(kSettingsKey, QStringLiteral("Language"));
    } catch (const RegistryError &error) {
        m_log.handled(QStringLiteral("Language"), QString::fromStdString(error.what()));
    }
}

void SettingsStore::readPasswordProt(Settings &s) const
{
    try {
        if (m_store.valueExists(kSettingsKey, QStringLiteral("PasswordProt")))
            s.passwordProt = m_store.readInteger(kSettingsKey, QStringLiteral("PasswordProt"));
    } catch (const RegistryError &error) {
        // On a read error the field is set to the same number Settings declares as its default,
        // rather than keeping what it held.
        s.passwordProt = 1031;
        m_log.handled(QStringLiteral("PasswordProt"), QString::fromStdString(error.what()));
    }
}

void SettingsStore::readPassw(Settings &s) const
{
    // Unlike the two reads above there is no existence check; any RegistryError empties the hash.
    try {
        s.passw = m_store.readString(kSettingsKey, QStringLiteral("Passw"));
    } catch (const RegistryError &error) {
        s.passw.clear();
        m_log.handled(QStringLiteral("Passw"), QString::fromStdString(error.what()));
    }
}

void SettingsStore::writeFlag(const QString &name, bool on) const
{
    m_store.writeString(kSettingsKey, name, writeFlagText(on));
}

void SettingsStore::writeDWord(const QString &name, quint32 value) const
{
    m_store.writeInteger(kSettingsKey, name, value);
}

void SettingsStore::writeString(const QString &name, const QString &value) const
{
    m_store.writeString(kSettingsKey, name, value);
}

void SettingsStore::writeChanged(const Settings &before, const Settings &after) const
{
    for (const Entry &e : kStartEntries) {
        const QString name = QString::fromUtf16(e.name);
        // The write is chosen at compile time from the member type: bool as flag text, quint32 as
        // a DWORD, int as its decimal text (the form NumberText reads back), and QString as it is.
        std::visit([&](auto member) {
            if (before.*member == after.*member)
                return;
            const auto &value = after.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                writeFlag(name, value);
            else if constexpr (std::is_same_v<T, quint32>)
                writeDWord(name, value);
            else if constexpr (std::is_same_v<T, int>)
                writeString(name, QString::number(value));
            else
                writeString(name, value);
        }, e.field);
    }
}

void SettingsStore::writeLanguage(const QString &fileName) const
{
    // Without the key nothing is written and no error is raised.
    if (m_store.keyExists(kSettingsKey))
        m_store.writeString(kSettingsKey, QStringLiteral("Language"), fileName);
}

void SettingsStore::writeProgramPath(const QString &programFolder) const
{
    const QString name = QStringLiteral("Path");
    bool same = false;
    try {
        // The && keeps readString from running when the value is absent.
        same = m_store.valueExists(kSettingsKey, name) && m_store.readString(kSettingsKey, name) == programFolder;
    } catch (const RegistryError &) {
        same = false;   // a value of another type is replaced
    }
    // An equal value is left untouched, so a start with an unchanged folder writes nothing.
    if (!same)
        m_store.writeString(kSettingsKey, name, programFolder);
}

AdvancedSettings readAdvancedSettings(const QString &configFolder)
{
    AdvancedSettings a;
    const QString path = QDir(configFolder).filePath(QStringLiteral("Settings.ini"));
    // An absent file returns every default without opening anything.
    if (!QFile::exists(path))
        return a;
    const IniFile ini(path);
    const QString general = QStringLiteral("General");
    // Each read passes the field's current default as the fallback argument.
    a.warnBeforeTask = ini.readInteger(general, QStringLiteral("WarnBeforeTask"), a.warnBeforeTask);
    a.waitBeforeKillApplication =
        ini.readInteger(general, QStringLiteral("WaitBeforeKillApplication"), a.waitBeforeKillApplication);
    const int port = ini.readInteger(general, QStringLiteral("WakeOnLanPort"), a.wakeOnLanPort);
    // A port outside 1 to 65535, such as 0 or 70000, leaves 2050 in place; the check comes before
    // the narrowing cast, so no value wraps into range.
    if (port >= 1 && port <= 65535)
        a.wakeOnLanPort = static_cast<quint16>(port);
    // Surrounding blanks are dropped from the URL.
    a.updateUrl = ini.readString(general, QStringLiteral("UpdateURL"), a.updateUrl).trimmed();
    return a;
}

} // namespace nct
