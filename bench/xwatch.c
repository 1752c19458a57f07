/* Watches an X display for the first window of one program: when it is mapped and when
 * the program first draws into it. Used by bench/compare_peers.sh.
 *
 *   xwatch [TIMEOUT_SECONDS]
 *
 * Started before the program. It selects SubstructureNotify on the root window, puts a
 * Damage object (XDamage, report level NonEmpty) on every top-level window as soon as it
 * is created, prints "ready" and then reads the program's PID as one line on standard
 * input (the script forks the program after "ready" and writes its PID here). It prints
 *
 *   map NS      the first MapNotify of a top-level window whose _NET_WM_PID is that PID
 *               (with PID 0: of any top-level window that is not override-redirect)
 *   paint NS    the first DamageNotify on that window after its map
 *
 * NS is CLOCK_REALTIME in nanoseconds, taken when the event is read, so that the script
 * compares it with bash's $EPOCHREALTIME at the fork. "First paint" is the first drawing
 * into the window that the server records: Qt creates its windows without a background
 * (back pixmap None), so the server draws nothing there itself on map, and the first damage
 * is the program's own first frame (a shared-memory or plain PutImage of its back buffer).
 * Events that arrive before the PID is known are kept and matched once it is.
 *
 * Exit status: 0 with both lines printed, 1 on a timeout (what was seen is printed), 2 when
 * the display or the Damage extension is missing.
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { MaxWindows = 512 };

typedef struct {
    Window window;
    Damage damage;
    long long mappedAt;   /* 0 while not mapped */
    long long paintedAt;  /* first damage after the map, 0 while none */
} Tracked;

static Tracked tracked[MaxWindows];
static int trackedCount;
static Atom netWmPid;

static long long nowNs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static Tracked *find(Window w)
{
    for (int i = 0; i < trackedCount; ++i)
        if (tracked[i].window == w)
            return &tracked[i];
    return NULL;
}

/* A window that goes away between its event and our request must not end the watcher. */
static int ignoreErrors(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    return 0;
}

static void track(Display *display, Window w, int overrideRedirect)
{
    if (overrideRedirect || trackedCount == MaxWindows || find(w))
        return;
    Tracked *t = &tracked[trackedCount++];
    t->window = w;
    t->damage = XDamageCreate(display, w, XDamageReportNonEmpty);
    t->mappedAt = 0;
    t->paintedAt = 0;
}

/* _NET_WM_PID of a window, or 0 when it has none (or is gone). */
static unsigned long windowPid(Display *display, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = ((unsigned long *)data)[0];
    if (data)
        XFree(data);
    return pid;
}

/* The program's window: the first mapped one that belongs to the PID. */
static Tracked *programWindow(Display *display, long pid)
{
    Tracked *best = NULL;
    for (int i = 0; i < trackedCount; ++i) {
        Tracked *t = &tracked[i];
        if (!t->mappedAt || (best && best->mappedAt <= t->mappedAt))
            continue;
        if (pid == 0 || windowPid(display, t->window) == (unsigned long)pid)
            best = t;
    }
    return best;
}

int main(int argc, char **argv)
{
    const double timeout = argc > 1 ? atof(argv[1]) : 30.0;
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xwatch: cannot open display \"%s\"\n", XDisplayName(NULL));
        return 2;
    }
    int damageEvent, damageError;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);

    const long long deadline = nowNs() + (long long)(timeout * 1e9);
    long pid = -1; /* unknown until the script writes it */
    char line[64];
    size_t lineLength = 0;
    int stdinOpen = 1;
    Tracked *window = NULL;
    int mapPrinted = 0;

    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            const long long at = nowNs();
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                track(display, event.xcreatewindow.window, event.xcreatewindow.override_redirect);
            } else if (event.type == MapNotify && event.xmap.event == root) {
                Tracked *t = find(event.xmap.window);
                if (t && !t->mappedAt)
                    t->mappedAt = at;
            } else if (event.type == damageEvent + XDamageNotify) {
                const XDamageNotifyEvent *d = (const XDamageNotifyEvent *)&event;
                Tracked *t = find(d->drawable);
                if (t && t->mappedAt && !t->paintedAt)
                    t->paintedAt = at;
                if (t) /* re-arm, so that a later paint is reported too */
                    XDamageSubtract(display, t->damage, None, None);
            }
        }
        if (pid >= 0 && !window)
            window = programWindow(display, pid);
        if (window && !mapPrinted) {
            printf("map %lld\n", window->mappedAt);
            fflush(stdout);
            mapPrinted = 1;
        }
        if (window && window->paintedAt) {
            printf("paint %lld\n", window->paintedAt);
            fflush(stdout);
            XCloseDisplay(display);
            return 0;
        }

        const long long left = deadline - nowNs();
        if (left <= 0)
            break;
        struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int waitMs = left / 1000000 > 1000 ? 1000 : (int)(left / 1000000) + 1;
        if (poll(fds, stdinOpen ? 2 : 1, waitMs) < 0 && errno != EINTR)
            break;
        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char c;
            const ssize_t n = read(STDIN_FILENO, &c, 1);
            if (n <= 0) {
                stdinOpen = 0;
            } else if (c == '\n') {
                line[lineLength] = '\0';
                pid = strtol(line, NULL, 10);
                if (pid < 0)
                    pid = 0;
                lineLength = 0;
            } else if (lineLength + 1 < sizeof line) {
                line[lineLength++] = c;
            }
        }
    }
    fprintf(stderr, "xwatch: timed out after %.0f s (%s)\n", timeout,
            !window ? "no window of the program mapped" : "the window was never drawn");
    XCloseDisplay(display);
    return 1;
}
