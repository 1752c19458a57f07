#include "platform/linux/LinuxDisplayControl.h"

#include "platform/linux/LinuxIdleTime.h"

#include "platform/linux/X11Connection.h"
#include "util/AtomicFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <bit>
#include <cstring>
#include <limits>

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

void putLittleEndian(char *at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The screen as a 24-bit BMP (rows bottom-up, each padded to four bytes): the layout
// every viewer reads. Empty when the picture is too large for the format.
QByteArray toBmp(XImage *image)
{
    constexpr qsizetype kFileHeader = 14, kInfoHeader = 40;
    constexpr quint32 kPixelsPerMeter = 3780;   // 96 dpi
    const int width = image->width, height = image->height;
    const qsizetype rowBytes = (static_cast<qsizetype>(width) * 3 + 3) & ~qsizetype(3);
    const qsizetype pixelBytes = rowBytes * height;
    if (width <= 0 || height <= 0 || pixelBytes > std::numeric_limits<qint32>::max() - kFileHeader - kInfoHeader)
        return {};
    QByteArray bmp(kFileHeader + kInfoHeader + pixelBytes, '\0');
    char *h = bmp.data();
    h[0] = 'B';
    h[1] = 'M';
    putLittleEndian(h + 2, static_cast<quint32>(bmp.size()), 4);
    putLittleEndian(h + 10, kFileHeader + kInfoHeader, 4);   // where the pixels start
    putLittleEndian(h + 14, kInfoHeader, 4);
    putLittleEndian(h + 18, static_cast<quint32>(width), 4);
    putLittleEndian(h + 22, static_cast<quint32>(height), 4);   // positive: bottom-up
    putLittleEndian(h + 26, 1, 2);                              // planes
    putLittleEndian(h + 28, 24, 2);                             // bits per pixel
    putLittleEndian(h + 34, static_cast<quint32>(pixelBytes), 4);   // compression 0: none
    putLittleEndian(h + 38, kPixelsPerMeter, 4);
    putLittleEndian(h + 42, kPixelsPerMeter, 4);

    const bool native = image->bits_per_pixel == 32 && image->red_mask == 0xff0000
                        && image->green_mask == 0xff00 && image->blue_mask == 0xff
                        && image->byte_order == LSBFirst;
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<uchar *>(h + kFileHeader + kInfoHeader + rowBytes * (height - 1 - y));
        if (native) {
            // Memory order blue, green, red, unused: BMP's order without the fourth byte.
            const auto *in = reinterpret_cast<const uchar *>(image->data + static_cast<qsizetype>(y) * image->bytes_per_line);
            for (int x = 0; x < width; ++x, in += 4, out += 3)
                std::memcpy(out, in, 3);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = static_cast<uchar>(channel(pixel, image->blue_mask));
            *out++ = static_cast<uchar>(channel(pixel, image->green_mask));
            *out++ = static_cast<uchar>(channel(pixel, image->red_mask));
        }
    }
    return bmp;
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
    const QByteArray bytes = toBmp(image);
    XDestroyImage(image);
    if (bytes.isEmpty())
        return fail(QStringLiteral("The screen is too large for a BMP picture"));
    QString error;
    if (!writeFileAtomically(bmpPath, bytes, &error))
        return fail(error);
    return true;
}

} // namespace nct::platform
