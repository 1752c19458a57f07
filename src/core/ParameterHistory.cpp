/*
 * Loads, edits and writes the parameter history file. Every change saves at once through an atomic
 * write; failures to write or delete are only logged as handled.
 */
#include "core/ParameterHistory.h"

#include "util/AtomicFile.h"
#include "util/Log.h"
#include "util/Win1252.h"

#include <QDir>
#include <QFile>

namespace nct {

ParameterHistory::ParameterHistory(QString configFolder, const Log &log)
    : m_path(QDir(configFolder).filePath(QStringLiteral("History.txt"))), m_log(log)
{
}

void ParameterHistory::load()
{
    m_lines.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Line endings "\r\n" and "\n" both work; empty lines are skipped, and past kMaxLines the rest
    // of a longer file is ignored.
    const QStringList lines = decodeTextFile(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty() && m_lines.size() < kMaxLines)
            m_lines << line;
    }
}

void ParameterHistory::add(const QString &text)
{
    const QString t = text.trimmed();
    // The duplicate check is on the trimmed text and respects letter case.
    if (t.isEmpty() || m_lines.contains(t))
        return;
    m_lines.prepend(t);
    while (m_lines.size() > kMaxLines)
        m_lines.removeLast();
    save();
}

void ParameterHistory::removeAt(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    save();
}

void ParameterHistory::clear()
{
    m_lines.clear();
    // Clearing deletes the file instead of writing an empty one.
    if (QFile::exists(m_path) && !QFile::remove(m_path))
        m_log.handled(QStringLiteral("History"), QStringLiteral("Cannot delete ") + m_path);
}

void ParameterHistory::save()
{
    QString error;
    if (!writeTextFileAtomically(m_path, m_lines, &error))
        m_log.handled(QStringLiteral("History"), error);
}

} // namespace nct
