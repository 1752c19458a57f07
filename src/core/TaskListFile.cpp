#include "core/TaskListFile.h"

#include "core/DueTime.h"
#include "core/MessagePane.h"
#include "core/TaskColumns.h"
#include "core/TaskList.h"
#include "core/TaskNames.h"
#include "platform/Platform.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/AtomicFile.h"
#include "util/BackgroundFileWriter.h"
#include "util/DamagedFile.h"
#include "util/FixedFormat.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace nct {

namespace {
// Why a stored schedule can never come due; empty when it can.
QString neverDue(const TaskRecord &record)
{
    const double code = record.dayCode;
    const double day = std::trunc(std::fabs(code));   // a monthly code counts by its whole part
    if (code < 0 && code != -50 && (day < 1 || day > 31))
        return QStringLiteral("day code %1 names no day of the month").arg(code);
    if (code == -50 && (record.mask & 0x7FFFFFFF) == 0)
        return QStringLiteral("no day of the month in mask %1").arg(record.mask);
    if (code == 0 && (record.mask & 0x7F) == 0)
        return QStringLiteral("no week day in mask %1").arg(record.mask);
    return {};
}
} // namespace

bool addStoredTask(TaskRecord record, TaskList &list, const TaskNames &names, const QDateTime &now,
                   QString *whyDropped)
{
    auto drop = [whyDropped](const QString &why) {
        if (whyDropped)
            *whyDropped = why;
        return false;
    };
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
    if (const QString why = neverDue(record); !why.isEmpty())
        return drop(why);

    const QTime time = timeOfValue(record.time);
    const quint32 interval =
        record.dayCode == 10
            ? ComputeDueInterval(0, static_cast<qint16>(time.minute()), static_cast<qint16>(time.second()), 0, 0, 10, now)
            : ComputeDueInterval(0, 0, 0, record.mask, record.time, record.dayCode, now);
    if (interval == 0) {
        const bool oneShot = record.dayCode > 10 && record.mask == 0;
        return drop(oneShot ? QStringLiteral("its time has passed") : QStringLiteral("it never comes due"));
    }

    Task task;
    task.name = record.name;
    task.parameter = record.parameter;
    if (record.dayCode < 0 && record.dayCode != -50) {
        const int day = static_cast<int>(std::fabs(record.dayCode));
        record.mask = static_cast<qint32>(1u << (day - 1));
    }
    setColumnsFromSchedule(task, {record.dayCode, record.time, record.mask}, list.labels());
    task.tag = static_cast<quint32>(record.mask);
    task.active = record.active;

    const bool turnOn = names.is(record.name, TTaskKind::TurnOn);
    list.add(std::move(task), {!turnOn, interval, true});
    return true;
}

TaskListFile::TaskListFile(QString configFolder, const Log &log, platform::Notices &notices)
    : m_path(QDir(configFolder).filePath(QStringLiteral("Nocturo.cfg"))), m_log(log), m_notices(notices)
{
    m_gather.setSingleShot(true);
    m_gather.setTimerType(Qt::PreciseTimer);
    // The end of the window hands the list to the writer and goes on: waiting for the
    // disk here would hold up due tasks and the answers to requests.
    QObject::connect(&m_gather, &QTimer::timeout, [this] { writePending(); });
    // Each finished write is announced on this (the main) thread.
    m_writer = std::make_unique<BackgroundFileWriter>(m_path, [this] {
        QMetaObject::invokeMethod(&m_gather, [this] { announceWrites(); }, Qt::QueuedConnection);
    });
}

bool TaskListFile::SaveTaskList(const TaskList &list, QDate today)
{
    if (m_windowMs > 0 && m_sinceWrite.isValid() && m_sinceWrite.elapsed() < m_windowMs) {
        if (m_pending != &list) {
            writePending();   // another list (not in the program; in tests) goes first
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

bool TaskListFile::writePending()
{
    m_gather.stop();
    const TaskList *list = m_pending.data();
    m_pending = nullptr;
    return list ? write(*list, m_pendingDay) : true;
}

bool TaskListFile::flush()
{
    bool ok = writePending();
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
            m_failing = false;
            m_notices.postChangeNotice(static_cast<int>(ChangeNotice::TaskListSaved));
        } else {
            writeFailed(result.error);
            ok = false;
            m_writesFailed = true;
        }
    }
    return ok;
}

bool TaskListFile::write(const TaskList &list, QDate today)
{
    m_sinceWrite.start();
    // Each entry's packed record is kept by the list until the entry changes: a save
    // repacks only what changed, and the writer thread joins the records.
    QByteArrayList records;
    try {
        records = list.packedRecords(today);
    } catch (const std::exception &error) {
        writeFailed(QString::fromUtf8(error.what()));
        return false;
    }
    if (m_windowMs > 0) {
        m_writer->submit(std::move(records));
        return true;
    }
    QString error;
    if (!writeFileAtomically(m_path, records.join(), &error)) {
        writeFailed(error);
        return false;
    }
    m_failing = false;
    m_notices.postChangeNotice(static_cast<int>(ChangeNotice::TaskListSaved));
    return true;
}

void TaskListFile::showFailuresOn(MessagePane *pane, const LanguageTexts *texts)
{
    m_failurePane = pane;
    m_texts = texts;
}

// Each failure is logged; the pane tells the person once until a write succeeds again,
// so a folder that stays unwritable does not flood it.
void TaskListFile::writeFailed(const QString &error)
{
    m_log.handled(QStringLiteral("SaveTaskList"), error);
    if (std::exchange(m_failing, true) || !m_failurePane)
        return;
    const QString failed = m_texts ? m_texts->text(slot::WordFailed) : QString();
    m_failurePane->append(QFileInfo(m_path).fileName() + QLatin1Char(' ') + failed + QStringLiteral(" - ") + error,
                          MessagePane::Color::Red);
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
    // No list of tasks comes near this size: a bigger file is no task list, and reading
    // it would cost seconds and its size in memory.
    constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    const std::optional<QByteArray> contents = readAtMost(file, kMaxFileSize);
    file.close();
    if (!contents) {
        QString error;
        const QString aside = setFileAside(m_path, &error);
        m_log.handled(QStringLiteral("LoadTaskList"),
                      QStringLiteral("Nocturo.cfg is damaged: larger than 64 MiB; ")
                          + (aside.isEmpty() ? QString(QStringLiteral("not set aside: ") + error)
                                             : QString(QStringLiteral("set aside as ") + QFileInfo(aside).fileName())));
        return 0;
    }
    const QByteArray &bytes = *contents;

    const TaskRecordsRead read = unpackTaskRecords(bytes);
    int added = 0;
    list.beginBulkAdd(static_cast<int>(read.records.size()));
    for (const TaskRecord &record : read.records) {
        QString why;
        if (addStoredTask(record, list, names, now, &why))
            ++added;
        else
            m_log.write(QStringLiteral("Task dropped from Nocturo.cfg: ") + record.name + QStringLiteral(" | ")
                        + record.parameter + QStringLiteral(" - ") + why);
    }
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
