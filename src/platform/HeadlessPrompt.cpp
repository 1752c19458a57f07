/*
 * Answers every UserPrompt call without a window. Titles and texts are flattened to one line and
 * written to the log, each question is answered no, and a password request is cancelled with the
 * password left untouched.
 */
#include "platform/HeadlessPrompt.h"

#include "util/Log.h"

namespace nct::platform {

namespace {
QString oneLine(QString text)
{
    // "a\r\nb" becomes "a  b", so each logged message stays on one log line.
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}
} // namespace

void HeadlessPrompt::errorBox(const QString &text)
{
    m_log.write(QStringLiteral("Headless: error not shown: ") + oneLine(text));
}

void HeadlessPrompt::informationBox(const QString &title, const QString &text)
{
    m_log.write(QStringLiteral("Headless: message not shown: ") + oneLine(title) + QStringLiteral(": ")
                + oneLine(text));
}

bool HeadlessPrompt::confirm(const QString &title, const QString &text)
{
    m_log.write(QStringLiteral("Headless: question answered No: ") + oneLine(title) + QStringLiteral(": ")
                + oneLine(text));
    return false;
}

CheckedAnswer HeadlessPrompt::confirmWithCheckBox(const QString &title, const QString &text, const QString &)
{
    // The check box always comes back unchecked, and its caption is not logged.
    return {confirm(title, text), false};
}

bool HeadlessPrompt::askPassword(const QString &title, QString *)
{
    m_log.write(QStringLiteral("Headless: password request cancelled: ") + oneLine(title));
    // The password pointer is never written, so the caller's string keeps its value.
    return false;
}

void HeadlessPrompt::balloon(const QString &, const QString &, PromptIcon)
{
    // Balloons repeat what the log and the message pane already hold.
}

} // namespace nct::platform
