#pragma once
// The message pane: dated event lines, newest on top, in blue (information), green
// (remote events) or red (failures). The window shows it; headless, nobody does.

#include <QObject>
#include <QString>
#include <QStringList>

namespace nct {

namespace platform { class Clock; }

class MessagePane final : public QObject {
    Q_OBJECT
public:
    enum class Color { Blue, Green, Red };
    struct Line {
        QString text;    // "MM/dd/yyyy, hh:mm:ss : text"
        Color color;
    };

    explicit MessagePane(const platform::Clock &clock, QObject *parent = nullptr);

    void append(const QString &text, Color color);
    void clear();
    const QList<Line> &lines() const { return m_lines; }   // newest first
    QStringList texts() const;

Q_SIGNALS:
    void lineAdded(const nct::MessagePane::Line &line);
    void cleared();

private:
    const platform::Clock &m_clock;
    QList<Line> m_lines;
};

} // namespace nct
