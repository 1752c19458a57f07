#pragma once
// What a task name stands for: a built-in kind in the current language, a keyboard task
// (a section of "Keyboard.ini") or a custom task (a section of "CustomTasks.ini").

#include "core/TaskKind.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace nct {

class LanguageTexts;

class TaskNames {
public:
    TaskNames(const LanguageTexts &texts, QString configFolder);

    // The kind whose current-language name equals `name`, ignoring case; none for "".
    std::optional<TTaskKind> builtInKind(const QString &name) const;
    // The kind whose name equals `name` exactly.
    std::optional<TTaskKind> builtInKindExact(const QString &name) const;
    QString name(TTaskKind kind) const;
    // builtInKind(name) == kind, but looks at the other kinds only when the name is this one's.
    bool is(const QString &name, TTaskKind kind) const;

    bool isKeyboardTask(const QString &name) const;
    bool isCustomTask(const QString &name) const;
    bool isKnown(const QString &name) const;

    // The names of the keyboard tasks (sections of "Keyboard.ini"), sorted without
    // regard to case, as the kind list shows them after the built-in kinds.
    QStringList keyboardTaskNames() const;

    // The picture of a task: the kind's for a built-in name compared exactly, 4 for a
    // keyboard task, 49 for anything else (a custom task).
    int TaskImageIndex(const QString &name) const;

private:
    bool isSectionOf(const QString &file, const QString &name) const;
    // The kind's current-language name is `name`, ignoring case; never for "".
    bool named(TTaskKind kind, const QString &name) const;

    const LanguageTexts &m_texts;
    QString m_configFolder;
};

} // namespace nct
