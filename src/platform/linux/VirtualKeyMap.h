#pragma once
// Windows virtual-key codes to X keysyms, for the keys that tasks and hot keys use.

#include <QList>
#include <QtGlobal>

namespace nct::platform {

class VirtualKeyMap {
public:
    // The keysym of a virtual key, 0 when the key has none here.
    static quint32 keysym(quint32 virtualKey);
    // The keysym and, after it, the ones the usual Linux keyboard layouts give the same
    // key instead (the browser's Stop key reads Cancel there): tried in this order.
    static QList<quint32> keysyms(quint32 virtualKey);
};

} // namespace nct::platform
