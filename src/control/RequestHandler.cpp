/*
 * Turns a decoded local request into an int answer. The constructor fills a map from (message,
 * code) to member-function pointers, and handle looks up the pair and calls the handler. Restore
 * skips the table, and any exception becomes a logged handled error with the answer 0. Handlers
 * unpack fixed-size records or a zero-terminated single-byte string from the payload. They then
 * act through the engine: task setter, password lock, idle table, custom task store or task list.
 */
#include "control/RequestHandler.h"

#include "control/CustomTasks.h"
#include "core/CustomTaskRequest.h"
#include "core/Engine.h"
#include "core/IdleTaskRequest.h"
#include "core/TaskRequest.h"
#include "platform/Platform.h"
#include "settings/ConfigFolder.h"
#include "triggers/IdleTable.h"

#include <QDir>
#include "platform/Clock.h"
#include "util/Win1252.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace nct {

namespace {
const QString kComponent = QStringLiteral("LocalRequest");

// A zero-terminated single-byte string; without a zero the whole payload is the text.
QString zeroTerminated(const QByteArray &payload)
{
    // "abc\0xyz" gives "abc"; a payload without a zero is taken whole.
    const qsizetype end = payload.indexOf('\0');
    return fromWin1252(end < 0 ? QByteArrayView(payload) : QByteArrayView(payload).first(end));
}
} // namespace

RequestHandler::RequestHandler(Engine &engine) : m_engine(engine)
{
    using M = LocalRequest::Message;
    // A pair missing from this table, such as (TaskControl, 4), is answered 0.
    m_table = {
        {{M::CopyData, AddTask}, &RequestHandler::addTask},
        {{M::CopyData, Unlock}, &RequestHandler::unlock},
        {{M::CopyData, SetIdleTask}, &RequestHandler::setIdleTask},
        {{M::CopyData, AddCustomTask}, &RequestHandler::addCustomTask},
        {{M::CopyData, RemoveCustomTask}, &RequestHandler::removeCustomTask},
        {{M::TaskControl, RemoveTask}, &RequestHandler::removeTask},
        {{M::TaskControl, Deactivate}, &RequestHandler::deactivateTask},
        {{M::TaskControl, Activate}, &RequestHandler::activateTask},
        {{M::TaskControl, Lock}, &RequestHandler::lock},
    };
}

QString RequestHandler::zeroTerminatedText(const QByteArray &payload)
{
    return zeroTerminated(payload);
}

int RequestHandler::handle(const LocalRequest &request)
{
    try {
        // The restore request carries no code: any value means the same.
        if (request.message == LocalRequest::Restore)
            return restore(request);
        const auto it = m_table.find({request.message, request.code});
        return it == m_table.end() ? 0 : (this->*(it->second))(request);
    } catch (const std::exception &error) {
        // The exception's text is logged; other thrown values log "Unknown error".
        m_engine.log().handled(kComponent, QString::fromUtf8(error.what()));
    } catch (...) {
        m_engine.log().handled(kComponent, QStringLiteral("Unknown error"));
    }
    return 0;
}

int RequestHandler::addTask(const LocalRequest &request)
{
    // A short payload answers 0; bytes beyond the record are ignored.
    if (request.payload.size() < TTaskRequest::kSize)
        return 0;
    auto unpacked = TTaskRequest::unpack(QByteArrayView(request.payload).first(TTaskRequest::kSize));
    if (!unpacked)
        return 0;
    TTaskRequest task = *unpacked;
    // For kinds 5 to 7 the mask is taken from weekDay; only kind 8 converts weekDay itself.
    if (task.kind >= 5 && task.kind <= 7) {
        task.mask = task.weekDay;
    } else if (task.kind == 8) {
        // The sender gives a one-bit mask (bit 0 Monday); the rule wants 1 = Monday.
        if (task.weekDay <= 0)
            throw std::domain_error("Invalid floating point operation");
        // A mask of 4 (bit 2) gives log2 2, so 3. A mask that is not a power of two rounds: 6
        // gives about 2.585, so 4.
        task.weekDay = static_cast<qint32>(std::lround(std::log2(static_cast<double>(task.weekDay)))) + 1;
    }
    return m_engine.setter().SetTaskFromRequest(task);
}

int RequestHandler::unlock(const LocalRequest &request)
{
    PasswordLock &lock = m_engine.passwordLock();
    // Answers: -3 when no password is set, -2 for a wrong one, 1 when unlocked.
    if (!lock.passwordSet())
        return -3;
    if (!lock.check(zeroTerminated(request.payload)))
        return -2;
    lock.unlock();
    return 1;
}

// Changes one entry of the idle table, found by its name in the current language.
int RequestHandler::setIdleTask(const LocalRequest &request)
{
    // Checked in order: -12 without administrator rights, -8 while the power manager is locked,
    // then 0 for a short or unreadable record.
    if (!m_engine.isAdministrator())
        return -12;
    if (m_engine.passwordLock().guards(PasswordLock::PowerManager))
        return -8;
    if (request.payload.size() < TIdleTaskRequest::kSize)
        return 0;
    const auto idle = TIdleTaskRequest::unpack(QByteArrayView(request.payload).first(TIdleTaskRequest::kSize));
    if (!idle)
        return 0;
    // The sender names the task in English; the table is looked up by its name in the current
    // language.
    const QString name = m_engine.languageFolder().TranslateTaskName(idle->name, QStringLiteral("English.lng"),
                                                                     m_engine.currentLanguage());
    const TaskNames &names = m_engine.taskNames();
    const int version = m_engine.platform().system().versionCode();
    // -6 for these two kinds on the 9x family; -7 below when the download folder is not ready.
    if ((names.builtInKindExact(name) == TTaskKind::LockComputer || names.builtInKindExact(name) == TTaskKind::SendMessage)
        && is9xFamily(version))
        return -6;
    if (names.builtInKindExact(name) == TTaskKind::Download
        && !downloadFolderReady(m_engine.settings().downloadDir, m_engine.folders(), m_engine.log(),
                                m_engine.platform().isSimulated()))
        return -7;
    // No idle service, or a name not in the table, answers 0.
    if (!m_engine.services().idle)
        return 0;
    IdleTable &table = *m_engine.services().idle;
    const int index = table.indexOfName(name);
    if (index < 0)
        return 0;
    TIdleTaskEntry &entry = table.entry(index);
    entry.parameter = idle->parameter;
    entry.period = idle->period;
    // A period of 0 leaves the entry inactive whatever the request says.
    entry.active = idle->active && idle->period != 0;
    table.save();
    return 1;
}

int RequestHandler::addCustomTask(const LocalRequest &request)
{
    if (request.payload.size() < TCustomTaskRequest::kSize)
        return 0;
    const auto task = TCustomTaskRequest::unpack(QByteArrayView(request.payload).first(TCustomTaskRequest::kSize));
    if (!task)
        return 0;
    return CustomTasks(m_engine.folders().config, m_engine.taskNames(), m_engine.log(), m_engine.platform())
        .AddCustomTask(*task);
}

int RequestHandler::removeCustomTask(const LocalRequest &request)
{
    // No size check is needed; an empty payload gives an empty name, which answers -2.
    return CustomTasks(m_engine.folders().config, m_engine.taskNames(), m_engine.log(), m_engine.platform())
        .RemoveCustomTask(zeroTerminated(request.payload));
}

int RequestHandler::removeTask(const LocalRequest &request)
{
    TaskList &list = m_engine.tasks();
    // Checked before narrowing, so an id such as 2^32 answers 0 instead of wrapping to another
    // task.
    if (request.argument <= 0 || request.argument > std::numeric_limits<int>::max())
        return 0;
    const int index = list.indexOfId(static_cast<int>(request.argument));
    if (index < 0)
        return 0;
    m_engine.removeTaskAt(index);
    // Unlike activation, removal saves the task list at once.
    m_engine.saveTaskList();
    return 1;
}

int RequestHandler::deactivateTask(const LocalRequest &request)
{
    return setActive(request.argument, false);
}

int RequestHandler::activateTask(const LocalRequest &request)
{
    return setActive(request.argument, true);
}

// The check box and the timer's "P" change together, so that the next due time already
// follows the new state; the file is not saved.
int RequestHandler::setActive(qint64 id, bool active)
{
    TaskList &list = m_engine.tasks();
    // The same range check as removeTask, for the same reason.
    if (id <= 0 || id > std::numeric_limits<int>::max())
        return 0;
    const int index = list.indexOfId(static_cast<int>(id));
    if (index < 0)
        return 0;
    list.setActive(index, active);
    return 1;
}

int RequestHandler::lock(const LocalRequest &)
{
    // A lock that cannot be set (lock() false) answers -3.
    return m_engine.passwordLock().lock() ? 1 : -3;
}

int RequestHandler::restore(const LocalRequest &)
{
    // Always answers 1; the signal only asks the main window to restore.
    Q_EMIT m_engine.restoreRequested();
    return 1;
}

} // namespace nct
