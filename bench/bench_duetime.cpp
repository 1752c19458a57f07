// Cost of one due-time computation for each kind of schedule. The list is sorted and the
// remaining times refreshed by computing every task's interval twice a second, so this
// is the per-task cost of those passes. Prints nanoseconds per call; never fails.

#include "core/DueTime.h"
#include "util/FixedFormat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace nct;

namespace {
struct Schedule {
    const char *kind;
    qint16 hours, minutes, seconds;
    qint32 mask;
    double time;
    double dayCode;
};

constexpr int kCalls = 400'000;

// Moments spread over a year and over the day, so that every branch of a rule is taken.
std::vector<QDateTime> moments()
{
    std::vector<QDateTime> out;
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 7, 13));
    for (int i = 0; i < 64; ++i)
        out.push_back(start.addSecs(qint64(i) * 5 * 86400 + qint64(i) * 4111));
    return out;
}
} // namespace

int main()
{
    const double nine = 9.0 / 24.0;
    const double date = toDateValue(QDate(2024, 3, 15));
    const Schedule schedules[] = {
        {"hourly (10)", 0, 30, 15, 0, 0.0, 10.0},
        {"week-day mask (0)", 0, 0, 0, 0x15, nine, 0.0},
        {"working days (8)", 0, 0, 0, 0, nine, 8.0},
        {"weekend (9)", 0, 0, 0, 0, nine, 9.0},
        {"weekly (3)", 0, 0, 0, 0, nine, 3.0},
        {"monthly (-31)", 0, 0, 0, 0, nine, -31.0},
        {"month-day mask (-50)", 0, 0, 0, 1 << 30, nine, -50.0},
        {"once (date)", 1, 30, 0, 0, nine, date},
        {"yearly (date)", 0, 0, 0, 1, nine, date},
        {"yearly 29 Feb", 0, 0, 0, 1, nine, toDateValue(QDate(2024, 2, 29))},
    };
    const std::vector<QDateTime> nows = moments();

    std::printf("%-24s %12s\n", "schedule", "ns/call");
    quint64 sink = 0;
    for (const Schedule &s : schedules) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            sink += ComputeDueInterval(s.hours, s.minutes, s.seconds, s.mask, s.time, s.dayCode,
                                       nows[std::size_t(i) % nows.size()]);
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        const double ns =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / kCalls;
        std::printf("%-24s %12.1f\n", s.kind, ns);
    }
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sink));
    return 0;
}
