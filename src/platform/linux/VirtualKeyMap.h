#pragma once
// Windows virtual-key codes to X keysyms, for the keys that tasks and hot keys use.

#include <QtGlobal>

namespace nct::platform {

class VirtualKeyMap {
public:
    // The keysym of a virtual key, 0 when the key has none here.
    static quint32 keysym(quint32 virtualKey);
};

} // namespace nct::platform
