#pragma once
// The last parameters used, newest first, kept in "History.txt" (one per line).

#include <QString>
#include <QStringList>

namespace nct {

class Log;

class ParameterHistory {
public:
    static constexpr int kMaxLines = 15;

    ParameterHistory(QString configFolder, const Log &log);

    void load();
    const QStringList &lines() const { return m_lines; }
    // After a successful Add or Modify: the trimmed text goes on top unless it is empty
    // or already there; the 16th line is dropped.
    void add(const QString &text);
    void removeAt(int index);
    void clear();

private:
    void save();

    QString m_path;
    const Log &m_log;
    QStringList m_lines;
};

} // namespace nct
