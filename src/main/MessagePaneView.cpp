/*
 * Shows the engine's message pane as a read-only text edit with the newest line on top. The
 * constructor replays the pane's current lines from last to first, each inserted at the start, so
 * the pane's first line ends up on top. After that, lineAdded feeds insertLine and cleared empties
 * the edit. insertLine caps the document at kMaxBlocks and scrolls back to the top. The pop-up
 * menu clears the pane itself, and the view follows through the cleared signal.
 */
#include "main/MessagePaneView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace nct::gui {

namespace {
// The pane keeps as many lines as the engine does.
constexpr int kMaxBlocks = 1000;
}

QColor paneColor(MessagePane::Color color)
{
    switch (color) {
    case MessagePane::Color::Blue: return QColor(0x00, 0x00, 0xFF);
    case MessagePane::Color::Green: return QColor(0x00, 0x80, 0x00);
    case MessagePane::Color::Red: return QColor(0xFF, 0x00, 0x00);
    }
    return QColor(Qt::black);
}

MessagePaneView::MessagePaneView(MessagePane &pane, QWidget *parent) : QTextEdit(parent), m_pane(pane)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::NoWrap);
    const QList<MessagePane::Line> &existing = m_pane.lines();
    // Reverse order is needed because insertLine always writes at the start of the document: the
    // line inserted last ends up on top.
    for (auto it = existing.crbegin(); it != existing.crend(); ++it)
        insertLine(*it);
    connect(&m_pane, &MessagePane::lineAdded, this, &MessagePaneView::insertLine);
    connect(&m_pane, &MessagePane::cleared, this, &QTextEdit::clear);
}

void MessagePaneView::insertLine(const MessagePane::Line &line)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    QTextCharFormat format;
    format.setForeground(paneColor(line.color));
    // An empty document still has one empty block, which the first line fills. Each later line
    // gets a block break after it, so with "a" shown, inserting "b" leaves "b" above "a".
    const bool empty = document()->isEmpty();
    cursor.insertText(line.text, format);
    if (!empty)
        cursor.insertBlock();
    // Older lines fall off the bottom.
    while (document()->blockCount() > kMaxBlocks) {
        QTextCursor last(document()->lastBlock());
        last.select(QTextCursor::BlockUnderCursor);
        last.removeSelectedText();
    }
    // Scrolling to the top keeps the line just added in view.
    verticalScrollBar()->setValue(0);
}

QStringList MessagePaneView::lines() const
{
    // Without this check, an empty document would report one empty string, because it keeps one
    // empty block.
    if (document()->isEmpty())
        return {};
    QStringList result;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        result << b.text();
    return result;
}

void MessagePaneView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("popMessage"));
    // The action clears the engine's pane, not this widget. The view empties itself through the
    // cleared connection made in the constructor.
    QAction *clear = menu.addAction(m_clearCaption, &m_pane, &MessagePane::clear);
    clear->setObjectName(QStringLiteral("miClearMessages"));
    menu.exec(event->globalPos());
}

} // namespace nct::gui
