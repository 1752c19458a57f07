/*
 * Each prompt method appends a tagged line to shown, then answers from the front of its own script
 * list, one entry per question; an empty list answers No, false or Cancel.
 */
#include "ScriptedPrompt.h"

namespace nct::test {

void ScriptedPrompt::informationBox(const QString &title, const QString &text)
{
    shown << QStringLiteral("info: ") + title + QStringLiteral(": ") + text;
}

bool ScriptedPrompt::confirm(const QString &title, const QString &text)
{
    shown << QStringLiteral("confirm: ") + title + QStringLiteral(": ") + text;
    // takeFirst consumes the answer, so the nth confirm gets the nth scripted entry.
    return answers.isEmpty() ? false : answers.takeFirst();
}

platform::CheckedAnswer ScriptedPrompt::confirmWithCheckBox(const QString &title, const QString &text,
                                                            const QString &)
{
    // Goes through confirm, so it records a confirm line and uses the same answers list; the check
    // box state comes from its own list.
    const bool yes = confirm(title, text);
    return {yes, checkBoxStates.isEmpty() ? false : checkBoxStates.takeFirst()};
}

bool ScriptedPrompt::askPassword(const QString &title, QString *password)
{
    shown << QStringLiteral("password: ") + title;
    if (passwords.isEmpty())
        return false;
    // A null pointer still consumes one scripted password and returns true.
    if (password)
        *password = passwords.takeFirst();
    return true;
}

void ScriptedPrompt::balloon(const QString &title, const QString &text, platform::PromptIcon)
{
    shown << QStringLiteral("balloon: ") + title + QStringLiteral(": ") + text;
}

} // namespace nct::test
