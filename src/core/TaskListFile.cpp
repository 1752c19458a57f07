#include "core/TaskListFile.h"

#include "core/DueTime.h"
#include "core/TaskColumns.h"
#include "core/TaskList.h"
#include "core/TaskNames.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "util/AtomicFile.h"
#include "util/BackgroundFileWriter.h"
#include "util/FixedFormat.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace nct {

bool addStoredTask(TaskRecord record, TaskList &list, const TaskNames &names, const QDateTime &now)
{
    // Masks of old files, and the day codes 8 and 9 they used.
    if (record.mask == 0) {
        if (record.dayCode == 0)
            record.mask = 127;
        else if (record.dayCode == 8)
            record.mask = 31;
        else if (record.dayCode == 9)
            record.mask = 96;
    }
    if (record.dayCode == 8 || record.dayCode == 9)
        record.dayCode = 0;

    const QTime time = timeOfValue(record.time);
    const quint32 interval =
        record.dayCode == 10
            ? ComputeDueInterval(0, static_cast<qint16>(time.minute()), static_cast<qint16>(time.second()), 0, 0, 10, now)
            : ComputeDueInterval(0, 0, 0, record.mask, record.time, record.dayCode, now);
    if (interval == 0)
        return false;   // its time has passed

    Task task;
    task.name = record.name;
    task.parameter = record.parameter;
    if (record.dayCode < 0 && record.dayCode != -50) {
        const int day = static_cast<int>(std::fabs(record.dayCode));
        if (day < 1 || day > 31)
            return false;
        record.mask = static_cast<qint32>(1u << (day - 1));
    }
    setColumnsFromSchedule(task, {record.dayCode, record.time, record.mask}, list.labels());
    task.tag = static_cast<quint32>(record.mask);
    task.active = record.active;

    const bool turnOn = names.builtInKind(record.name) == TTaskKind::TurnOn;
    list.add(std::move(task), {!turnOn, interval, true});
    return true;
}

TaskRecord recordOf(const Task &task, const ScheduleLabels &labels, QDate today)
{
    const Schedule s = scheduleFromColumns(task, labels, today);
    return {task.name, task.parameter, s.dayCode, s.time, s.mask, task.active};
}

TaskListFile::TaskListFile(QString configFolder, const Log &log, platform::Notices &notices)
    : m_path(QDir(configFolder).filePath(QStringLiteral("Nocturo.cfg"))), m_log(log), m_notices(notices)
{
    m_gather.setSingleShot(true);
    m_gather.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_gather, &QTimer::timeout, [this] { flush(); });
    // Each finished write is announced on this (the main) thread.
    m_writer = std::make_unique<BackgroundFileWriter>(m_path, [this] {
        QMetaObject::invokeMethod(&m_gather, [this] { announceWrites(); }, Qt::QueuedConnection);
    });
}

bool TaskListFile::SaveTaskList(const TaskList &list, QDate today)
{
    if (m_windowMs > 0 && m_sinceWrite.isValid() && m_sinceWrite.elapsed() < m_windowMs) {
        if (m_pending != &list) {
            flush();   // another list (not in the program; in tests) goes first
            m_pending = &list;
            if (m_watched != &list) {
                // Entries about to be dropped wholesale are written before they go.
                QObject::disconnect(m_resetWatch);
                m_resetWatch = QObject::connect(&list, &QAbstractItemModel::modelAboutToBeReset, &m_gather,
                                                [this] { flush(); });
                m_watched = &list;
            }
        }
        m_pendingDay = today;
        if (!m_gather.isActive())
            m_gather.start(int(std::max<qint64>(1, m_windowMs - m_sinceWrite.elapsed())));
        return true;
    }
    return write(list, today);
}

TaskListFile::~TaskListFile()
{
    flush();
}

bool TaskListFile::flush()
{
    m_gather.stop();
    const TaskList *list = m_pending.data();
    m_pending = nullptr;
    bool ok = list ? write(*list, m_pendingDay) : true;
    m_writer->waitIdle();
    ok = announceWrites() && ok;
    return std::exchange(m_writesFailed, false) ? false : ok;
}

// Change notice 0 for every write that reached the disk; a failed one is logged.
bool TaskListFile::announceWrites()
{
    bool ok = true;
    for (const BackgroundFileWriter::Result &result : m_writer->takeResults()) {
        if (result.ok) {
            m_notices.postChangeNotice(static_cast<int>(ChangeNotice::TaskListSaved));
        } else {
            m_log.handled(QStringLiteral("SaveTaskList"), result.error);
            ok = false;
            m_writesFailed = true;
        }
    }
    return ok;
}

bool TaskListFile::write(const TaskList &list, QDate today)
{
    m_sinceWrite.start();
    QList<TaskRecord> records;
    records.reserve(list.count());
    try {
        for (const Task &task : list.tasks())
            records.append(recordOf(task, list.labels(), today));
    } catch (const std::exception &error) {
        m_log.handled(QStringLiteral("SaveTaskList"), QString::fromUtf8(error.what()));
        return false;
    }
    if (m_windowMs > 0) {
        m_writer->submit(packTaskRecords(records));
        return true;
    }
    QString error;
    if (!writeFileAtomically(m_path, packTaskRecords(records), &error)) {
        m_log.handled(QStringLiteral("SaveTaskList"), error);
        return false;
    }
    m_notices.postChangeNotice(static_cast<int>(ChangeNotice::TaskListSaved));
    return true;
}

int TaskListFile::LoadTaskList(TaskList &list, const TaskNames &names, const QDateTime &now)
{
    flush();   // the file holds every change made so far
    QFile file(m_path);
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly)) {
        m_log.handled(QStringLiteral("LoadTaskList"), file.errorString());
        return 0;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    const TaskRecordsRead read = unpackTaskRecords(bytes);
    int added = 0;
    list.beginBulkAdd();
    for (const TaskRecord &record : read.records)
        if (addStoredTask(record, list, names, now))
            ++added;
    list.endBulkAdd();
    if (read.damaged) {
        m_log.handled(QStringLiteral("LoadTaskList"),
                      read.problem + QStringLiteral("; %1 tasks read before the damage").arg(read.records.size()));
        setAside(bytes);
    }
    return added;
}

// Keeps the damaged file's bytes, so that the next save (with fewer tasks) loses nothing.
// Earlier set-aside files are never overwritten; the same damaged file read again (at
// the next start or after a clock change) is kept once.
void TaskListFile::setAside(const QByteArray &bytes)
{
    QString target;
    for (int n = 1; n < 1000 && target.isEmpty(); ++n) {
        const QString candidate =
            m_path + QStringLiteral(".damaged") + (n == 1 ? QString() : QString(QLatin1Char('.') + QString::number(n)));
        QFile existing(candidate);
        if (!existing.exists()) {
            target = candidate;
        } else if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) {
            m_log.write(QStringLiteral("Nocturo.cfg already set aside as ") + QFileInfo(candidate).fileName());
            return;
        }
    }
    QString error = QStringLiteral("no free name to set Nocturo.cfg aside");
    if (!target.isEmpty() && writeFileAtomically(target, bytes, &error))
        m_log.write(QStringLiteral("Nocturo.cfg set aside as ") + QFileInfo(target).fileName());
    else
        m_log.handled(QStringLiteral("LoadTaskList"), error);
}

} // namespace nct
