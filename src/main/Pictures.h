#pragma once
// The pictures of the main window's image list, by image index: the task kinds, the
// tray icon, the lock states, the remote computers' states.

#include <QIcon>
#include <QPixmap>

namespace nct::gui {

class Pictures {
public:
    // The picture with that image index; an empty icon for an index without one.
    static QIcon icon(int imageIndex);
    static QPixmap pixmap(int imageIndex, int size = 16);
    // The program's own icon (window and tray).
    static QIcon programIcon();
    // The picture the tray shows while a warning blinks.
    static constexpr int kTrayBlinkImage = 25;
};

} // namespace nct::gui
