#pragma once
// Our own connection to the X server named by DISPLAY, opened at first use and kept.
// The engine often runs under QCoreApplication, so Qt's connection cannot be relied on.
// X errors on this connection are caught and reported to the caller, never fatal; when
// the server goes away the connection is dropped and opened anew at the next use.
// Events that arrive on it (the keys of our grabs, keyboard mapping changes) are handed
// to the handlers that asked for them, from the thread's event loop.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

struct _XDisplay;
union _XEvent;
class QSocketNotifier;

namespace nct::platform {

class X11EventHandler {
public:
    virtual ~X11EventHandler() = default;
    // One event read from the connection; called from the event loop, never from inside
    // another call on the connection.
    virtual void x11Event(_XEvent &event) = 0;
};

class X11Connection final : public QObject {
    Q_OBJECT
public:
    explicit X11Connection(QObject *parent = nullptr);
    ~X11Connection() override;

    // The display, or nullptr (with `error()` saying "no X11 display") when there is none.
    _XDisplay *display();
    // The display while one is open and working; never opens one.
    _XDisplay *openDisplay() const { return m_lost ? nullptr : m_display; }
    QString error() const { return m_error; }
    unsigned long root();
    unsigned long atom(const char *name);

    // Waits until the server has handled every request sent so far; returns the X error
    // code of the first failed request since the last call (0 when all succeeded).
    int syncAndTakeError();
    // The same without the wait, right after a request that has a reply: the reply came
    // after the server handled every earlier request, and Xlib has seen their errors.
    int takeError();
    void flush();
    // The server connection broke (called from Xlib's I/O error path).
    void markLost();

    // A handler sees every event of the connection until it is removed.
    void addEventHandler(X11EventHandler *handler);
    void removeEventHandler(X11EventHandler *handler);

private:
    void close();
    void drainEvents();
    void drainQueuedEvents();

    _XDisplay *m_display = nullptr;
    QList<_XDisplay *> m_abandoned;   // broken connections, closed with this object
    QString m_error;
    bool m_lost = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<X11EventHandler *> m_handlers;
};

} // namespace nct::platform
