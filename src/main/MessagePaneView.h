#pragma once
// The message pane `rtMessage`: the engine's message pane as read-only rich text, newest
// line on top, blue for information, green for remote events, red for failures. Its
// pop-up menu clears it.

#include "core/MessagePane.h"

#include <QTextEdit>

namespace nct::gui {

class MessagePaneView final : public QTextEdit {
    Q_OBJECT
public:
    MessagePaneView(MessagePane &pane, QWidget *parent = nullptr);

    void setClearCaption(const QString &caption) { m_clearCaption = caption; }
    // The shown lines, newest first (for tests and the screenshot script).
    QStringList lines() const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void insertLine(const MessagePane::Line &line);

    MessagePane &m_pane;
    QString m_clearCaption = QStringLiteral("Clear");
};

// The colour a line of that kind is written in.
QColor paneColor(MessagePane::Color color);

} // namespace nct::gui
