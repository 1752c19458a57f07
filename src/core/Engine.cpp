#include "core/Engine.h"

#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/RegStore.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace nct {

namespace {
const QString kRunEntryName = QStringLiteral("Nocturo");

// A command line for an autostart entry's Exec= key: the path quoted when it needs it.
QString startupCommandLine(const QString &executable)
{
    const bool plain = std::all_of(executable.cbegin(), executable.cend(), [](QChar c) {
        return c.isLetterOrNumber() || QStringLiteral("/._-+").contains(c);
    });
    return (plain ? executable : QLatin1Char('"') + executable + QLatin1Char('"')) + QStringLiteral(" /Startup");
}
} // namespace

Engine::Engine(platform::Platform &platform, const platform::Clock &clock, Options options, QObject *parent)
    : QObject(parent), m_platform(platform), m_clock(clock), m_options(std::move(options))
{
}

Engine::~Engine() = default;

bool Engine::hasStartupSwitch(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString a = arguments[i];
        while (a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')))
            a.remove(0, 1);
        if (a.compare(QLatin1String("STARTUP"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Engine::StartResult Engine::start()
{
    // Folders and the log.
    m_folders = resolveFolders(m_options.programFolder, m_options.arguments);
    const platform::SystemInfo &system = m_platform.system();
    m_log = Log(m_folders.log, {system.versionName(), system.servicePackText(), system.is64Bit()}, &m_clock);
    ensureConfigFolder(m_folders, m_log);
    migrateOldFiles(m_folders, m_log);
    m_administrator = system.isAdministrator();

    // Settings.
    m_userStore = std::make_unique<RegStore>(m_folders.userStore, QStringLiteral("HKEY_CURRENT_USER"));
    if (!m_userStore->loadError().isEmpty())
        m_log.handled(QStringLiteral("Settings"), m_userStore->loadError());
    m_settings = Settings{};
    m_settings.downloadDir = m_folders.download;
    const SettingsStore store(*m_userStore, m_log);
    store.readAtStart(m_settings, [this](bool disable) {
        if (!m_platform.settings().setTaskManagerPolicy(disable))
            m_log.handled(QStringLiteral("Policy"), m_platform.lastError());
    });

    // Language: without any language file the program cannot show a word.
    store.readLanguage(m_settings);
    if (!chooseLanguage())
        return StartResult::EndProgram;
    store.readPasswordProt(m_settings);

    m_startedAtLogon = hasStartupSwitch(m_options.arguments);
    if (m_startedAtLogon) {
        const QString user = system.userName();
        m_log.write(QStringLiteral("Login ") + (user.isEmpty() ? QStringLiteral("Unknown") : user));
    } else {
        m_log.write(QStringLiteral("Start"));
    }

    // Automatic start at logon for every user.
    if (m_administrator) {
        const QString command = startupCommandLine(QCoreApplication::applicationFilePath());
        const auto current = m_platform.settings().runEntry(true, kRunEntryName);
        if ((!current || *current != command) && !m_platform.settings().setRunEntry(true, kRunEntryName, command))
            m_log.handled(QStringLiteral("Autorun"), m_platform.lastError());
    }

    store.readPassw(m_settings);

    // Messages left while the program was not running.
    m_pendingMessages = takePendingMessages(m_folders, m_log);
    if (m_options.headless)
        for (const QString &line : std::as_const(m_pendingMessages))
            m_log.write(QStringLiteral("Message: ") + line);

    m_advanced = readAdvancedSettings(m_folders.config);

    if (m_administrator) {
        try {
            store.writeProgramPath(m_folders.program);
        } catch (const RegistryError &error) {
            m_log.handled(QStringLiteral("Settings"), QString::fromStdString(error.what()));
        }
    }
    return StartResult::Running;
}

bool Engine::chooseLanguage()
{
    m_languageFolder = LanguageFolder(m_folders.language);
    const auto chosen = m_languageFolder.startLanguage(m_settings.language);
    if (!chosen) {
        if (m_prompt) {
            m_prompt->beep();
            m_prompt->errorBox(QStringLiteral("The language file not found."));
        }
        m_log.write(QStringLiteral("The language file not found."));
        return false;
    }
    m_settings.language = *chosen;
    QString error;
    if (!m_texts.load(m_languageFolder.filePath(*chosen), &error))
        m_log.handled(QStringLiteral("Language"), error);
    if (m_administrator) {
        try {
            SettingsStore(*m_userStore, m_log).writeLanguage(*chosen);
        } catch (const RegistryError &e) {
            m_log.handled(QStringLiteral("Language"), QString::fromStdString(e.what()));
        }
    }
    return true;
}

void Engine::sessionEnding()
{
    m_platform.notices().postChangeNotice(static_cast<int>(ChangeNotice::ProgramEnds));
    m_log.write(QStringLiteral("Log Off - Unknown reason"));
    stop();
}

void Engine::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_platform.notices().postChangeNotice(static_cast<int>(ChangeNotice::ProgramEnds));
    m_log.write(QStringLiteral("Stop"));
}

} // namespace nct
