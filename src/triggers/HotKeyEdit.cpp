/*
 * Turns key presses into one hot-key code and shows its text. keyPressEvent maps the pressed Qt
 * key to a Windows virtual key through virtualKeyOf and adds the Ctrl, Shift and Alt bits.
 * setHotKey then strips the Win bit, stores the code, emits hotKeyChanged on a change and shows
 * the text. While only modifiers are held, the text shows them alone and the code stays as it was.
 * Releasing a modifier, pressing an unmapped key or losing the focus puts the code's text back
 * through showCode.
 */
#include "triggers/HotKeyEdit.h"

#include "triggers/HotKeyText.h"

#include <QKeyEvent>

#include <utility>

namespace nct {

namespace {

// Keys named after what they type on a US keyboard: the unshifted key of each shifted
// character, and the punctuation keys.
constexpr std::pair<int, quint32> kTypedKeys[] = {
    {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'}, {Qt::Key_ParenRight, '0'},
    {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA}, {Qt::Key_Equal, 0xBB}, {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC}, {Qt::Key_Less, 0xBC}, {Qt::Key_Minus, 0xBD}, {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE}, {Qt::Key_Greater, 0xBE}, {Qt::Key_Slash, 0xBF}, {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC}, {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE}, {Qt::Key_QuoteDbl, 0xDE},
};

// Keys with no typed character. Some Qt keys share one code: Tab and Backtab, Return and Enter,
// the two play keys, and Launch1 and Calculator.
constexpr std::pair<int, quint32> kOtherKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09}, {Qt::Key_Backtab, 0x09}, {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D}, {Qt::Key_Pause, 0x13}, {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20}, {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24}, {Qt::Key_Left, 0x25}, {Qt::Key_Up, 0x26}, {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28}, {Qt::Key_Print, 0x2C}, {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
    {Qt::Key_Menu, 0x5D}, {Qt::Key_NumLock, 0x90}, {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Back, 0xA6}, {Qt::Key_Forward, 0xA7}, {Qt::Key_Refresh, 0xA8}, {Qt::Key_Stop, 0xA9},
    {Qt::Key_Search, 0xAA}, {Qt::Key_Favorites, 0xAB}, {Qt::Key_HomePage, 0xAC},
    {Qt::Key_VolumeMute, 0xAD}, {Qt::Key_VolumeDown, 0xAE}, {Qt::Key_VolumeUp, 0xAF},
    {Qt::Key_MediaNext, 0xB0}, {Qt::Key_MediaPrevious, 0xB1}, {Qt::Key_MediaStop, 0xB2},
    {Qt::Key_MediaTogglePlayPause, 0xB3}, {Qt::Key_MediaPlay, 0xB3}, {Qt::Key_LaunchMail, 0xB4},
    {Qt::Key_LaunchMedia, 0xB5}, {Qt::Key_Launch0, 0xB6}, {Qt::Key_Launch1, 0xB7}, {Qt::Key_Calculator, 0xB7},
};

// The keypad's keys while Num Lock is on; without it they arrive as the navigation keys.
constexpr std::pair<int, quint32> kKeypadKeys[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B}, {Qt::Key_Minus, 0x6D}, {Qt::Key_Period, 0x6E},
    {Qt::Key_Comma, 0x6E}, {Qt::Key_Slash, 0x6F}, {Qt::Key_Enter, 0x0D}, {Qt::Key_Return, 0x0D},
};

// Keys that only make up a combination. The Super and Hyper keys are among them, and Meta never
// becomes a bit, so pressing Win alone leaves the edit unchanged.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control: case Qt::Key_Shift: case Qt::Key_Alt: case Qt::Key_AltGr: case Qt::Key_Meta:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// Ctrl, Shift and Alt as the code's bits; Win (Qt's Meta) is left out.
quint32 modifierBits(Qt::KeyboardModifiers modifiers)
{
    // Holding Ctrl and Alt gives kCtrl | kAlt; a held Win key adds nothing.
    quint32 bits = 0;
    if (modifiers & Qt::ControlModifier)
        bits |= hotkey::kCtrl;
    if (modifiers & Qt::ShiftModifier)
        bits |= hotkey::kShift;
    if (modifiers & Qt::AltModifier)
        bits |= hotkey::kAlt;
    return bits;
}

} // namespace

HotKeyEdit::HotKeyEdit(QWidget *parent) : QLineEdit(parent)
{
    // Nothing is typed, pasted or dropped into it: the text always shows the code.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

quint32 HotKeyEdit::virtualKeyOf(int qtKey, bool keypad)
{
    // The keypad is tried first because its keys share Qt codes with the main keys. Keypad 7 gives
    // 0x60 + 7 = 0x67, and keypad * gives its keypad entry instead of the typed key's.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 0x60 + quint32(qtKey - Qt::Key_0);
        for (const auto &[key, vk] : kKeypadKeys)
            if (key == qtKey)
                return vk;
    }
    // Qt's codes for digits and capital letters equal their ASCII codes, and those codes are
    // returned unchanged as the virtual key.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return quint32(qtKey);
    // F1 gives 0x70, so F5 gives 0x70 + 4 = 0x74 and F24 gives 0x87.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + quint32(qtKey - Qt::Key_F1);
    for (const auto &[key, vk] : kTypedKeys)
        if (key == qtKey)
            return vk;
    for (const auto &[key, vk] : kOtherKeys)
        if (key == qtKey)
            return vk;
    // keyPressEvent treats 0 as no key.
    return 0;
}

void HotKeyEdit::setHotKey(quint32 code)
{
    // A code whose key toText cannot name becomes 0, so the edit holds either a nameable code or
    // nothing.
    code &= ~hotkey::kWin;
    if (hotkey::toText(code).isEmpty())
        code = 0;
    const bool changed = code != m_code;
    m_code = code;
    showCode();
    // The signal fires only on a real change, but the text is refreshed in every case, which
    // replaces a modifiers-only display.
    if (changed)
        Q_EMIT hotKeyChanged(m_code);
}

void HotKeyEdit::clear()
{
    setHotKey(0);
}

// Every key is this edit's while it has the focus, also those that are shortcuts elsewhere.
bool HotKeyEdit::event(QEvent *event)
{
    // Accepting the override makes Qt deliver the key here as a key press instead of firing
    // another widget's shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void HotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    const int key = event->key();
    quint32 modifiers = modifierBits(event->modifiers());
    if (isModifierKey(key)) {
        // Whether a modifier's own press already counts it differs between platforms.
        if (key == Qt::Key_Control)
            modifiers |= hotkey::kCtrl;
        else if (key == Qt::Key_Shift)
            modifiers |= hotkey::kShift;
        else if (key == Qt::Key_Alt)
            modifiers |= hotkey::kAlt;
        // The modifiers held so far, until a key completes the combination.
        QString held;
        // Holding Ctrl and then Shift shows "Ctrl+Shift+", and the stored code is untouched.
        for (const auto &[bit, name] : {std::pair{hotkey::kCtrl, "Ctrl+"}, std::pair{hotkey::kShift, "Shift+"},
                                         std::pair{hotkey::kAlt, "Alt+"}})
            if (modifiers & bit)
                held += QLatin1String(name);
        // Win alone, or any press that counts no bit, leaves the text as it was.
        if (!held.isEmpty())
            setText(held);
        return;
    }
    // With a modifier held, Backspace and Delete fall through and become keys, as in Ctrl+Delete.
    if (modifiers == 0 && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        clear();
        return;
    }
    // Shift+1 arrives as Key_Exclam with Shift held and is stored as Shift with the code of '1'.
    // Ctrl+Alt+F5 stores 0x74 with the Ctrl and Alt bits.
    const quint32 vk = virtualKeyOf(key, event->modifiers() & Qt::KeypadModifier);
    // An unmapped key keeps the old code and replaces any modifiers-only text with it.
    if (vk == 0) {
        showCode();
        return;
    }
    setHotKey(vk | modifiers);
}

void HotKeyEdit::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    // Releasing a modifier before any other key drops the modifiers-only text; releasing other
    // keys changes nothing.
    if (isModifierKey(event->key()))
        showCode();
}

void HotKeyEdit::focusOutEvent(QFocusEvent *event)
{
    // Leaving with only modifiers held restores the stored code's text.
    showCode();
    QLineEdit::focusOutEvent(event);
}

void HotKeyEdit::showCode()
{
    setText(hotkey::toText(m_code));
}

} // namespace nct
