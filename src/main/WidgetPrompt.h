#pragma once
// The person port of the desktop: message boxes, the password dialog and tray balloons.

#include "platform/UserPrompt.h"

#include <functional>

class QWidget;

namespace nct {

class Engine;

class WidgetPrompt final : public platform::UserPrompt {
public:
    using BalloonFunction = std::function<void(const QString &, const QString &, platform::PromptIcon)>;

    explicit WidgetPrompt(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    // The password dialog takes its texts from the engine.
    void setEngine(Engine *engine) { m_engine = engine; }
    // The tray icon shows balloons; without one they are dropped.
    void setBalloonFunction(BalloonFunction f) { m_balloon = std::move(f); }

    void beep() override;
    void errorBox(const QString &text) override;
    void informationBox(const QString &title, const QString &text) override;
    bool confirm(const QString &title, const QString &text) override;
    platform::CheckedAnswer confirmWithCheckBox(const QString &title, const QString &text,
                                                const QString &checkBoxCaption) override;
    void askWithCheckBox(const QString &title, const QString &text, const QString &checkBoxCaption,
                         std::function<void(platform::CheckedAnswer)> done) override;
    bool askPassword(const QString &title, QString *password) override;
    void balloon(const QString &title, const QString &text, platform::PromptIcon icon) override;

private:
    QWidget *m_parent = nullptr;
    Engine *m_engine = nullptr;
    BalloonFunction m_balloon;
};

} // namespace nct
