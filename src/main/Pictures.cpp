#include "main/Pictures.h"

namespace nct::gui {

QIcon Pictures::icon(int) { return {}; }
QPixmap Pictures::pixmap(int imageIndex, int size) { return icon(imageIndex).pixmap(size, size); }
QIcon Pictures::programIcon() { return {}; }

} // namespace nct::gui
