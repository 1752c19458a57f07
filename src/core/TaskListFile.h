#pragma once
// "Nocturo.cfg": the task list as 368-byte records, written whole after every change and
// read at start (and after the wall clock was set).
//
// A change after a quiet spell is written at once. Changes that follow each other within
// a short window (a burst of requests from a script) are gathered into one write at the
// end of the window, so that a burst costs one write rather than one per change; the
// list as it stands then is what gets written. Each entry's record is packed when the
// entry changes and kept by the list; a save hands the records to a writer thread, which
// joins, writes, syncs and renames them into place, so that neither packing ten thousand
// entries nor the disk delays a task that is due. A pending write is done before the list is
// reset, before the file is read and when the program ends (flush()).

#include "core/TaskColumns.h"
#include "core/TaskRecord.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

namespace nct {

class BackgroundFileWriter;
class LanguageTexts;
class Log;
class MessagePane;
class TaskList;
class TaskNames;
namespace platform { class Notices; }

// Adds one stored task to the list: completes old masks, computes its interval, drops
// it when its time has passed or it can never come due, and arms its timer ("Turn On"
// has none). True when added; otherwise `whyDropped` says why.
bool addStoredTask(TaskRecord record, TaskList &list, const TaskNames &names, const QDateTime &now,
                   QString *whyDropped = nullptr);

class TaskListFile {
public:
    TaskListFile(QString configFolder, const Log &log, platform::Notices &notices);
    ~TaskListFile();
    TaskListFile(const TaskListFile &) = delete;
    TaskListFile &operator=(const TaskListFile &) = delete;

    const QString &path() const { return m_path; }

    // Writes every entry in list order, then posts change notice 0. When an entry cannot
    // be turned into a record or the file cannot be written, the old file stays whole
    // (logged as handled). Within the gathering window the write is only scheduled, and
    // the answer is true.
    bool SaveTaskList(const TaskList &list, QDate today);
    // Does a scheduled write now and waits for the writer; true when every write since
    // the last flush succeeded.
    bool flush();
    bool hasPendingWrite() const { return m_pending != nullptr; }
    // How long changes are gathered after a write; 0 writes every change at once, on the
    // caller's thread, before SaveTaskList returns.
    void setGatherWindow(int ms) { m_windowMs = ms; }
    static constexpr int kDefaultGatherWindowMs = 25;

    // Where failed writes are shown besides the log: one red line on `pane` when the
    // writes start failing, the next only after one succeeded again. Null: nowhere.
    void showFailuresOn(MessagePane *pane, const LanguageTexts *texts);

    // Reads the file into the list; returns the number of tasks added. A damaged file
    // keeps the tasks read before the damage and is set aside beside itself. Every
    // record that is not added gets a log line with the reason.
    int LoadTaskList(TaskList &list, const TaskNames &names, const QDateTime &now);

private:
    bool write(const TaskList &list, QDate today);
    bool writePending();   // hands a gathered change to the writer, without waiting
    bool announceWrites();
    void writeFailed(const QString &error);
    void setAside(const QByteArray &bytes);

    QString m_path;
    const Log &m_log;
    platform::Notices &m_notices;
    int m_windowMs = kDefaultGatherWindowMs;
    QElapsedTimer m_sinceWrite;
    QTimer m_gather;
    QPointer<const TaskList> m_pending;
    QPointer<const TaskList> m_watched;
    QMetaObject::Connection m_resetWatch;
    QDate m_pendingDay;
    bool m_writesFailed = false;
    MessagePane *m_failurePane = nullptr;
    const LanguageTexts *m_texts = nullptr;
    bool m_failing = false;   // the last write failed
    // Last: it is stopped (waiting for its last write) before the members above go.
    std::unique_ptr<BackgroundFileWriter> m_writer;
};

} // namespace nct
