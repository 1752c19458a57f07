#pragma once
// What a display adds to a run of the program: the application object that draws, the
// windows that answer the engine's questions and show downloads, and the main window with
// its tray icon. It lives in a module of its own (libnctdesktop.so), loaded only when there
// is a display, so that a headless start never maps the widget and drawing libraries.
// The module exports one C function that makes a FrontEnd; the engine's code it calls is
// the program's own, exported by the program.

#include <QString>

#include <functional>
#include <memory>

class QCoreApplication;

namespace nct {

class Application;
class Log;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // The application object (a QApplication) whose event handlers' uncaught errors go to
    // the log given to setLog.
    virtual std::unique_ptr<QCoreApplication> createApplication(int &argc, char **argv) = 0;
    virtual void setLog(const Log *log) = 0;
    // Before the engine starts: its questions and its download windows go to the display.
    virtual void attach(Application &program) = 0;
    // After the start: the main window, waiting in the tray after a logon or shown;
    // `programEnds` runs (queued) when the person ends the program from it.
    virtual void showWindow(bool toTray, std::function<void()> programEnds) = 0;
    // After the event loop and before the engine stops: the windows are gone and the
    // engine shows no more downloads. Safe to call more than once.
    virtual void detach() = 0;
};

// The module's factory: `nct::FrontEnd *nct_front_end_create(const char *programVersion)`;
// nullptr when the module belongs to another version of the program.
inline constexpr char kFrontEndFactory[] = "nct_front_end_create";
using FrontEndFactory = FrontEnd *(*)(const char *programVersion);

// The front end of the installed module (or of the build tree's), or nullptr and `error`.
std::unique_ptr<FrontEnd> loadFrontEnd(QString *error);

} // namespace nct
