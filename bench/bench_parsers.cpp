// Figures for the readers of the list and settings files at scale: an INI file of 50 000
// sections ("Keyboard.ini"), one section of 50 000 keys ("Power.ini"), and the ".reg"
// store with 50 000 sibling keys; each read whole, then one lookup. Prints medians of the
// thread's CPU time (so that other work on a shared machine does not count); never fails.

#include "settings/RegStore.h"
#include "util/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace nct;

namespace {

constexpr int kCount = 50000;

// Runs `work` `runs` times and returns the median in microseconds; with 5 runs that is the third
// smallest after sorting, and an even count takes the upper middle.
double medianMicroseconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    // Thread CPU time, not wall time, so time the thread spends waiting or descheduled is not
    // counted.
    const auto cpuNs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    };
    for (int i = 0; i < runs; ++i) {
        const double start = cpuNs();
        work();
        // Nanoseconds divided by 1000 give microseconds.
        times.push_back((cpuNs() - start) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A failed open or short write is only reported; the benchmark goes on with whatever file exists.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The time of one lookup among many, in nanoseconds, over names asked in turn.
template<typename Lookup>
double nanosecondsPerLookup(const Lookup &lookup)
{
    // 200 000 lookups against 50 000 names, so each name is asked about four times per run.
    constexpr int kLookups = 200000;
    int found = 0;
    // Stepping by 7919, a prime that shares no factor with 50 000, visits all 50 000 indices in a
    // scattered order before any repeats: i = 7 gives 55 433 % 50 000 = 5433. The largest product,
    // 199 999 × 7919, still fits in an int.
    const double us = medianMicroseconds(5, [&] {
        for (int i = 0; i < kLookups; ++i)
            found += lookup((i * 7919) % kCount) ? 1 : 0;
    });
    // A count of zero means none of the asked names matched.
    if (found == 0)
        std::fprintf(stderr, "nothing found\n");
    // Microseconds per run times 1000 over the lookup count: 20 000 µs gives 100 ns per lookup.
    return us * 1000.0 / kLookups;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString keyboard = dir.filePath(QStringLiteral("Keyboard.ini"));
    const QString power = dir.filePath(QStringLiteral("Power.ini"));
    const QString store = dir.filePath(QStringLiteral("HKCU.reg"));

    // Each section is three CRLF lines and a blank line.
    QByteArray sections;
    for (int i = 0; i < kCount; ++i)
        sections += "[Keyboard Task " + QByteArray::number(i) + "]\r\nKeys=Ctrl+Alt+" + QByteArray::number(i % 10)
                    + "\r\nWindow=Untitled\r\n\r\n";
    write(keyboard, sections);
    QByteArray keys = "[Power]\r\n";
    for (int i = 0; i < kCount; ++i)
        keys += "Entry" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    write(power, keys);
    QByteArray reg = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (int i = 0; i < kCount; ++i)
        reg += "[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Key" + QByteArray::number(i) + "]\r\n\"Value\"=dword:00000001\r\n\r\n";
    write(store, reg);

    // Building and dropping an IniFile is the timed read; the size is whole kilobytes by integer
    // division, and the microsecond median divided by 1000 prints as milliseconds.
    std::printf("%d sections in one INI file (%lld KB): read %.1f ms\n", kCount, qlonglong(sections.size() / 1024),
                medianMicroseconds(5, [&] { IniFile ini(keyboard); }) / 1000.0);
    const IniFile ini(keyboard);
    std::printf("  one section looked up among them: %.0f ns\n", nanosecondsPerLookup([&](int i) {
                    // Names are asked in lower case while the file holds "Keyboard Task N".
                    return ini.sectionExists(QStringLiteral("keyboard task ") + QString::number(i));
                }));

    std::printf("%d keys in one INI section (%lld KB): read %.1f ms\n", kCount, qlonglong(keys.size() / 1024),
                medianMicroseconds(5, [&] { IniFile p(power); }) / 1000.0);
    const IniFile p(power);
    std::printf("  one key looked up among them: %.0f ns\n", nanosecondsPerLookup([&](int i) {
                    // Section and key are asked in a case other than the file's "[Power]" and
                    // "EntryN".
                    return p.valueExists(QStringLiteral("power"), QStringLiteral("ENTRY") + QString::number(i));
                }));

    std::printf("%d sibling keys in the .reg store (%lld KB): read %.1f ms\n", kCount, qlonglong(reg.size() / 1024),
                medianMicroseconds(5, [&] {
                    // The timed work is construction plus reload, so both count toward the read.
                    RegStore s(store, QStringLiteral("HKEY_CURRENT_USER"));
                    s.reload();
                }) / 1000.0);
    RegStore s(store, QStringLiteral("HKEY_CURRENT_USER"));
    s.reload();
    std::printf("  one key looked up among them: %.0f ns\n", nanosecondsPerLookup([&](int i) {
                    return s.keyExists(QStringLiteral("software\\vorn soft\\key") + QString::number(i));
                }));
    // Writing 2 and then 1 leaves the value as it was, so each run starts from the same store.
    std::printf("  one value written (the whole store saved): %.1f ms\n", medianMicroseconds(5, [&] {
                    s.writeInteger(QStringLiteral("Software\\Vorn Soft\\Key1"), QStringLiteral("Value"), 2);
                    s.writeInteger(QStringLiteral("Software\\Vorn Soft\\Key1"), QStringLiteral("Value"), 1);
                }) / 2000.0);
    return 0;
}
