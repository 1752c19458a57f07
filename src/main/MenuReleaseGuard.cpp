/*
 * An event filter owned by each menu: it records when the menu shows and swallows any mouse
 * release that arrives within kGuardMs of that, so such a release chooses no item.
 */
#include "main/MenuReleaseGuard.h"

#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace nct::gui {

MenuReleaseGuard::MenuReleaseGuard(QMenu *menu) : QObject(menu)
{
    menu->installEventFilter(this);
}

void MenuReleaseGuard::guardMenusOf(QWidget *window)
{
    const QList<QMenu *> menus = window->findChildren<QMenu *>();
    for (QMenu *menu : menus)
        if (!menu->findChild<MenuReleaseGuard *>(QString(), Qt::FindDirectChildrenOnly))
            new MenuReleaseGuard(menu);
}

bool MenuReleaseGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        m_shown.start();
        break;
    case QEvent::MouseButtonRelease:
        // Swallowed: the menu stays open, the item is chosen by a click of its own.
        if (m_shown.isValid() && m_shown.elapsed() < kGuardMs)
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace nct::gui
