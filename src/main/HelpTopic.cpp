/*
 * Builds a file URL for the current language's help file, adds a topic fragment when one is given,
 * and hands the URL to the platform launcher; per-dialog F1 shortcuts call the same function.
 */
#include "main/HelpTopic.h"

#include "core/Engine.h"
#include "platform/Platform.h"
#include "settings/Language.h"

#include <QFileInfo>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

namespace nct::gui {

void openHelp(Engine &engine, int topic)
{
    const QString file = helpFileName(engine.folders().language, engine.currentLanguage());
    if (!QFileInfo(file).isFile())
        return;
    // A file URL, so that the opener keeps the section to show.
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (topic > 0)
        url.setFragment(QStringLiteral("topic-") + QString::number(topic));
    engine.platform().launcher().openDocument(url.toString(QUrl::FullyEncoded));
}

void addHelpKey(QWidget *dialog, Engine &engine, int topic)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    shortcut->setObjectName(QStringLiteral("helpKey"));
    shortcut->setProperty("helpTopic", topic);
    // The lambda holds a reference to engine, so the engine must outlive the dialog; with the
    // dialog as context, the connection ends with the dialog.
    QObject::connect(shortcut, &QShortcut::activated, dialog, [&engine, topic] { openHelp(engine, topic); });
}

} // namespace nct::gui
