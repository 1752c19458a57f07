#pragma once
// What the window lists need to know of many windows at once, read over XCB with every
// request sent before the first reply is awaited: a hundred windows cost about one round
// trip to the X server instead of several hundred. A window that vanishes meanwhile is
// simply missing; its errors never reach Xlib's error handler.

#include <QList>
#include <QString>

namespace nct::platform {

class X11Connection;

struct WindowFacts {
    unsigned long window = 0;
    bool exists = false;
    bool viewable = false;
    bool overrideRedirect = false;
    bool inputOnly = false;
    QString title;            // _NET_WM_NAME, else WM_NAME
    bool titleUnread = false; // WM_NAME in an encoding read through Xlib (compound text)
    qint64 pid = 0;           // _NET_WM_PID; 0 when missing
    QList<unsigned long> types;    // _NET_WM_WINDOW_TYPE
    QList<unsigned long> states;   // _NET_WM_STATE
    QString clientMachine;    // WM_CLIENT_MACHINE
};

// The facts of each of `windows`, in their order; an empty list without a display.
QList<WindowFacts> readWindowFacts(X11Connection &x11, const QList<unsigned long> &windows);

// For the list without a window manager: which of `windows` (the root's children) are a
// program's top-level windows (mapped or not, not override-redirect, not input-only)
// that carry WM_STATE, WM_CLASS or WM_NAME; `framed` gets the others that may be frames.
QList<unsigned long> programWindows(X11Connection &x11, const QList<unsigned long> &windows,
                                    QList<unsigned long> *framed);
// Of `windows`, those that carry WM_STATE.
QList<unsigned long> withWmState(X11Connection &x11, const QList<unsigned long> &windows);

} // namespace nct::platform
