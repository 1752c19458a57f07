#include "main/Pictures.h"

#include <QHash>

#include <algorithm>
#include <iterator>

// Outside any namespace, as the resource initialiser requires. The pictures live in a
// static library, so nothing else would keep their resource in the program.
static void initPictureResources()
{
    Q_INIT_RESOURCE(pictures);
}

namespace nct::gui {

namespace {

struct PictureEntry {
    int index;
    const char *file;    // in the resource folder ":/pictures/"
    const char *theme;   // freedesktop icon name of the same meaning, or null
};

// One entry per image index the program uses. Index 25 is the program itself: the tray
// shows it normally and blinks it against the kind's picture during a warning.
constexpr PictureEntry kPictures[] = {
    {2, "2.svg", "system-shutdown"},          // Turn Off; a computer that is off
    {4, "4.svg", "input-keyboard"},           // keyboard task
    {14, "14.svg", "mail-send"},              // Send Message
    {15, "15.svg", "system-reboot"},          // Restart
    {16, "16.svg", "system-log-out"},         // Log Off
    {17, "17.svg", "user-trash"},             // Empty Recycle Bin
    {18, "18.svg", "system-lock-screen"},     // Lock Computer
    {19, "19.svg", nullptr},                  // Beep
    {20, "20.svg", "audio-x-generic"},        // Sound
    {21, "21.svg", "system-suspend"},         // Standby
    {22, "22.svg", nullptr},                  // Turn Off Monitor
    {23, "23.svg", "preferences-desktop-screensaver"},
    {25, "program.svg", nullptr},             // the program; tray between blinks
    {26, "26.svg", nullptr},                  // Turn On; a computer that is on
    {27, "27.svg", nullptr},                  // Empty Clipboard
    {28, "28.svg", nullptr},                  // Download
    {29, "29.svg", "system-run"},             // Start_Application
    {30, "30.svg", "application-exit"},       // Close Application
    {31, "31.svg", nullptr},                  // Message
    {32, "32.svg", "camera-photo"},           // Capture Screen
    {33, "33.svg", nullptr},                  // Wake Up, Wake On LAN
    {34, "34.svg", "media-eject"},            // Eject CD-ROM
    {35, "35.svg", nullptr},                  // Close CD-ROM
    {36, "36.svg", "audio-volume-high"},      // Sound On
    {37, "37.svg", "audio-volume-muted"},     // Sound Off
    {38, "38.svg", nullptr},                  // Defragmenter
    {43, "43.svg", nullptr},                  // Block Input; on, but this computer not authorized
    {44, "44.svg", nullptr},                  // Unblock Input
    {45, "45.svg", "system-suspend-hibernate"},
    {46, "46.svg", "changes-allow"},          // password set, unlocked
    {47, "47.svg", "changes-prevent"},        // locked
    {49, "49.svg", nullptr},                  // custom task
    {54, "54.svg", "computer"},               // a client
    {55, "55.svg", "network-workgroup"},      // a group of clients
    {56, "56.svg", nullptr},                  // this computer
};

const PictureEntry *entryOf(int imageIndex)
{
    const auto it = std::find_if(std::begin(kPictures), std::end(kPictures),
                                 [imageIndex](const PictureEntry &e) { return e.index == imageIndex; });
    return it != std::end(kPictures) ? it : nullptr;
}

QIcon resourceIcon(const char *file)
{
    static const bool ready = (initPictureResources(), true);
    Q_UNUSED(ready);
    return QIcon(QStringLiteral(":/pictures/") + QLatin1String(file));
}

} // namespace

QIcon Pictures::ownIcon(int imageIndex)
{
    const PictureEntry *entry = entryOf(imageIndex);
    return entry ? resourceIcon(entry->file) : QIcon();
}

QIcon Pictures::icon(int imageIndex)
{
    // One icon per index for the whole run: an icon keeps the pixmaps it rendered, so a
    // list of many tasks draws each picture once rather than once per row and repaint.
    static QHash<int, QIcon> cache;
    const auto cached = cache.constFind(imageIndex);
    if (cached != cache.cend())
        return *cached;
    const PictureEntry *entry = entryOf(imageIndex);
    if (!entry)
        return {};
    const QIcon own = ownIcon(imageIndex);
    const QIcon icon = entry->theme ? QIcon::fromTheme(QLatin1String(entry->theme), own) : own;
    cache.insert(imageIndex, icon);
    return icon;
}

QPixmap Pictures::pixmap(int imageIndex, int size)
{
    return icon(imageIndex).pixmap(size, size);
}

QIcon Pictures::programIcon()
{
    return ownIcon(kTrayBlinkImage);
}

QList<int> Pictures::imageIndices()
{
    QList<int> indices;
    for (const PictureEntry &e : kPictures)
        indices << e.index;
    return indices;
}

} // namespace nct::gui
