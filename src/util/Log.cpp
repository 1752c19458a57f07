/*
 * Formats and appends log lines. write() builds one line through formatLine() and appends it,
 * after the OS header lines when the file is new; handled() is write() with the handled mark.
 */
#include "util/Log.h"

#include "util/FixedFormat.h"
#include "util/Version.h"

#include <QFile>
#include <QFileInfo>

namespace nct {

Log::Log(QString path, Header header, NowFunction now)
    : m_path(std::move(path)), m_header(std::move(header)), m_now(std::move(now))
{
}

QString Log::tagForExecutable(const QString &executableFileName)
{
    const QString name = QFileInfo(executableFileName).fileName().toLower();
    // The comparison uses the lower-cased file name, so "C:/Apps/Nocturo.EXE" also gives " NCT ".
    return (name == QLatin1String("nocturo") || name == QLatin1String("nocturo.exe"))
               ? QStringLiteral(" NCT ")
               : QStringLiteral(" Service ");
}

QString Log::formatLine(const QString &message, bool handled) const
{
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    // The tag carries its own blanks, so the line reads date, ", ", time, tag, version, " - " and
    // then the message.
    QString line = fixedDateText(now.date()) + QStringLiteral(", ") + fixedTimeText(now.time())
                   + m_tag + programVersionText() + QStringLiteral(" - ") + message;
    if (handled)
        line += QStringLiteral(" - handled");
    return line;
}

void Log::write(const QString &message, bool handled) const
{
    if (m_path.isEmpty())
        return;
    try {
        QFile file(m_path);
        // This is checked before open(), which creates the file, so the header goes only into a
        // new file.
        const bool fresh = !file.exists();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        QByteArray bytes;
        if (fresh) {
            bytes += "OS: " + m_header.osName.toUtf8() + ' ' + m_header.servicePack.toUtf8() + "\r\n";
            if (m_header.is64Bit)
                bytes += "OS Bits: 64\r\n";
        }
        bytes += formatLine(message, handled).toUtf8() + "\r\n";
        file.write(bytes);   // one write: an O_APPEND write of a line is not interleaved
    } catch (...) {
        // The log never fails towards its caller.
    }
}

void Log::handled(const QString &component, const QString &errorText) const
{
    write(component + QLatin1Char(' ') + errorText, true);
}

} // namespace nct
