#pragma once
// The window manager's side of X11 (EWMH and ICCCM): whether a window manager runs and
// what it supports, its client list, window properties, and requests to activate or
// close a window.

#include <QList>
#include <QString>

namespace nct::platform {

class X11Connection;

class Ewmh {
public:
    explicit Ewmh(X11Connection &x11) : m_x11(x11) {}

    // A window manager runs (its check window is alive) and lists `atomName` as supported.
    bool supports(const char *atomName);
    // The 32-bit items of a property (windows, atoms, cardinals); empty when it is missing.
    QList<unsigned long> longs(unsigned long window, const char *property, unsigned long type);
    // The title: _NET_WM_NAME, else WM_NAME.
    QString title(unsigned long window);
    bool exists(unsigned long window);
    bool viewable(unsigned long window);
    unsigned long activeWindow();

    // Asks the window manager (or, without one, the server) to give `window` the focus;
    // true once the focus is there (waits a moment for the window manager).
    bool activate(unsigned long window);
    // Sends a client message of type `messageType` about `window` to the root window.
    void sendToRoot(unsigned long window, const char *messageType, long l0, long l1 = 0, long l2 = 0);

private:
    X11Connection &m_x11;
};

} // namespace nct::platform
