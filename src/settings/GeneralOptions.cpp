/*
 * Sits between the General Settings dialog and the engine: fill and look read the settings and the
 * platform to build what the dialog shows, and apply writes a form back. fill copies each setting
 * into the form and clears options the system version rules out. apply copies the form into a copy
 * of the settings and checks the values that depend on the system or the file system. It then
 * stores them, changes the language and posts the options-applied notice, in that order.
 */
#include "settings/GeneralOptions.h"

#include "core/Engine.h"
#include "platform/Platform.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace nct {

namespace {
constexpr int kWindows2000 = 10;
constexpr int kVista = 15;
const QString kLanguageSuffix = QStringLiteral(".lng");
} // namespace

GeneralOptions::GeneralOptions(Engine &engine, std::function<bool()> reportsBattery)
    : m_engine(engine), m_reportsBattery(std::move(reportsBattery))
{
}

GeneralOptionsForm GeneralOptions::fill() const
{
    const Settings &s = m_engine.settings();
    GeneralOptionsForm f;
    f.always = s.always;
    f.warn = s.warn;
    f.beepBefore = s.beepBefore;
    f.beep = s.beep;
    f.hidden = s.hidden;
    f.winLirc = s.winLirc;
    f.lowBattery = s.lowBattery;
    f.disCtrlAltDel = s.disCtrlAltDel;
    f.ntService = s.ntService;
    const QString user = m_engine.platform().system().userName();
    // Autorun shows as on only when the stored user name equals the current one, ignoring case; an
    // empty current user name is never a match.
    f.autorunForCurrentUser = !user.isEmpty() && s.autorun4User.compare(user, Qt::CaseInsensitive) == 0;
    f.playWuSong = s.playWuSong;
    f.showCpu = s.showCpu;
    f.showBattery = s.showBattery;
    f.showRemainingTime = s.showRemainingTime;
    f.checkUpdate = s.checkUpdate;
    f.balloonHints = s.balloonHints;
    f.downloadDir = s.downloadDir;
    f.wuSong = s.wuSong;
    f.language = currentLanguage();
    f.color = s.color;
    f.weekend = s.weekend;

    // Options the version rules out are shown off whatever is stored, matching the boxes look()
    // greys: the service below kWindows2000, and the Ctrl+Alt+Del option from kVista on.
    const int version = m_engine.platform().system().versionCode();
    if (version < kWindows2000)
        f.ntService = false;
    if (version >= kVista)
        f.disCtrlAltDel = false;
    return f;
}

GeneralOptionsLook GeneralOptions::look() const
{
    GeneralOptionsLook l;
    l.passwordSet = m_engine.passwordLock().passwordSet();
    const int version = m_engine.platform().system().versionCode();
    platform::SystemSettings &system = m_engine.platform().settings();
    if (version < kWindows2000) {
        l.serviceEnabled = false;
        l.autoLogonWhyNot = QStringLiteral("Automatic logon needs a newer version of the system");
    } else {
        // autoLogonAvailable fills in the reason when it refuses, and the current state is asked
        // for only when autologon is available.
        l.autoLogonEnabled = system.autoLogonAvailable(&l.autoLogonWhyNot);
        l.autoLogonOn = l.autoLogonEnabled && system.autoLogonOn();
    }
    l.disableCtrlEnabled = version < kVista;
    return l;
}

QStringList GeneralOptions::languages() const
{
    return m_engine.languageFolder().languages();
}

QString GeneralOptions::currentLanguage() const
{
    QString name = m_engine.currentLanguage();
    // The suffix is cut ignoring case: "Deutsch.LNG" gives "Deutsch".
    if (name.endsWith(kLanguageSuffix, Qt::CaseInsensitive))
        name.chop(kLanguageSuffix.size());
    return name;
}

std::optional<QString> GeneralOptions::downloadFolder(const QString &typed, const QString &home)
{
    QString path = typed.trimmed();
    // Only "~" and "~/..." are expanded: "~/dl" with home "/home/a" gives "/home/a/dl/", while
    // "~bob/dl" and other relative paths are refused.
    if (path == QLatin1String("~"))
        path = home;
    else if (path.startsWith(QLatin1String("~/")))
        path = home + path.mid(1);
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    const QFileInfo info(path);
    // A missing folder is created here, during the check, so an accepted path exists once this
    // returns.
    if (!info.isDir() && !QDir().mkpath(path))
        return std::nullopt;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

void GeneralOptions::apply(const GeneralOptionsForm &f)
{
    platform::Platform &platform = m_engine.platform();
    Settings s = m_engine.settings();
    s.always = f.always;
    s.warn = f.warn;
    s.beepBefore = f.beepBefore;
    s.beep = f.beep;
    s.hidden = f.hidden;
    s.winLirc = f.winLirc;
    s.lowBattery = f.lowBattery;
    s.disCtrlAltDel = f.disCtrlAltDel;
    s.ntService = f.ntService;
    s.autorun4User = f.autorunForCurrentUser ? platform.system().userName() : QString();
    // The policy follows the form's choice; a failure is logged with the platform's last error,
    // and the setting is stored anyway.
    if (!platform.settings().setTaskManagerPolicy(s.disCtrlAltDel))
        m_engine.log().handled(QStringLiteral("Policy"), platform.lastError());
    s.playWuSong = f.playWuSong;
    s.showCpu = f.showCpu;
    // Stored on only where there is a battery to show.
    s.showBattery = f.showBattery && m_reportsBattery && m_reportsBattery();
    s.checkUpdate = f.checkUpdate;
    s.showRemainingTime = f.showRemainingTime;
    s.balloonHints = f.balloonHints;
    s.color = f.color;
    // An unusable folder leaves the stored download folder as it was instead of clearing it.
    if (const auto folder = downloadFolder(f.downloadDir, QDir::homePath()))
        s.downloadDir = *folder;
    // A song path that is not an existing file is stored empty.
    s.wuSong = QFileInfo(f.wuSong).isFile() ? f.wuSong : QString();
    // Only bits 0 to 6, Monday to Sunday, are kept: 0xFF is stored as 0x7F.
    s.weekend = f.weekend & 0x7f;
    m_engine.changeSettings(s, true, -1);

    // The language changes only when the rebuilt file name differs, comparing case, from the
    // current one; an empty name keeps the current language.
    const QString file = f.language + kLanguageSuffix;
    if (!f.language.isEmpty() && file != m_engine.currentLanguage())
        m_engine.changeLanguage(file);
    // The notice is posted after the settings and the language are in force.
    platform.notices().postChangeNotice(static_cast<int>(ChangeNotice::OptionsApplied));
}

} // namespace nct
