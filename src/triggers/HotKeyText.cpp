#include "triggers/HotKeyText.h"

#include <QHash>

#include <array>
#include <utility>

namespace nct::hotkey {

namespace {

// The keys whose names are not built from a range below. The navigation block's keys
// (Insert, Delete, Home, End, Page Up, Page Down, the arrows) have their own names, so
// the keypad's keys are told apart by "Num ".
constexpr std::pair<quint32, const char *> kNames[] = {
    {0x08, "Backspace"}, {0x09, "Tab"}, {0x0D, "Enter"}, {0x10, "Shift"}, {0x11, "Ctrl"},
    {0x12, "Alt"}, {0x13, "Pause"}, {0x14, "Caps Lock"}, {0x1B, "Esc"}, {0x20, "Space"},
    {0x21, "Page Up"}, {0x22, "Page Down"}, {0x23, "End"}, {0x24, "Home"}, {0x25, "Left"},
    {0x26, "Up"}, {0x27, "Right"}, {0x28, "Down"}, {0x2C, "Print Screen"}, {0x2D, "Insert"},
    {0x2E, "Delete"}, {0x5B, "Left Windows"}, {0x5C, "Right Windows"}, {0x5D, "Application"},
    {0x6A, "Num *"}, {0x6B, "Num +"}, {0x6D, "Num -"}, {0x6E, "Num Del"}, {0x6F, "Num /"},
    {0x90, "Num Lock"}, {0x91, "Scroll Lock"},
    {0xA6, "Browser Back"}, {0xA7, "Browser Forward"}, {0xA8, "Browser Refresh"},
    {0xA9, "Browser Stop"}, {0xAA, "Browser Search"}, {0xAB, "Browser Favorites"},
    {0xAC, "Browser Start/Home"}, {0xAD, "Volume Mute"}, {0xAE, "Volume Down"},
    {0xAF, "Volume Up"}, {0xB0, "Next Track"}, {0xB1, "Previous Track"}, {0xB2, "Stop Media"},
    {0xB3, "Play/Pause Media"}, {0xB4, "Start Mail"}, {0xB5, "Select Media"},
    {0xB6, "Start Application 1"}, {0xB7, "Start Application 2"},
    // the punctuation keys of a US keyboard
    {0xBA, ";"}, {0xBB, "="}, {0xBC, ","}, {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"}, {0xC0, "`"},
    {0xDB, "["}, {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"},
};

struct Modifier {
    quint32 bit;
    const char *name;
};
// In the order of the text form.
constexpr std::array<Modifier, 4> kModifierNames{{{kCtrl, "Ctrl"}, {kShift, "Shift"}, {kAlt, "Alt"}, {kWin, "Win"}}};

bool isModifierKey(quint32 vk) { return vk >= 0x10 && vk <= 0x12; }

quint32 modifierBit(const QString &word)
{
    for (const Modifier &m : kModifierNames)
        if (word.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return m.bit;
    return 0;
}

// The first key, in rising order, whose name is `name` (any letter case). The names are
// folded once into a table: every press reads back each section name of "HotKey.ini".
quint32 keyNamed(const QString &name)
{
    static const QHash<QString, quint32> table = [] {
        QHash<QString, quint32> byName;
        for (quint32 vk = 255; vk >= 8; --vk) {   // the lowest code wins
            const QString own = keyName(vk);
            if (!own.isEmpty())
                byName.insert(own.toCaseFolded(), vk);
        }
        return byName;
    }();
    return table.value(name.toCaseFolded(), 0);
}

} // namespace

QString keyName(quint32 vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return QString(QChar(char16_t(vk)));
    if (vk >= 0x60 && vk <= 0x69)
        return QStringLiteral("Num ") + QChar(char16_t('0' + vk - 0x60));
    if (vk >= 0x70 && vk <= 0x87)
        return QStringLiteral("F") + QString::number(vk - 0x70 + 1);
    for (const auto &[code, name] : kNames)
        if (code == vk)
            return QString::fromLatin1(name);
    return {};
}

QList<quint32> namedKeys()
{
    QList<quint32> keys;
    for (quint32 vk = 8; vk <= 255; ++vk)
        if (!isModifierKey(vk) && !keyName(vk).isEmpty())
            keys << vk;
    return keys;
}

QString toText(quint32 code)
{
    const QString key = keyName(virtualKey(code));
    if (key.isEmpty())
        return {};
    QString text;
    for (const Modifier &m : kModifierNames)
        if (code & m.bit)
            text += QLatin1String(m.name) + QLatin1Char('+');
    return text + key;
}

quint32 fromText(const QString &text)
{
    QStringList pieces;
    for (const QString &piece : text.split(QLatin1Char('+'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces << trimmed;
    }
    if (pieces.isEmpty())
        return 0;
    quint32 modifiers = 0;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const quint32 bit = modifierBit(pieces[i]);
        if (bit == 0)
            return 0;
        modifiers |= bit;
    }
    QString key = pieces.last();
    quint32 vk = 0;
    if (key.size() == 1) {
        key = key.toUpper();
        const QChar c = key.front();
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            vk = c.unicode();
        else
            vk = keyNamed(key);
    } else {
        // The keypad's plus key lost its "+" when the text was split.
        if (key.compare(QLatin1String("Num"), Qt::CaseInsensitive) == 0)
            key += QStringLiteral(" +");
        if (modifierBit(key) != 0)
            return 0;
        vk = keyNamed(key);
    }
    if (vk == 0 || isModifierKey(vk))
        return 0;
    return vk | modifiers;
}

quint32 platformModifiers(quint32 code)
{
    quint32 flags = 0;
    if (code & kAlt)
        flags |= 1;
    if (code & kCtrl)
        flags |= 2;
    if (code & kShift)
        flags |= 4;
    if (code & kWin)
        flags |= 8;
    return flags;
}

} // namespace nct::hotkey
