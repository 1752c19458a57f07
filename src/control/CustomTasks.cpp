/*
 * Reads and writes the custom task file through IniFile, opening it afresh on each call, so
 * nothing is cached between calls. Writers answer with int codes and log failures as handled, so
 * exceptions do not leave AddCustomTask or RemoveCustomTask. PerformCustomTask reads a task back
 * and hands its library and function to the platform launcher. currentKindList merges the stored
 * names with the built-in and keyboard names.
 */
#include "control/CustomTasks.h"

#include "core/Engine.h"
#include "core/TaskNames.h"
#include "platform/Platform.h"
#include "util/IniFile.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <exception>

namespace nct {

namespace {
const QString kDll = QStringLiteral("Dll");
const QString kMethod = QStringLiteral("Method");

QString errorText(const std::exception &error) { return QString::fromUtf8(error.what()); }
} // namespace

CustomTasks::CustomTasks(QString configFolder, const TaskNames &names, const Log &log,
                         platform::Platform &platform)
    : m_configFolder(std::move(configFolder)), m_names(names), m_log(log), m_platform(platform)
{
}

QString CustomTasks::filePath() const
{
    return QDir(m_configFolder).filePath(QStringLiteral("CustomTasks.ini"));
}

QStringList CustomTasks::CustomTaskNames() const
{
    if (!QFile::exists(filePath()))
        return {};
    QStringList names = IniFile(filePath()).sections();
    // Stable, so names equal apart from case keep the file's order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

TCustomTaskRequest CustomTasks::ReadCustomTask(const QString &name) const
{
    // An empty name or a missing file gives a default request whose empty name means no such task.
    if (name.isEmpty() || !QFile::exists(filePath()))
        return {};
    const IniFile ini(filePath());
    if (!ini.sectionExists(name))
        return {};
    // The section's own spelling of the name, as the file holds it.
    const QStringList sections = ini.sections();
    const auto it = std::find_if(sections.cbegin(), sections.cend(), [&](const QString &s) {
        return s.compare(name, Qt::CaseInsensitive) == 0;
    });
    // If the file holds "[Backup]" and "backup" is asked for, the name is "Backup" and the values
    // are read under "backup". Without a case-insensitive match, the asked spelling is kept.
    return {it != sections.cend() ? *it : name, ini.readString(name, kDll), ini.readString(name, kMethod)};
}

int CustomTasks::AddCustomTask(const TCustomTaskRequest &task)
{
    try {
        // Checked in this order, the first hit gives the code; the name is used as given,
        // untrimmed.
        if (m_names.builtInKind(task.name))
            return -2;
        if (m_names.isKeyboardTask(task.name))
            return -3;
        IniFile ini(filePath());
        if (ini.sectionExists(task.name))
            return -4;
        ini.writeString(task.name, kDll, task.dll);
        ini.writeString(task.name, kMethod, task.method);
        QString error;
        if (!ini.save(&error)) {
            m_log.handled(QStringLiteral("AddCustomTask"), error);
            return 0;
        }
        return 1;
    } catch (const std::exception &error) {
        m_log.handled(QStringLiteral("AddCustomTask"), errorText(error));
    }
    return 0;
}

int CustomTasks::RemoveCustomTask(const QString &name)
{
    try {
        // A missing file and a missing section both answer -2.
        if (name.isEmpty() || !QFile::exists(filePath()))
            return -2;
        IniFile ini(filePath());
        if (!ini.sectionExists(name))
            return -2;
        ini.eraseSection(name);
        QString error;
        if (!ini.save(&error)) {
            m_log.handled(QStringLiteral("RemoveCustomTask"), error);
            return 0;
        }
        return 1;
    } catch (const std::exception &error) {
        m_log.handled(QStringLiteral("RemoveCustomTask"), errorText(error));
    }
    return 0;
}

bool CustomTasks::PerformCustomTask(const QString &name)
{
    const TCustomTaskRequest task = ReadCustomTask(name);
    // The && skips the launcher when the task could not be read, which is logged as a failure too.
    const bool ok = !task.name.isEmpty() && m_platform.launcher().callLibraryFunction(task.dll, task.method);
    if (!ok)
        m_log.write(name + QStringLiteral(" failed"));
    return ok;
}

QList<KindListEntry> currentKindList(Engine &engine)
{
    platform::Platform &platform = engine.platform();
    // A temporary store serves only to list the custom task names.
    const CustomTasks custom(engine.folders().config, engine.taskNames(), engine.log(), platform);
    return kindListEntries(engine.taskNames(), platform.system().versionCode(), platform.system().isElevated(),
                           engine.taskNames().keyboardTaskNames(), custom.CustomTaskNames());
}

} // namespace nct
