#pragma once
// The requests that local programs send to the running program: a table from
// (message, code) to the handler that performs it and gives the int32 answer.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>
#include <utility>

namespace nct {

class Engine;

struct LocalRequest {
    enum Message : quint32 { CopyData = 0, TaskControl = 1, Restore = 2 };

    quint32 message = CopyData;
    quint32 code = 0;
    qint64 argument = 0;     // a task id for TaskControl
    QByteArray payload;      // CopyData: the record or the zero-terminated string
};

class RequestHandler {
public:
    // Codes of CopyData.
    enum CopyDataCode : quint32 { AddTask = 0, Unlock = 1, SetIdleTask = 2, AddCustomTask = 3, RemoveCustomTask = 4 };
    // Codes of TaskControl.
    enum TaskControlCode : quint32 { RemoveTask = 0, Deactivate = 1, Activate = 2, Lock = 3 };

    explicit RequestHandler(Engine &engine);

    // The answer: what the handler gives, 0 for an unknown request; an error raised
    // while handling is logged as handled and answered 0.
    int handle(const LocalRequest &request);

    // The text of a zero-terminated single-byte string; without a zero, the whole payload.
    static QString zeroTerminatedText(const QByteArray &payload);

private:
    using Handler = int (RequestHandler::*)(const LocalRequest &);

    int addTask(const LocalRequest &request);
    int unlock(const LocalRequest &request);
    int setIdleTask(const LocalRequest &request);
    int addCustomTask(const LocalRequest &request);
    int removeCustomTask(const LocalRequest &request);
    int removeTask(const LocalRequest &request);
    int deactivateTask(const LocalRequest &request);
    int activateTask(const LocalRequest &request);
    int lock(const LocalRequest &request);
    int restore(const LocalRequest &request);

    int setActive(qint64 id, bool active);

    Engine &m_engine;
    std::map<std::pair<quint32, quint32>, Handler> m_table;
};

} // namespace nct
