#pragma once
// The settings of the settings key, each declared once with its stored name, type and
// default; the reading at start with its guards; and the writers.

#include "NocturoUpdateUrl.h"   // generated from the CMake option NOCTURO_UPDATE_URL

#include <QString>

#include <functional>

namespace nct {

class Log;
class RegStore;

// Registry keys of the store (below HKEY_CURRENT_USER unless said otherwise).
inline const QString kSettingsKey = QStringLiteral("Software\\Vorn Soft\\Nocturo\\Shared\\Settings");
inline const QString kStartupKey = kSettingsKey + QStringLiteral("\\Startup");
inline const QString kWakeupKey = kSettingsKey + QStringLiteral("\\Wakeup");
// Below HKEY_LOCAL_MACHINE: the installation's program folder, read by nctcmd.
inline const QString kMachineSettingsKey = QStringLiteral("Software\\Vorn Soft\\Nocturo\\Settings");

// The wParam of the change notice "WM_NCTChangeSettings".
enum class ChangeNotice : int {
    TaskListSaved = 0,
    OptionsApplied = 1,
    IdleSettingsSaved = 2,
    ProgramEnds = 3,
};

struct Settings {
    quint32 color = 16744576;        // "Color": 0xFF8080 as blue-green-red, a light blue
    bool always = true;              // "Always": stay in memory with an empty list
    bool warn = false;               // "Warn": warning window before a task
    bool beepBefore = true;          // "Beep Before"
    bool beep = true;                // "Beep"
    bool remote = true;              // "Remote": accept remote tasks
    bool hidden = false;             // "Hidden": no tray icon while hidden
    bool winLirc = false;            // "WinLirc"
    bool lowBattery = false;         // "LowBattery"
    bool disCtrlAltDel = false;      // "DisCtrlAltDel": "Disable Task Manager"
    bool ntService = true;           // "NTService"
    QString autorun4User;            // "Autorun4User", trimmed
    bool playWuSong = false;         // "PlayWuSong"
    bool showCpu = true;             // "ShowCPU"
    bool showBattery = false;        // "ShowBattery"
    bool showRemainingTime = true;   // "ShowRemainingTime"
    bool balloonHints = true;        // "BalloonHints"
    quint32 weekend = 96;            // "Weekend": bit 0 Monday … bit 6 Sunday
    quint32 remotePort = 14476;      // "RemotePort"
    bool promptRemote = true;        // "PromptRemote"
    QString downloadDir;             // "DownloadDir", with a trailing separator
    QString wuSong;                  // "WuSong"
    int reProtocol = 1;              // "REProtocol", a number kept as a string
    bool checkUpdate = true;         // "CheckUpdate"
    bool bluetooth = false;          // "Bluetooth"
    QString comPort;                 // "ComPort"
    QString language = QStringLiteral("English.lng"); // "Language"
    quint32 passwordProt = 1031;     // "PasswordProt"
    QString passw;                   // "Passw": the stored password hash

    friend bool operator==(const Settings &, const Settings &) = default;
};

// The values of "Settings.ini", section "General"; read once at start.
struct AdvancedSettings {
    int warnBeforeTask = 15;             // seconds
    int waitBeforeKillApplication = 3;   // seconds
    quint16 wakeOnLanPort = 2050;
    // The update endpoint ("UpdateURL"): "/nct.ver" and "/nctupgr.htm" lie under it. The
    // default is the packager's (empty: no update check).
    QString updateUrl = QStringLiteral(NOCTURO_DEFAULT_UPDATE_URL);

    friend bool operator==(const AdvancedSettings &, const AdvancedSettings &) = default;
};

// The settings key of one user's store, read and written by name.
class SettingsStore {
public:
    // Called right after "Autorun4User" was read, to apply "Disable Task Manager".
    using PolicyHook = std::function<void(bool disableTaskManager)>;

    SettingsStore(RegStore &currentUser, const Log &log);

    // Reads the values of the settings table in their order into `s`, which holds the
    // defaults. A missing value keeps its default; "Weekend", "RemotePort" and
    // "REProtocol" guard themselves; any other error ends the reading there.
    void readAtStart(Settings &s, const PolicyHook &applyPolicy = {}) const;

    // The three later reads of the start, each on its own.
    void readLanguage(Settings &s) const;
    void readPasswordProt(Settings &s) const;
    void readPassw(Settings &s) const;

    // Writers: the key is created when missing; a failure throws RegistryError.
    void writeFlag(const QString &name, bool on) const;
    void writeDWord(const QString &name, quint32 value) const;
    void writeString(const QString &name, const QString &value) const;

    // Writes every value of the settings table that differs between `before` and `after`,
    // in the table's order; a failure throws RegistryError (the values before it are written).
    void writeChanged(const Settings &before, const Settings &after) const;
    // "Language" is written only into an existing key.
    void writeLanguage(const QString &fileName) const;
    // "Path": written when absent or different from the program folder.
    void writeProgramPath(const QString &programFolder) const;

private:
    RegStore &m_store;
    const Log &m_log;
};

// "Settings.ini" of the configuration folder; defaults when it is absent or unreadable.
AdvancedSettings readAdvancedSettings(const QString &configFolder);

} // namespace nct
