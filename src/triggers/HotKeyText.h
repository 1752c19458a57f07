#pragma once
// Hot-key codes and their texts. A code holds the Windows virtual key of the main key in
// bits 0–7 and the modifiers Shift (0x2000), Ctrl (0x4000), Alt (0x8000) and Win
// (0x10000); 0 means no key. Its text, as "HotKey.ini" section names and the dialogs show
// it, is the modifier names in the order Ctrl, Shift, Alt, Win, each followed by "+",
// then the key's name ("Ctrl+Alt+F5", "Ctrl+Num +", "Shift+Page Up").

#include <QString>
#include <QStringList>

namespace nct::hotkey {

constexpr quint32 kShift = 0x2000;
constexpr quint32 kCtrl = 0x4000;
constexpr quint32 kAlt = 0x8000;
constexpr quint32 kWin = 0x10000;
constexpr quint32 kModifiers = kShift | kCtrl | kAlt | kWin;

constexpr quint32 virtualKey(quint32 code) { return code & 0xFFu; }

// The name of a virtual key in the text form; "" for a key that has none.
QString keyName(quint32 virtualKey);
// Every virtual key that has a name and may be the main key of a combination (the
// modifier keys themselves are not), in rising order.
QList<quint32> namedKeys();

// The text of a code; "" when its key has no name.
QString toText(quint32 code);
// The code of a text; 0 when it does not read as a combination. Modifier and key names are
// compared without regard to case and blanks around them are ignored, so a hand-written
// "alt + ctrl + f5" reads as Ctrl+Alt+F5.
quint32 fromText(const QString &text);

// RegisterHotKey's modifier flags (1 Alt, 2 Ctrl, 4 Shift, 8 Win) of a code, as the
// platform takes them.
quint32 platformModifiers(quint32 code);

} // namespace nct::hotkey
