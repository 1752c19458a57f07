#pragma once
// The line protocol of the infrared server (WinLIRC, or lircd with --listen): one line
// per signal, "<code> <repeat> <button> <remote>\n". The reader cuts the byte stream into
// lines (several lines may come in one arrival, one line in several); the parser takes a
// line apart and tells whether it is a press.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace nct {

struct WinLircPress {
    QString code;     // hexadecimal digits: the binding's section name in "Remote.ini"
    QString repeat;   // "00" for the first signal of a press
    QString button;   // display only
    QString remote;   // display only

    friend bool operator==(const WinLircPress &, const WinLircPress &) = default;
};

// The four fields of one line (without its line feed; a trailing carriage return is
// dropped): the code up to the first blank, the repeat count up to the next, the button
// name up to the next, the remote name is the rest. A missing field comes out empty.
WinLircPress parseWinLircLine(QByteArrayView line);

// The press a line stands for: only a first signal (repeat "00") whose code is one or
// more hexadecimal digits. Repeats, replies of the server ("BEGIN", "SIGHUP", "END", …)
// and anything else give none.
std::optional<WinLircPress> winLircPressOf(QByteArrayView line);

class WinLircLineReader {
public:
    // A line longer than this (without its line feed) is dropped, whether its end has
    // come yet or not: what the reader holds stays below it.
    static constexpr qsizetype kMaxLineLength = 4096;

    struct Output {
        QList<QByteArray> lines;   // complete lines, without their line feeds
        int overlong = 0;          // lines dropped for their length
    };
    // Takes the next bytes of the stream.
    Output feed(QByteArrayView bytes);
    // The bytes of a line whose end has not come yet.
    qsizetype pending() const { return m_partial.size(); }

private:
    QByteArray m_partial;
    bool m_skipping = false;   // in a dropped line, until its line feed
};

} // namespace nct
