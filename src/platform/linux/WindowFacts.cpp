/*
 * Reads facts about batches of X windows over the XCB connection behind an Xlib display. Each
 * function flushes Xlib, sends every request for every window first, then collects the replies in
 * the same order, so the round trips overlap instead of adding up. readWindowFacts() gathers
 * attributes, title, pid, types, states and client machine. programWindows() sorts ordinary
 * windows by whether they carry WM_STATE, WM_CLASS or WM_NAME, and withWmState() keeps those with
 * WM_STATE. XCB allocates replies and errors with malloc, and they are released through Owned or
 * free().
 */
#include "platform/linux/WindowFacts.h"

#include "platform/linux/X11Connection.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace nct::platform {

namespace {

// A reply or error of XCB, freed with free().
template <class T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Owned<T> own(T *p)
{
    // A unique_ptr with free as its deleter; a null pointer simply holds nothing.
    return Owned<T>(p, &std::free);
}

// Enough for any title or host name; longer values are cut.
constexpr uint32_t kTextWords = 1 << 14;

Owned<xcb_get_property_reply_t> propertyReply(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t *error = nullptr;
    // Any error is freed unread, so a failed request and a missing property both end as an empty
    // reply.
    auto reply = own(xcb_get_property_reply(c, cookie, &error));
    std::free(error);
    // Type None means the window has no such property.
    if (reply && reply->type == XCB_NONE)
        reply.reset();
    return reply;
}

QByteArray bytesOf(xcb_get_property_reply_t *reply)
{
    // Only format 8 values are read as bytes; any other format gives an empty array.
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
}

QList<unsigned long> longsOf(xcb_get_property_reply_t *reply, uint32_t type)
{
    QList<unsigned long> out;
    if (!reply || reply->format != 32 || reply->type != type)
        return out;
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply));
    // The value length is in bytes, and 32-bit values travel as 32 bits even where Xlib uses long:
    // three atoms are 12 bytes, so the count is 3.
    const int count = xcb_get_property_value_length(reply) / 4;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << values[i];
    return out;
}

xcb_get_property_cookie_t ask(xcb_connection_t *c, unsigned long window, unsigned long property,
                              unsigned long type, uint32_t words)
{
    // Does not delete the property; reads from offset 0 up to `words` 32-bit units.
    return xcb_get_property(c, 0, xcb_window_t(window), xcb_atom_t(property), xcb_atom_t(type), 0, words);
}

// Takes the reply and reports only whether the property exists.
bool carries(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    return propertyReply(c, cookie) != nullptr;
}

} // namespace

QList<WindowFacts> readWindowFacts(X11Connection &x11, const QList<unsigned long> &windows)
{
    Display *d = x11.display();
    if (!d || windows.isEmpty())
        return {};
    xcb_connection_t *c = XGetXCBConnection(d);
    const unsigned long netName = x11.atom("_NET_WM_NAME"), utf8 = x11.atom("UTF8_STRING"),
                        pidAtom = x11.atom("_NET_WM_PID"), typeAtom = x11.atom("_NET_WM_WINDOW_TYPE"),
                        stateAtom = x11.atom("_NET_WM_STATE"), machine = x11.atom("WM_CLIENT_MACHINE");
    XFlush(d);   // Xlib's requests go first, in order

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t netName, wmName, pid, types, states, machine;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(size_t(windows.size()));
    for (const unsigned long w : windows) {
        // All requests for all windows are queued before any reply is awaited. The pid asks for
        // one CARDINAL, and types and states for up to 64 atoms each.
        cookies.push_back({xcb_get_window_attributes(c, xcb_window_t(w)),
                           ask(c, w, netName, utf8, kTextWords),
                           ask(c, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kTextWords),
                           ask(c, w, pidAtom, XCB_ATOM_CARDINAL, 1),
                           ask(c, w, typeAtom, XCB_ATOM_ATOM, 64),
                           ask(c, w, stateAtom, XCB_ATOM_ATOM, 64),
                           ask(c, w, machine, XCB_GET_PROPERTY_TYPE_ANY, 64)});
    }

    QList<WindowFacts> out;
    out.reserve(windows.size());
    for (size_t i = 0; i < cookies.size(); ++i) {
        const Cookies &k = cookies[i];
        WindowFacts f;
        f.window = windows[qsizetype(i)];
        xcb_generic_error_t *error = nullptr;
        // A window destroyed in the meantime gives an error, so exists is false and the window is
        // left out at the end. Its property replies are still read, so none stays pending.
        const auto attributes = own(xcb_get_window_attributes_reply(c, k.attributes, &error));
        std::free(error);
        f.exists = attributes != nullptr;
        if (attributes) {
            f.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            f.overrideRedirect = attributes->override_redirect;
            f.inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        }
        const auto name = propertyReply(c, k.netName);
        // _NET_WM_NAME is used only with type UTF8_STRING; otherwise WM_NAME is read as Latin-1
        // STRING or as UTF-8.
        if (name && name->type == utf8)
            f.title = QString::fromUtf8(bytesOf(name.get()));
        const auto wmName = propertyReply(c, k.wmName);
        if (f.title.isEmpty() && wmName) {
            if (wmName->type == XCB_ATOM_STRING)
                f.title = QString::fromLatin1(bytesOf(wmName.get()));
            else if (wmName->type == utf8)
                f.title = QString::fromUtf8(bytesOf(wmName.get()));
            else
                f.titleUnread = wmName->format == 8 && wmName->value_len > 0;
        }
        const QList<unsigned long> pid = longsOf(propertyReply(c, k.pid).get(), XCB_ATOM_CARDINAL);
        // The pid is 0 when the property is missing or not a CARDINAL.
        f.pid = pid.isEmpty() ? 0 : qint64(pid.first());
        f.types = longsOf(propertyReply(c, k.types).get(), XCB_ATOM_ATOM);
        f.states = longsOf(propertyReply(c, k.states).get(), XCB_ATOM_ATOM);
        f.clientMachine = QString::fromUtf8(bytesOf(propertyReply(c, k.machine).get())).trimmed();
        if (f.exists)
            out << f;
    }
    return out;
}

QList<unsigned long> programWindows(X11Connection &x11, const QList<unsigned long> &windows,
                                    QList<unsigned long> *framed)
{
    Display *d = x11.display();
    if (!d || windows.isEmpty())
        return {};
    xcb_connection_t *c = XGetXCBConnection(d);
    const unsigned long wmState = x11.atom("WM_STATE");
    XFlush(d);
    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t state, wmClass, wmName;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(size_t(windows.size()));
    for (const unsigned long w : windows)
        cookies.push_back({xcb_get_window_attributes(c, xcb_window_t(w)),
                           ask(c, w, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0),
                           ask(c, w, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0),
                           ask(c, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0)});
    QList<unsigned long> out;
    for (size_t i = 0; i < cookies.size(); ++i) {
        const Cookies &k = cookies[i];
        xcb_generic_error_t *error = nullptr;
        const auto attributes = own(xcb_get_window_attributes_reply(c, k.attributes, &error));
        std::free(error);
        // Every reply is taken, also of the windows left out.
        const bool state = carries(c, k.state), wmClass = carries(c, k.wmClass), wmName = carries(c, k.wmName);
        const bool named = state || wmClass || wmName;
        // Override-redirect and input-only windows go into neither list, and neither does a window
        // whose attributes failed.
        if (!attributes || attributes->override_redirect || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        if (named)
            out << windows[qsizetype(i)];
        else if (framed)
            *framed << windows[qsizetype(i)];
    }
    return out;
}

QList<unsigned long> withWmState(X11Connection &x11, const QList<unsigned long> &windows)
{
    Display *d = x11.display();
    if (!d || windows.isEmpty())
        return {};
    xcb_connection_t *c = XGetXCBConnection(d);
    const unsigned long wmState = x11.atom("WM_STATE");
    XFlush(d);
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(size_t(windows.size()));
    for (const unsigned long w : windows)
        cookies.push_back(ask(c, w, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0));
    QList<unsigned long> out;
    for (size_t i = 0; i < cookies.size(); ++i)
        if (carries(c, cookies[i]))
            out << windows[qsizetype(i)];
    return out;
}

} // namespace nct::platform
