/*
 * Keeps the pane's lines in memory, stamping each with the clock's date and time and announcing
 * every change by signal.
 */
#include "core/MessagePane.h"

#include "platform/Clock.h"
#include "util/FixedFormat.h"

namespace nct {

namespace {
// The pane keeps the newest lines; older ones fall off the bottom.
constexpr qsizetype kMaxLines = 1000;
}

MessagePane::MessagePane(const platform::Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

void MessagePane::append(const QString &text, Color color)
{
    const QDateTime now = m_clock.now();
    Line line{fixedDateText(now.date()) + QStringLiteral(", ") + fixedTimeText(now.time()) + QStringLiteral(" : ") + text,
              color};
    // Prepending and then dropping the last line keeps the list newest first and at most 1000
    // lines long, losing the oldest.
    m_lines.prepend(line);
    if (m_lines.size() > kMaxLines)
        m_lines.removeLast();
    Q_EMIT lineAdded(line);
}

void MessagePane::clear()
{
    m_lines.clear();
    Q_EMIT cleared();
}

QStringList MessagePane::texts() const
{
    QStringList t;
    for (const Line &l : m_lines)
        t << l.text;
    return t;
}

} // namespace nct
