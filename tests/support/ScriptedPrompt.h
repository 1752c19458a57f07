#pragma once
// The person port of the tests: records everything shown and answers questions from a
// script (No / Cancel once the script is used up).

#include "platform/UserPrompt.h"

#include <QList>
#include <QStringList>

namespace nct::test {

class ScriptedPrompt final : public platform::UserPrompt {
public:
    // What was shown, in order: "beep", "error: text", "info: title: text",
    // "confirm: title: text", "password: title", "balloon: title: text".
    QStringList shown;

    QList<bool> answers;            // for confirm and confirmWithCheckBox
    QList<bool> checkBoxStates;     // the check box of confirmWithCheckBox
    QStringList passwords;          // for askPassword; an empty script cancels

    void beep() override { shown << QStringLiteral("beep"); }
    void errorBox(const QString &text) override { shown << QStringLiteral("error: ") + text; }
    void informationBox(const QString &title, const QString &text) override;
    bool confirm(const QString &title, const QString &text) override;
    platform::CheckedAnswer confirmWithCheckBox(const QString &title, const QString &text,
                                                const QString &checkBoxCaption) override;
    bool askPassword(const QString &title, QString *password) override;
    void balloon(const QString &title, const QString &text, platform::PromptIcon icon) override;
};

} // namespace nct::test
