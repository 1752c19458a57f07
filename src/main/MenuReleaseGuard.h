#pragma once
// A press on a menu title opens the menu under the pointer; a release that follows
// within a moment is the end of that click, not a choice, even when the pointer
// slipped onto an item meanwhile ("Turn Off Now" is the first item of "Now").

#include <QElapsedTimer>
#include <QObject>

class QMenu;
class QWidget;

namespace nct::gui {

class MenuReleaseGuard final : public QObject {
    Q_OBJECT
public:
    // How long after a menu opens a button release chooses nothing.
    static constexpr int kGuardMs = 300;

    explicit MenuReleaseGuard(QMenu *menu);

    // Guards every menu that `window` owns (menu bar menus, their submenus, pop-ups).
    static void guardMenusOf(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QElapsedTimer m_shown;
};

} // namespace nct::gui
