// The settings dialogs and a change of language, on an engine with the simulated
// platform and the offscreen window system: opening General Settings (created, filled
// and shown; goal ≤ 30 ms), switching English ↔ German with 1 000 tasks (goal ≤ 50 ms),
// and one password check against a stored hash of the program's own strength (the cost
// of the hash, on purpose). Prints medians and extremes; never fails for speed.

#include "app/Application.h"
#include "core/Engine.h"
#include "core/TaskSetter.h"
#include "main/TfrmNocturo.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "settings/GeneralOptions.h"
#include "settings/PasswordLock.h"
#include "settings/TfrmOptions.h"
#include "triggers/Monitors.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace nct;

namespace {

struct Figures {
    std::vector<double> ms;
    void print(const char *what, const char *goal)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("%s: median %.2f ms, min %.2f ms, max %.2f ms over %zu (%s)\n", what, ms[ms.size() / 2], ms.front(),
                    ms.back(), ms.size(), goal);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);

    platform::SimPlatform sim;
    const platform::SystemClock clock;
    Application program(sim, clock,
                        {QCoreApplication::applicationDirPath(), {QStringLiteral("bench"), QStringLiteral("--config"), config},
                         true, {}});
    if (program.start() != Engine::StartResult::Running) {
        std::fputs("bench_options: the engine did not start (language files beside the program?)\n", stderr);
        return 1;
    }
    Engine &engine = program.engine();
    engine.taskFile().setGatherWindow(0);
    TfrmNocturo window(program, {false});
    window.show();
    QCoreApplication::processEvents();

    Figures open;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        GeneralOptions options(engine, [&program] { return program.monitors().reportsBattery(); });
        TfrmOptions dialog(engine, options, {}, &window);
        dialog.show();
        QCoreApplication::processEvents();
        open.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        dialog.hide();
    }
    open.print("General Settings opened and shown", "goal <= 30 ms");

    // 1 000 weekly and daily tasks of two kinds.
    for (int i = 0; i < 1000; ++i) {
        EntryForm form;
        form.kindName = engine.taskNames().name(i % 2 ? TTaskKind::Beep : TTaskKind::TurnOff);
        form.timeSetting = i % 2 ? 5 : 8;
        form.time = QTime(i % 24, i % 60);
        form.weekDayMask = 0x7f;
        form.weekDayIndex = i % 7;
        engine.setter().SetTask(form);
    }
    Figures language;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        engine.changeLanguage(i % 2 ? QStringLiteral("English.lng") : QStringLiteral("German.lng"));
        language.ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%d tasks\n", engine.tasks().count());
    language.print("language switched with the main window open", "goal <= 50 ms");

    PasswordLock &lock = engine.passwordLock();
    lock.setPassword(QStringLiteral("bench password"), 1031);
    Figures check;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        if (!lock.check(QStringLiteral("bench password")))
            return 1;
        check.ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    check.print("one password check (Argon2id, interactive strength)", "the hash's own cost");
    return 0;
}
