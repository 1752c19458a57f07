#pragma once
// The person port: everything the program asks of or shows to the person at the
// computer. The window build shows real dialogs, the headless build refuses and logs,
// and tests script the answers.

#include <QString>

#include <functional>

namespace nct::platform {

enum class PromptIcon { Information, Warning, Error, Question };

struct CheckedAnswer {
    bool accepted = false;      // Yes / OK
    bool checked = false;       // the "don't ask again" check box
};

class UserPrompt {
public:
    virtual ~UserPrompt() = default;
    virtual void beep() = 0;
    virtual void errorBox(const QString &text) = 0;                       // modal, after a beep by the caller
    virtual void informationBox(const QString &title, const QString &text) = 0; // modal
    virtual bool confirm(const QString &title, const QString &text) = 0;  // Yes / No
    // A question with a check box below the text ("Do not ask again").
    virtual CheckedAnswer confirmWithCheckBox(const QString &title, const QString &text,
                                              const QString &checkBoxCaption) = 0;
    // The same question without waiting for the answer: `done` receives it later, once
    // (at once where nobody is asked). Questions from other computers use it, so that the
    // program goes on serving while the box is open.
    virtual void askWithCheckBox(const QString &title, const QString &text, const QString &checkBoxCaption,
                                 std::function<void(CheckedAnswer)> done)
    {
        done(confirmWithCheckBox(title, text, checkBoxCaption));
    }
    // Asks for the password; returns false on Cancel.
    virtual bool askPassword(const QString &title, QString *password) = 0;
    virtual void balloon(const QString &title, const QString &text, PromptIcon icon) = 0;
};

} // namespace nct::platform
