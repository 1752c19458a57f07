#pragma once
// The log file "nct.log": one CR LF line per entry, appended and never trimmed.
// A write never fails towards the caller; an entry that cannot be written is lost.

#include <QDateTime>
#include <QString>

#include <functional>

namespace nct {

class Log {
public:
    struct Header {
        QString osName;         // first line: "OS: " + osName + " " + servicePack
        QString servicePack;
        bool is64Bit = false;   // second line "OS Bits: 64"
    };

    Log() = default;   // a log without a file: entries go nowhere
    // `now` dates each line; without it the system clock does.
    using NowFunction = std::function<QDateTime()>;
    Log(QString path, Header header, NowFunction now = {});

    // " NCT " for the main program, " Service " for any other executable.
    static QString tagForExecutable(const QString &executableFileName);
    void setTag(const QString &tag) { m_tag = tag; }

    const QString &path() const { return m_path; }

    void write(const QString &message, bool handled = false) const;
    // "<component> <error text>" marked handled: the form of every guarded failure.
    void handled(const QString &component, const QString &errorText) const;

    QString formatLine(const QString &message, bool handled) const;

private:
    QString m_path;
    Header m_header;
    NowFunction m_now;
    QString m_tag = QStringLiteral(" NCT ");
};

} // namespace nct
