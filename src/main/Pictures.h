#pragma once
// The pictures of the main window's image list, by image index: the task kinds, the
// tray icon, the lock states, the remote computers' states.

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace nct::gui {

class Pictures {
public:
    // The picture with that image index; an empty icon for an index without one. Where
    // the desktop's icon theme has an icon of the same meaning, that one is shown.
    static QIcon icon(int imageIndex);
    static QPixmap pixmap(int imageIndex, int size = 16);
    // Our own drawing of that index, whatever the icon theme holds.
    static QIcon ownIcon(int imageIndex);
    // The program's own icon (window and tray).
    static QIcon programIcon();
    // Every image index that has a picture, ascending.
    static QList<int> imageIndices();
    // The picture the tray shows normally and between the blinks of a warning.
    static constexpr int kTrayBlinkImage = 25;
    static constexpr int kKeyboardTaskImage = 4;
    static constexpr int kCustomTaskImage = 49;
};

} // namespace nct::gui
