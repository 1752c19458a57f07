#include "core/TaskNames.h"

#include "settings/Language.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace nct {

TaskNames::TaskNames(const LanguageTexts &texts, QString configFolder)
    : m_texts(texts), m_configFolder(std::move(configFolder))
{
}

QString TaskNames::name(TTaskKind kind) const
{
    return m_texts.text(taskKindSlot(kind));
}

// An empty name is never a kind, even where a short language file left a kind's slot empty.
bool TaskNames::named(TTaskKind kind, const QString &name) const
{
    // Letter case folds one UTF-16 unit to one: names of another length never match,
    // which spares the comparison for almost every kind.
    const QString text = m_texts.text(taskKindSlot(kind));
    return !name.isEmpty() && text.size() == name.size() && text.compare(name, Qt::CaseInsensitive) == 0;
}

std::optional<TTaskKind> TaskNames::builtInKind(const QString &name) const
{
    for (int k = 0; k < kTaskKindCount; ++k)
        if (named(TTaskKind(k), name))
            return TTaskKind(k);
    return std::nullopt;
}

bool TaskNames::is(const QString &name, TTaskKind kind) const
{
    return named(kind, name) && builtInKind(name) == kind;   // an earlier kind of the same name wins
}

std::optional<TTaskKind> TaskNames::builtInKindExact(const QString &name) const
{
    if (name.isEmpty())
        return std::nullopt;
    for (int k = 0; k < kTaskKindCount; ++k)
        if (m_texts.text(taskKindSlot(TTaskKind(k))) == name)
            return TTaskKind(k);
    return std::nullopt;
}

bool TaskNames::isSectionOf(const QString &file, const QString &name) const
{
    const QString path = QDir(m_configFolder).filePath(file);
    if (name.isEmpty() || !QFile::exists(path))
        return false;
    return IniFile(path).sectionExists(name);
}

bool TaskNames::isKeyboardTask(const QString &name) const
{
    return isSectionOf(QStringLiteral("Keyboard.ini"), name);
}

bool TaskNames::isCustomTask(const QString &name) const
{
    return isSectionOf(QStringLiteral("CustomTasks.ini"), name);
}

QStringList TaskNames::keyboardTaskNames() const
{
    const QString path = QDir(m_configFolder).filePath(QStringLiteral("Keyboard.ini"));
    if (!QFile::exists(path))
        return {};
    QStringList names = IniFile(path).sections();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool TaskNames::isKnown(const QString &name) const
{
    return builtInKind(name).has_value() || isKeyboardTask(name) || isCustomTask(name);
}

int TaskNames::TaskImageIndex(const QString &name) const
{
    if (const auto kind = builtInKindExact(name))
        return taskKindInfo(*kind).image;
    return isKeyboardTask(name) ? 4 : 49;
}

} // namespace nct
