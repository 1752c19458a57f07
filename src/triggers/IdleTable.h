#pragma once
// The idle table: for every task kind but "Turn On" at most one idle setting (parameter,
// minutes of idle time, on or off), kept in "Power.ini" with the list of applications
// during which idle settings do not fire; and the check that fires them.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <optional>

namespace nct {

struct Services;

struct TIdleTaskEntry {
    QString name;          // the kind's name in the current language, at most 80 characters
    QString parameter;     // at most 255 characters
    qint32 period = 0;     // minutes of idle time
    bool active = false;

    friend bool operator==(const TIdleTaskEntry &, const TIdleTaskEntry &) = default;
};

class LanguageTranslation;

class IdleTable {
public:
    static constexpr int kEntryCount = 27;
    static constexpr int kNameLength = 80;

    explicit IdleTable(Services &services) : m_s(services) {}

    // The 27 kind names in the current language, empty parameter, period 0, off.
    void fillWithKindNames();
    // Loads "Power.ini" over the table: its sections up to "Applications", in order.
    void load();
    // Writes "Power.ini" anew (administrators only) and posts change notice 2.
    bool save();

    const std::array<TIdleTaskEntry, kEntryCount> &entries() const { return m_entries; }
    TIdleTaskEntry &entry(int index) { return m_entries.at(static_cast<size_t>(index)); }
    QStringList &exemptApplications() { return m_exempt; }
    // The first entry whose name equals `name` exactly; -1 when none does.
    int indexOfName(const QString &name) const;
    // Translates every name (a change of language), cut to 80 characters; a name whose
    // translation is empty stays. The table is saved.
    void translateNames(const LanguageTranslation &translation);

    // One idle check of the monitor tick: fires every active entry whose period the
    // idle time has passed since the last check, unless an exempt application runs.
    // The idle seconds only grow during an idle stretch; a drop is new input and starts
    // a new stretch. So each entry fires once per stretch, also when a tick skips the
    // very second. The first reading (and the first after the idle time was unknown or
    // no entry was active) only sets where the stretch stands.
    void check();
    // From now on the table checks by itself, each time at the earliest moment an entry
    // can fire: idle seconds grow by one a second, so an entry's period minus the idle
    // seconds of the last check, or its whole period when the person may have been
    // active since. Between those moments nothing wakes the program.
    void startChecking();
    // Milliseconds from now to the next check; -1 when no entry is active.
    qint64 msToNextCheck() const;
    bool exemptApplicationRunning() const;

    // Names where the idle time comes from in the log; true when it can be read.
    bool logSource();
    // Whether the session tells an idle time at all (the dialog says when not).
    bool idleTimeAvailable() const;

private:
    void checkNow();
    void planNextCheck();

    Services &m_s;
    QTimer m_timer;
    QElapsedTimer m_lastAt;   // when m_lastIdle was read
    bool m_checking = false;
    bool m_readFailed = false;
    std::array<TIdleTaskEntry, kEntryCount> m_entries;
    QStringList m_exempt;
    // The idle seconds of the last check; none before the first.
    std::optional<qint64> m_lastIdle;
};

} // namespace nct
