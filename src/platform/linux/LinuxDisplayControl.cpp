#include "platform/linux/LinuxDisplayControl.h"

#include "platform/linux/LinuxIdleTime.h"

#include "platform/linux/X11Connection.h"
#include "util/AtomicFile.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <bit>
#include <cstring>

namespace nct::platform {

namespace {
bool hasDpms(Display *d)
{
    int event = 0, error = 0;
    return DPMSQueryExtension(d, &event, &error) && DPMSCapable(d);
}

bool hasXTest(Display *d)
{
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(d, &event, &error, &major, &minor);
}

// The desktop's screen saver service on the session bus, when there is a session bus
// (without one libdbus would start a bus of its own).
bool screenSaverSetActive()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SetActive"));
    message << true;
    const QDBusMessage reply = bus.call(message, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().first().toBool();
}

// One 8-bit channel of a pixel under `mask`.
int channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

QImage toQImage(XImage *image)
{
    const int width = image->width, height = image->height;
    QImage result(width, height, QImage::Format_RGB32);
    if (result.isNull())
        return result;
    const bool native = image->bits_per_pixel == 32 && image->red_mask == 0xff0000
                        && image->green_mask == 0xff00 && image->blue_mask == 0xff
                        && image->byte_order == (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        if (native) {
            std::memcpy(line, image->data + static_cast<qsizetype>(y) * image->bytes_per_line,
                        static_cast<size_t>(width) * 4);
            for (int x = 0; x < width; ++x)
                line[x] |= 0xff000000u;
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                           channel(pixel, image->blue_mask));
        }
    }
    return result;
}
} // namespace

bool LinuxDisplayControl::fail(const QString &reason)
{
    m_owner.setLastError(reason);
    return false;
}

bool LinuxDisplayControl::noDisplay() { return fail(m_x11.error()); }

bool LinuxDisplayControl::monitorOff()
{
    Display *d = m_x11.display();
    if (!d)
        return noDisplay();
    if (!hasDpms(d))
        return fail(QStringLiteral("DPMS not available"));
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(d, &level, &enabled);
    if (!enabled)
        DPMSEnable(d);   // a level can only be forced while DPMS is on
    DPMSForceLevel(d, DPMSModeOff);
    if (m_x11.syncAndTakeError() != 0)
        return fail(QStringLiteral("The X server refused to turn the monitor off"));
    return true;
}

bool LinuxDisplayControl::startScreenSaver()
{
    if (screenSaverSetActive())
        return true;
    Display *d = m_x11.display();
    if (!d)
        return fail(QStringLiteral("No screen saver service and ") + m_x11.error());
    XActivateScreenSaver(d);
    if (m_x11.syncAndTakeError() != 0)
        return fail(QStringLiteral("The X server refused to start the screen saver"));
    return true;
}

// The monitor on, the screen saver ended, and one harmless key (Shift) pressed and let go,
// so that whatever watches for activity sees some.
bool LinuxDisplayControl::wakeDisplay()
{
    Display *d = m_x11.display();
    if (!d)
        return noDisplay();
    if (hasDpms(d))
        DPMSForceLevel(d, DPMSModeOn);
    XResetScreenSaver(d);
    if (hasXTest(d)) {
        const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        if (shift != 0) {
            XTestFakeKeyEvent(d, shift, True, CurrentTime);
            XTestFakeKeyEvent(d, shift, False, CurrentTime);
        }
    }
    m_x11.syncAndTakeError();   // DPMS may refuse when it is off; the rest still counts
    return true;
}

// The pointer 5 pixels right and down, then back. Windows also clicked the middle button
// here; on X11 that pastes the selection into the focused window, so no button is pressed.
bool LinuxDisplayControl::nudgeMouse()
{
    Display *d = m_x11.display();
    if (!d)
        return noDisplay();
    if (!hasXTest(d))
        return fail(QStringLiteral("XTEST not available"));
    Window root = 0, child = 0;
    int x = 0, y = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, m_x11.root(), &root, &child, &x, &y, &winX, &winY, &mask))
        return fail(QStringLiteral("The pointer is on another screen"));
    XTestFakeMotionEvent(d, -1, x + 5, y + 5, CurrentTime);
    XSync(d, False);
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    if (m_x11.syncAndTakeError() != 0)
        return fail(QStringLiteral("The X server refused to move the pointer"));
    return true;
}

LinuxDisplayControl::LinuxDisplayControl(Platform &owner, X11Connection &x11)
    : m_owner(owner), m_x11(x11), m_idle(std::make_unique<LinuxIdleTime>(&x11))
{
}

LinuxDisplayControl::~LinuxDisplayControl() = default;

std::optional<quint32> LinuxDisplayControl::idleSeconds()
{
    return m_idle->seconds();
}

QString LinuxDisplayControl::idleSource()
{
    return m_idle->source();
}

bool LinuxDisplayControl::captureScreen(const QString &bmpPath)
{
    Display *d = m_x11.display();
    if (!d)
        return noDisplay();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, m_x11.root(), &attributes))
        return fail(QStringLiteral("Cannot read the screen size"));
    XImage *image = XGetImage(d, m_x11.root(), 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    m_x11.syncAndTakeError();
    if (!image)
        return fail(QStringLiteral("Cannot read the screen"));
    const QImage picture = toQImage(image);
    XDestroyImage(image);
    if (picture.isNull())
        return fail(QStringLiteral("Not enough memory for the screen picture"));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP"))
        return fail(QStringLiteral("Cannot encode the screen picture"));
    QString error;
    if (!writeFileAtomically(bmpPath, bytes, &error))
        return fail(error);
    return true;
}

} // namespace nct::platform
