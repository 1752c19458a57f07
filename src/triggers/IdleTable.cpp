/*
 * Keeps the 27 idle entries and the exempt list and stores them in Power.ini: one section per
 * entry, then an Applications section. It also fires an entry when the display's idle seconds pass
 * its period. startChecking sets up a single-shot precise timer once. Each check reads the idle
 * time, sets the task of every threshold crossed, and plans the timer for the earliest moment an
 * active entry can fire next. save also replans while checking, since edited entries move that
 * moment.
 */
#include "triggers/IdleTable.h"

#include "actions/SparedPrograms.h"
#include "core/Services.h"
#include "core/TaskKind.h"
#include "core/TaskNames.h"
#include "core/TaskSetter.h"
#include "platform/Platform.h"
#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "util/IniFile.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <utility>

namespace nct {

namespace {
const QString kApplications = QStringLiteral("Applications");

QString powerIni(const Services &s)
{
    return QDir(s.folders->config).filePath(QStringLiteral("Power.ini"));
}

bool isExistingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}
} // namespace

void IdleTable::fillWithKindNames()
{
    // i counts entries while k skips Turn On, so the kinds fill entries from 0 up with no gap.
    int i = 0;
    for (int k = 0; k < kTaskKindCount; ++k) {
        if (TTaskKind(k) == TTaskKind::TurnOn)
            continue;
        m_entries[static_cast<size_t>(i++)] = {m_s.names->name(TTaskKind(k)).left(kNameLength), {}, 0, false};
    }
}

void IdleTable::load()
{
    const QString path = powerIni(m_s);
    // Without the file the table and the exempt list stay as they were.
    if (!QFile::exists(path))
        return;
    const IniFile ini(path);
    const QStringList sections = ini.sections();
    int n = 0;
    for (const QString &section : sections) {
        // Applications ends the entry sections; sections after it are never read as entries.
        if (section == kApplications)
            break;
        if (n >= kEntryCount) {
            // The table holds 27 entries; further sections are ignored.
            m_s.log->write(QStringLiteral("Idle Time Manager: Power.ini holds more than %1 settings; \"%2\" and the "
                                          "ones after it are ignored")
                               .arg(kEntryCount)
                               .arg(section));
            break;
        }
        // Only the first n entries are overwritten; entries past the sections read keep their
        // earlier contents.
        TIdleTaskEntry &e = m_entries[static_cast<size_t>(n++)];
        e.name = section.left(kNameLength);
        e.parameter = ini.readString(section, QStringLiteral("Param")).left(255);
        e.period = ini.readInteger(section, QStringLiteral("Period"), 0);
        e.active = ini.readBool(section, QStringLiteral("Active"), false);
    }
    m_exempt.clear();
    const QStringList keys = ini.keys(kApplications);
    for (const QString &key : keys) {
        const QString value = ini.readString(kApplications, key);
        // A value that names an existing file is kept as a path. Otherwise the key, a window
        // title, is kept.
        m_exempt << (isExistingFile(value) ? value : key);
    }
}

bool IdleTable::save()
{
    if (m_checking)   // the entries may have changed
        planNextCheck();
    // A non-administrator gets false after the replan, and the file is left untouched.
    if (!m_s.administrator)
        return false;
    IniFile ini(powerIni(m_s));
    // The file is rebuilt from nothing, so sections of emptied or renamed entries disappear.
    ini.clear();
    // A name can hold one section only: the first entry of a name is written.
    QSet<QString> written;
    for (const TIdleTaskEntry &e : m_entries) {
        // Lower-casing makes "Standby" and "standby" one name, as one section holds both.
        if (e.name.isEmpty() || written.contains(e.name.toLower()))
            continue;
        written.insert(e.name.toLower());
        ini.writeString(e.name, QStringLiteral("Param"), e.parameter);
        ini.writeInteger(e.name, QStringLiteral("Period"), e.period);
        ini.writeBool(e.name, QStringLiteral("Active"), e.active);
    }
    for (const QString &app : std::as_const(m_exempt)) {
        if (isExistingFile(app))
            ini.writeString(kApplications, QFileInfo(app).fileName(), app);
        else
            ini.writeString(kApplications, app, app);
    }
    QString error;
    if (!ini.save(&error)) {
        m_s.log->handled(QStringLiteral("IdleTable"), error);
        return false;
    }
    m_s.platform->notices().postChangeNotice(static_cast<int>(ChangeNotice::IdleSettingsSaved));
    return true;
}

int IdleTable::indexOfName(const QString &name) const
{
    // This compare is exact and case-sensitive, unlike the editor's lookups.
    for (int i = 0; i < kEntryCount; ++i)
        if (m_entries[static_cast<size_t>(i)].name == name)
            return i;
    return -1;
}

void IdleTable::translateNames(const LanguageTranslation &translation)
{
    for (TIdleTaskEntry &e : m_entries) {
        if (e.name.isEmpty())
            continue;
        const QString translated = translation.translate(e.name);
        if (!translated.isEmpty())
            e.name = translated.left(kNameLength);
    }
    save();
}

bool IdleTable::exemptApplicationRunning() const
{
    if (m_exempt.isEmpty())
        return false;
    platform::WindowsAndProcesses &windows = m_s.platform->windows();
    const QList<platform::WindowInfo> all = windows.topLevelWindows(false);
    const qint64 own = windows.ownPid();
    for (const QString &app : m_exempt) {
        if (!isExistingFile(app)) {
            // A title entry is matched exactly against every top-level window, including those the
            // program loop below skips.
            for (const platform::WindowInfo &w : all)
                if (w.title == app)
                    return true;
            continue;
        }
        const QString wanted = QFileInfo(app).fileName();
        for (const platform::WindowInfo &w : all) {
            // The desktop's own windows, ours and those of another computer's programs.
            if (w.desktopShell || w.pid == own || w.pid <= 0 || w.otherHost)
                continue;
            const QString exe = windows.processExePath(w.pid);
            // Spared programs never count as a running exempt application.
            if (isSparedProgram(exe))
                continue;
            // Only file names are compared, without regard to case, so the program counts wherever
            // it was started from.
            if (QFileInfo(exe).fileName().compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

bool IdleTable::logSource()
{
    const QString source = m_s.platform->display().idleSource();
    if (source.isEmpty()) {
        m_s.log->write(QStringLiteral("Idle Time Manager: this session tells no idle time; idle settings do not fire"));
        return false;
    }
    m_s.log->write(QStringLiteral("Idle Time Manager: idle time from ") + source);
    return true;
}

bool IdleTable::idleTimeAvailable() const
{
    return m_s.platform->display().idleSeconds().has_value();
}

void IdleTable::startChecking()
{
    // The exchange makes the timer setup and its connection happen on the first call only; later
    // calls just check again.
    if (!std::exchange(m_checking, true)) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { check(); });
    }
    check();
}

void IdleTable::check()
{
    checkNow();
    if (m_checking)
        planNextCheck();
}

qint64 IdleTable::msToNextCheck() const
{
    constexpr qint64 kUnknownRetryMs = 30'000;   // the session may tell an idle time later
    qint64 best = -1;
    for (const TIdleTaskEntry &e : m_entries) {
        if (!e.active || e.period <= 0)
            continue;
        // The first active entry decides when there is no reading. 0 asks for a check at once to
        // take a first reading; after a failed read, the retry waits 30 s.
        if (!m_lastIdle)
            return m_readFailed ? kUnknownRetryMs : 0;
        const qint64 threshold = qint64(e.period) * 60;
        // For period 5 the threshold is 300 s. With 120 s idle at the last check, that is 180 s
        // ahead. At or past 300, the whole 300 s is used, since new input may have restarted the
        // stretch.
        const qint64 secondsAhead = threshold > *m_lastIdle ? threshold - *m_lastIdle : threshold;
        // The time since the reading is subtracted: 180000 ms minus 40000 elapsed gives 140000.
        const qint64 ms = std::max<qint64>(0, secondsAhead * 1000 - m_lastAt.elapsed());
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

void IdleTable::planNextCheck()
{
    const qint64 ms = msToNextCheck();
    // -1 means no entry is active, so the timer stops. Longer waits are clamped to QTimer's int
    // range.
    if (ms < 0)
        m_timer.stop();
    else
        m_timer.start(static_cast<int>(std::min<qint64>(ms, 0x7FFFFFFF)));
}

void IdleTable::checkNow()
{
    // Cleared first, so a good read lifts the 30 s retry.
    m_readFailed = false;
    bool anyActive = false;
    for (const TIdleTaskEntry &e : m_entries)
        anyActive = anyActive || (e.active && e.period > 0);
    // With nothing active the stretch is forgotten, so turning an entry on later starts from a
    // fresh first reading.
    if (!anyActive) {
        m_lastIdle.reset();
        return;
    }
    const std::optional<quint32> reading = m_s.platform->display().idleSeconds();
    if (!reading) {
        m_lastIdle.reset();   // unknown: nothing fires, and no stretch is counted across it
        m_readFailed = true;
        return;
    }
    const qint64 idle = *reading;
    const std::optional<qint64> last = std::exchange(m_lastIdle, idle);
    m_lastAt.start();
    // The first reading only marks where the stretch stands; nothing fires.
    if (!last)
        return;
    // Thresholds passed since the last check: (from, idle]. After a drop the stretch
    // began anew at 0.
    const qint64 from = idle < *last ? 0 : *last;
    if (idle <= from)
        return;
    bool exemptChecked = false;
    for (const TIdleTaskEntry &e : m_entries) {
        if (!e.active || e.period <= 0)
            continue;
        const qint64 threshold = qint64(e.period) * 60;
        if (threshold <= from || threshold > idle)
            continue;
        // Exempt applications are looked up at most once per check, and only when some threshold
        // was crossed.
        if (!exemptChecked) {
            if (exemptApplicationRunning())
                return;   // this stretch's passed thresholds are spent
            exemptChecked = true;
        }
        m_s.log->write(QStringLiteral("---Idle Time Manager---"));
        // Each crossed entry is set with a 1 ms delay.
        TaskSetter(m_s).SetTask(e.name, e.parameter, 1);
    }
}

} // namespace nct
