#pragma once
// The idle table: for every task kind but "Turn On" at most one idle setting (parameter,
// minutes of idle time, on or off), kept in "Power.ini" with the list of applications
// during which idle settings do not fire; and the check that fires them.

#include <QString>
#include <QStringList>

#include <array>

namespace nct {

struct Services;

struct TIdleTaskEntry {
    QString name;          // the kind's name in the current language, at most 80 characters
    QString parameter;     // at most 255 characters
    qint32 period = 0;     // minutes of idle time
    bool active = false;

    friend bool operator==(const TIdleTaskEntry &, const TIdleTaskEntry &) = default;
};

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
    // Translates every name from one language file to another (a change of language).
    void translateNames(const QString &fromLanguage, const QString &toLanguage);

    // One idle check of the monitor tick: fires every active entry whose period has
    // just been reached, unless an exempt application runs.
    void check();
    bool exemptApplicationRunning() const;

private:
    Services &m_s;
    std::array<TIdleTaskEntry, kEntryCount> m_entries;
    QStringList m_exempt;
    // The idle second of the last firing: an idle stretch fires each entry once.
    qint64 m_firedAtIdleSecond = -1;
};

} // namespace nct
