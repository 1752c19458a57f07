#pragma once
// The application object: owns everything that lives for the whole run (platform,
// clock, log, stores, settings, language) and performs the start in its fixed order.
// Every front end (window, headless, tests) drives the same engine.

#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace nct {

class RegStore;
namespace platform { class Platform; class Clock; class UserPrompt; }

class Engine final : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString programFolder;
        QStringList arguments;       // the whole command line, program first
        bool headless = true;
    };

    Engine(platform::Platform &platform, const platform::Clock &clock, Options options,
           QObject *parent = nullptr);
    ~Engine() override;

    // Sets the person port (the window's, the headless one, or a test's).
    void setPrompt(platform::UserPrompt *prompt) { m_prompt = prompt; }

    enum class StartResult { Running, EndProgram };
    StartResult start();
    // The end of the program: change notice 3 and "Stop".
    void stop();
    // The desktop session ends (or the program was told to end by a signal).
    void sessionEnding();

    const Folders &folders() const { return m_folders; }
    const Log &log() const { return m_log; }
    const Settings &settings() const { return m_settings; }
    const AdvancedSettings &advancedSettings() const { return m_advanced; }
    const LanguageTexts &texts() const { return m_texts; }
    const LanguageFolder &languageFolder() const { return m_languageFolder; }
    const QString &currentLanguage() const { return m_settings.language; }
    bool isAdministrator() const { return m_administrator; }
    bool startedAtLogon() const { return m_startedAtLogon; }
    // The lines the message pane receives at start, in order: (text, green?).
    const QStringList &pendingMessages() const { return m_pendingMessages; }
    platform::Platform &platform() { return m_platform; }
    RegStore &userStore() { return *m_userStore; }

    // True when the command line after the program path holds "STARTUP" as a whole
    // argument (any letter case, with or without a leading "/" or "-").
    static bool hasStartupSwitch(const QStringList &arguments);

private:
    bool chooseLanguage();

    platform::Platform &m_platform;
    const platform::Clock &m_clock;
    Options m_options;
    platform::UserPrompt *m_prompt = nullptr;
    Folders m_folders;
    Log m_log;
    std::unique_ptr<RegStore> m_userStore;
    Settings m_settings;
    AdvancedSettings m_advanced;
    LanguageFolder m_languageFolder{QString()};
    LanguageTexts m_texts;
    QStringList m_pendingMessages;
    bool m_administrator = false;
    bool m_startedAtLogon = false;
    bool m_stopped = false;
};

} // namespace nct
