#include "platform/linux/Ewmh.h"

#include "platform/linux/X11Connection.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace nct::platform {

namespace {
constexpr long kSourcePager = 2;   // EWMH: the request comes on behalf of the user
}

QList<unsigned long> Ewmh::longs(unsigned long window, const char *property, unsigned long type)
{
    Display *d = m_x11.display();
    QList<unsigned long> result;
    if (!d || window == 0)
        return result;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(d, window, m_x11.atom(property), 0, 1 << 16, False, type,
                                          &actualType, &format, &count, &remaining, &data);
    m_x11.takeError();
    if (status == Success && data && format == 32 && actualType == type) {
        // Xlib hands 32-bit items over as longs.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        result = QList<unsigned long>(items, items + count);
    }
    if (data)
        XFree(data);
    return result;
}

bool Ewmh::supports(const char *atomName)
{
    const QList<unsigned long> check = longs(m_x11.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.isEmpty() || longs(check.first(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != check)
        return false;   // no window manager, or the one that set these has gone
    return longs(m_x11.root(), "_NET_SUPPORTED", XA_ATOM).contains(m_x11.atom(atomName));
}

QString Ewmh::title(unsigned long window)
{
    Display *d = m_x11.display();
    if (!d)
        return {};
    const Atom utf8 = m_x11.atom("UTF8_STRING");
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(d, window, m_x11.atom("_NET_WM_NAME"), 0, 1 << 16, False, utf8, &actualType,
                           &format, &count, &remaining, &data) == Success
        && data && actualType == utf8 && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
    if (data)
        XFree(data);
    m_x11.takeError();
    if (!title.isEmpty())
        return title;

    XTextProperty text{};
    if (XGetWMName(d, window, &text) && text.value) {
        if (text.encoding == XA_STRING) {
            title = QString::fromLatin1(reinterpret_cast<const char *>(text.value), static_cast<qsizetype>(text.nitems));
        } else {
            char **list = nullptr;
            int n = 0;
            if (Xutf8TextPropertyToTextList(d, &text, &list, &n) >= Success && list && n > 0)
                title = QString::fromUtf8(list[0]);
            if (list)
                XFreeStringList(list);
        }
        XFree(text.value);
    }
    m_x11.takeError();
    return title;
}

bool Ewmh::exists(unsigned long window)
{
    Display *d = m_x11.display();
    XWindowAttributes attributes;
    if (!d || window == 0)
        return false;
    const Status ok = XGetWindowAttributes(d, window, &attributes);
    return m_x11.syncAndTakeError() == 0 && ok;
}

bool Ewmh::viewable(unsigned long window)
{
    Display *d = m_x11.display();
    XWindowAttributes attributes;
    if (!d || window == 0)
        return false;
    const Status ok = XGetWindowAttributes(d, window, &attributes);
    return m_x11.syncAndTakeError() == 0 && ok && attributes.map_state == IsViewable;
}

unsigned long Ewmh::activeWindow()
{
    if (supports("_NET_ACTIVE_WINDOW")) {
        const QList<unsigned long> active = longs(m_x11.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        if (!active.isEmpty() && active.first() != 0)
            return active.first();
    }
    Display *d = m_x11.display();
    Window focus = 0;
    int revert = 0;
    if (d)
        XGetInputFocus(d, &focus, &revert);
    return focus;
}

void Ewmh::sendToRoot(unsigned long window, const char *messageType, long l0, long l1, long l2)
{
    Display *d = m_x11.display();
    if (!d)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_x11.atom(messageType);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    XSendEvent(d, m_x11.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    m_x11.flush();
}

bool Ewmh::activate(unsigned long window)
{
    Display *d = m_x11.display();
    if (!d || !exists(window))
        return false;
    auto focused = [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        return focus == window;
    };
    if (supports("_NET_ACTIVE_WINDOW")) {
        sendToRoot(window, "_NET_ACTIVE_WINDOW", kSourcePager, CurrentTime, 0);
        // The window manager answers in its own time: look for the focus a little while.
        QElapsedTimer waited;
        waited.start();
        while (!focused() && waited.elapsed() < 300)
            QThread::msleep(10);
        if (focused())
            return true;
    }
    if (!viewable(window))
        return false;
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    return m_x11.syncAndTakeError() == 0;
}

} // namespace nct::platform
