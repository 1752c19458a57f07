#pragma once
// A hot-key edit: takes one key combination (Ctrl, Shift and Alt with one key) as it is
// pressed and shows its text ("Ctrl+Alt+F5"). The Win key is never taken, neither alone
// nor as a modifier. Backspace or Delete without a modifier clear the edit (as the
// standard hot-key control does); with a modifier they are taken as keys. Tab and
// Shift+Tab without another modifier move the focus as in any field.

#include <QLineEdit>

namespace nct {

class HotKeyEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit HotKeyEdit(QWidget *parent = nullptr);

    // The hot-key code (virtual key and the Shift, Ctrl, Alt bits); 0 when empty.
    quint32 hotKey() const { return m_code; }
    // Shows `code` without its Win bit; a code whose key has no name clears the edit.
    void setHotKey(quint32 code);
    void clear();

    // The Windows virtual key of a Qt key as the text form names it; 0 for a key without
    // one (modifiers, Win, keys no keyboard layout gives a name). `keypad`: the key came
    // from the numeric keypad.
    static quint32 virtualKeyOf(int qtKey, bool keypad);

Q_SIGNALS:
    void hotKeyChanged(quint32 code);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showCode();

    quint32 m_code = 0;
};

} // namespace nct
