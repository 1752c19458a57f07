#pragma once
// The person port without a person: every question is refused ("No", "Cancel") and
// everything that would be shown is written to the log instead.

#include "platform/UserPrompt.h"

namespace nct { class Log; }

namespace nct::platform {

class HeadlessPrompt final : public UserPrompt {
public:
    explicit HeadlessPrompt(const Log &log) : m_log(log) {}

    void beep() override {}
    void errorBox(const QString &text) override;
    void informationBox(const QString &title, const QString &text) override;
    bool confirm(const QString &title, const QString &text) override;
    CheckedAnswer confirmWithCheckBox(const QString &title, const QString &text,
                                      const QString &checkBoxCaption) override;
    bool askPassword(const QString &title, QString *password) override;
    void balloon(const QString &title, const QString &text, PromptIcon icon) override;

private:
    const Log &m_log;
};

} // namespace nct::platform
