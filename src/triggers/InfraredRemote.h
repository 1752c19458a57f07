#pragma once
// What a press of an infrared remote's button does. While the Remote dialog is open (it
// sets itself as the learner) the press is taught to the dialog; otherwise "Remote.ini"
// names the task the button sets, due at once (2 ms). A program locked down for lack of
// administrator rights shows why and does nothing. Every press passes the trigger gate.

#include "triggers/WinLircLine.h"

#include <functional>

namespace nct {

class Engine;

class InfraredRemote {
public:
    static constexpr quint32 kIntervalMs = 2;

    explicit InfraredRemote(Engine &engine) : m_engine(engine) {}

    // The Remote dialog while it is open; cleared with {}.
    using Learner = std::function<void(const WinLircPress &)>;
    void setLearner(Learner learner) { m_learner = std::move(learner); }
    bool isLearning() const { return static_cast<bool>(m_learner); }

    // One press (the first signal of a button). False when the gate dropped it.
    bool press(const WinLircPress &press);

private:
    void handle(const WinLircPress &press);
    void setBoundTask(const QString &code);

    Engine &m_engine;
    Learner m_learner;
};

} // namespace nct
