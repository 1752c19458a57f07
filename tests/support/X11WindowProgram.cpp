// A small program for the application manager's tests, copied by them under names of
// their own (one row per program name). Usage: nct_x11window MODE HOST COUNT
//   MODE  closes:   shows COUNT windows and ends when one is asked to close
//         stubborn: shows COUNT windows, ignores close requests and SIGTERM
//         wait:     opens no display and waits (a program found through /proc)
//   HOST  the WM_CLIENT_MACHINE of its windows; "-" for this computer's name
// Prints "ready" once its windows are mapped. It ends with the test that started it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 4)
        return 64;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char *mode = argv[1];
    if (std::strcmp(mode, "wait") == 0) {
        std::puts("ready");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    const bool stubborn = std::strcmp(mode, "stubborn") == 0;
    if (stubborn)
        std::signal(SIGTERM, SIG_IGN);
    char host[256] = {};
    if (std::strcmp(argv[2], "-") == 0)
        ::gethostname(host, sizeof host - 1);
    else
        std::strncpy(host, argv[2], sizeof host - 1);
    const int count = std::atoi(argv[3]);

    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const Atom machine = XInternAtom(d, "WM_CLIENT_MACHINE", False);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    for (int i = 0; i < count; ++i) {
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10 * i, 10 * i, 80, 60, 0,
                                             BlackPixel(d, 0), WhitePixel(d, 0));
        XStoreName(d, w, argv[0]);
        XChangeProperty(d, w, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        XChangeProperty(d, w, machine, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(host), static_cast<int>(std::strlen(host)));
        Atom protocols[] = {deleteWindow};
        XSetWMProtocols(d, w, protocols, 1);
        XMapWindow(d, w);
    }
    XSync(d, False);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow && !stubborn) {
            XCloseDisplay(d);
            return 0;
        }
    }
}
