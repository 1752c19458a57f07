#pragma once
// One entry of the task list, as its columns show it. The columns are the task's truth:
// the schedule is read back from the Date, Time and Tag columns whenever it is needed.

#include <QString>

namespace nct {

struct Task {
    QString name;        // "Task": the task name in the current language
    QString parameter;   // "Parameter"
    QString dateText;    // "Date": a date "MM/dd/yyyy" or a time-setting label
    QString timeText;    // "Time": "hh:mm:ss", or "XX:mm:ss" for hourly tasks
    int id = 0;          // "ID"
    quint32 tag = 0;     // "Tag": the week-day or month-day mask, 1 for yearly, else 0
    bool active = true;  // the check box

    // The instant the task is next due, in ms since the epoch, computed from the columns
    // whenever its timer is armed, so that the half-second tick compares numbers only.
    qint64 dueAtMs = 0;
    bool beyondHorizon = false;   // due more than 49.71 days ahead: no instant kept

    friend bool operator==(const Task &, const Task &) = default;
};

} // namespace nct
