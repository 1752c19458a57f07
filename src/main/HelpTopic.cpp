#include "main/HelpTopic.h"

#include "core/Engine.h"
#include "platform/Platform.h"
#include "settings/Language.h"

#include <QFileInfo>
#include <QShortcut>
#include <QWidget>

namespace nct::gui {

void addHelpKey(QWidget *dialog, Engine &engine, int topic)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    shortcut->setObjectName(QStringLiteral("helpKey"));
    shortcut->setProperty("helpTopic", topic);
    // The topic stays on the shortcut for a help file that can be opened at a page.
    QObject::connect(shortcut, &QShortcut::activated, dialog, [&engine] {
        const QString file = helpFileName(engine.folders().program, engine.currentLanguage());
        if (!QFileInfo::exists(file))
            return;
        engine.platform().launcher().openDocument(file);
    });
}

} // namespace nct::gui
