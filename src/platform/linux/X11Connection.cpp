#include "platform/linux/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>

#include <X11/Xlib.h>

#include <utility>

namespace nct::platform {

namespace {
// X errors arrive through one handler for the whole process: the first error of each of
// our connections is kept for its owner; other connections get the handler they had.
QHash<Display *, int> &pendingErrors()
{
    static QHash<Display *, int> errors;
    return errors;
}
XErrorHandler previousHandler = nullptr;
XIOErrorHandler previousIOHandler = nullptr;

int onXError(Display *display, XErrorEvent *event)
{
    auto &errors = pendingErrors();
    const auto it = errors.find(display);
    if (it != errors.end()) {
        if (*it == 0)
            *it = event->error_code;
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

// A broken connection of ours is reported by the exit handler below; Xlib's default
// handler would end the program. Other connections keep the handler they had.
int onIOError(Display *display)
{
    if (pendingErrors().contains(display) || !previousIOHandler)
        return 0;
    return previousIOHandler(display);
}

// Called instead of exit() when the server connection breaks: Xlib then fails every
// further request on it, and the owner opens a new connection at its next use.
void onConnectionLost(Display *, void *owner)
{
    static_cast<X11Connection *>(owner)->markLost();
}

// Ours stay the handlers even when another part of the program (Qt's xcb plugin) sets
// its own later: they pass the errors of other connections on.
void installErrorHandlers()
{
    const XErrorHandler current = XSetErrorHandler(onXError);
    if (current != onXError)
        previousHandler = current;
    const XIOErrorHandler currentIO = XSetIOErrorHandler(onIOError);
    if (currentIO != onIOError)
        previousIOHandler = currentIO;
}
} // namespace

X11Connection::X11Connection(QObject *parent) : QObject(parent) {}

X11Connection::~X11Connection() { close(); }

void X11Connection::close()
{
    m_notifier.reset();
    if (m_display)
        m_abandoned << std::exchange(m_display, nullptr);
    for (Display *d : std::as_const(m_abandoned)) {
        XCloseDisplay(d);   // still ours while it closes: its errors stay quiet
        pendingErrors().remove(d);
    }
    m_abandoned.clear();
}

Display *X11Connection::display()
{
    if (m_lost) {
        // A caller may still hold the broken connection: it stays allocated (every call on
        // it now fails at once) until we close, and a new one is opened.
        m_notifier.reset();
        m_abandoned << std::exchange(m_display, nullptr);
        m_lost = false;
    }
    if (m_display) {
        installErrorHandlers();
        return m_display;
    }
    const QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty()) {
        m_error = QStringLiteral("no X11 display");
        return nullptr;
    }
    installErrorHandlers();
    m_display = XOpenDisplay(name.constData());
    if (!m_display) {
        m_error = QStringLiteral("no X11 display");
        return nullptr;
    }
    pendingErrors().insert(m_display, 0);
    XSetIOErrorExitHandler(m_display, onConnectionLost, this);
    // Events are read as they arrive and handed on (or dropped) so that they never pile
    // up. A reply read for some other call can carry events into Xlib's queue, where the
    // socket shows nothing more: the queue is looked at before the event loop sleeps.
    if (QCoreApplication::instance()) {
        m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11Connection::drainEvents);
        if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11Connection::drainQueuedEvents,
                    Qt::UniqueConnection);
    }
    return m_display;
}

void X11Connection::markLost()
{
    m_lost = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
}

void X11Connection::addEventHandler(X11EventHandler *handler)
{
    if (!m_handlers.contains(handler))
        m_handlers << handler;
}

void X11Connection::removeEventHandler(X11EventHandler *handler) { m_handlers.removeAll(handler); }

// A handler may add or remove handlers, or run a nested event loop that drains too.
void X11Connection::drainEvents()
{
    while (m_display && !m_lost && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        const QList<X11EventHandler *> handlers = m_handlers;
        for (X11EventHandler *handler : handlers)
            if (m_handlers.contains(handler))
                handler->x11Event(event);
    }
}

void X11Connection::drainQueuedEvents()
{
    if (m_display && !m_lost && m_notifier && XEventsQueued(m_display, QueuedAlready) > 0)
        drainEvents();
}

unsigned long X11Connection::root()
{
    Display *d = display();
    return d ? DefaultRootWindow(d) : 0;
}

unsigned long X11Connection::atom(const char *name)
{
    Display *d = display();
    return d ? XInternAtom(d, name, False) : 0;
}

int X11Connection::syncAndTakeError()
{
    if (!m_display)
        return 0;
    XSync(m_display, False);
    auto &errors = pendingErrors();
    const auto it = errors.find(m_display);
    return it == errors.end() ? 0 : std::exchange(*it, 0);
}

int X11Connection::takeError()
{
    if (!m_display)
        return 0;
    auto &errors = pendingErrors();
    const auto it = errors.find(m_display);
    return it == errors.end() ? 0 : std::exchange(*it, 0);
}

void X11Connection::flush()
{
    if (m_display)
        XFlush(m_display);
}

} // namespace nct::platform
