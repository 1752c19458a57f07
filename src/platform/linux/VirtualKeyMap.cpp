/*
 * Maps Windows virtual-key codes to X keysyms. Contiguous ranges are handled by arithmetic and the
 * remaining keys by a table. keysyms() appends alternates from a second table after the primary
 * keysym.
 */
#include "platform/linux/VirtualKeyMap.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <utility>

namespace nct::platform {

namespace {
// Keys whose codes are not part of a range handled in keysym().
constexpr std::pair<quint32, quint32> kSingleKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab}, {0x0C, XK_Clear}, {0x0D, XK_Return},
    {0x10, XK_Shift_L}, {0x11, XK_Control_L}, {0x12, XK_Alt_L}, {0x13, XK_Pause},
    {0x14, XK_Caps_Lock}, {0x1B, XK_Escape}, {0x20, XK_space}, {0x21, XK_Prior},
    {0x22, XK_Next}, {0x23, XK_End}, {0x24, XK_Home}, {0x25, XK_Left},
    {0x26, XK_Up}, {0x27, XK_Right}, {0x28, XK_Down}, {0x2C, XK_Print},
    {0x2D, XK_Insert}, {0x2E, XK_Delete}, {0x2F, XK_Help}, {0x5B, XK_Super_L},
    {0x5C, XK_Super_R}, {0x5D, XK_Menu}, {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator}, {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock}, {0x91, XK_Scroll_Lock}, {0xA0, XK_Shift_L}, {0xA1, XK_Shift_R},
    {0xA2, XK_Control_L}, {0xA3, XK_Control_R}, {0xA4, XK_Alt_L}, {0xA5, XK_Alt_R},
    {0xA6, XF86XK_Back}, {0xA7, XF86XK_Forward}, {0xA8, XF86XK_Refresh}, {0xA9, XF86XK_Stop},
    {0xAA, XF86XK_Search}, {0xAB, XF86XK_Favorites}, {0xAC, XF86XK_HomePage},
    {0xAD, XF86XK_AudioMute}, {0xAE, XF86XK_AudioLowerVolume}, {0xAF, XF86XK_AudioRaiseVolume},
    {0xB0, XF86XK_AudioNext}, {0xB1, XF86XK_AudioPrev}, {0xB2, XF86XK_AudioStop},
    {0xB3, XF86XK_AudioPlay}, {0xB4, XF86XK_Mail}, {0xB5, XF86XK_AudioMedia},
    {0xB6, XF86XK_MyComputer}, {0xB7, XF86XK_Calculator}, {0xBA, XK_semicolon}, {0xBB, XK_equal}, {0xBC, XK_comma},
    {0xBD, XK_minus}, {0xBE, XK_period}, {0xBF, XK_slash}, {0xC0, XK_grave},
    {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

// The keysyms xkeyboard-config's evdev layouts put on keys whose own keysym they lack.
constexpr std::pair<quint32, quint32> kLayoutKeys[] = {
    {0xA8, XF86XK_Reload}, {0xA9, XK_Cancel},
};
} // namespace

quint32 VirtualKeyMap::keysym(quint32 vk)
{
    // Digit virtual keys equal their ASCII codes: '7' (0x37) becomes XK_0 + 7.
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    // 'C' (0x43) gives XK_a + 2, that is XK_c.
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');   // the key itself, not the capital letter
    // 0x60 to 0x69 are the keypad digits: 0x63 gives XK_KP_3.
    if (vk >= 0x60 && vk <= 0x69)
        return XK_KP_0 + (vk - 0x60);
    // 0x70 to 0x87 are F1 to F24: 0x7B gives XK_F1 + 11, which is F12.
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    // The first match wins. The generic and left codes share keysyms: 0x10 and 0xA0 both give
    // XK_Shift_L.
    for (const auto &[code, sym] : kSingleKeys)
        if (code == vk)
            return sym;
    return 0;
}

QList<quint32> VirtualKeyMap::keysyms(quint32 vk)
{
    QList<quint32> syms;
    // 0xA8 gives XF86XK_Refresh, then XF86XK_Reload. A code with no primary keysym still gets its
    // alternates.
    if (const quint32 sym = keysym(vk))
        syms << sym;
    for (const auto &[code, sym] : kLayoutKeys)
        if (code == vk)
            syms << sym;
    return syms;
}

} // namespace nct::platform
