/*
 * Holds the keyboard tasks dialog's working copy: the rows from "Keyboard.ini" and the kind list
 * of task names, both built once in the constructor. Add, Modify and Remove change only these two
 * lists in memory and keep them in step. Renames and removals are passed on through
 * TaskNameChanges at once. Rows reach the file only through save, which rewrites the whole file.
 * Names are compared without regard to case throughout, so "Backup" and "backup" are one name.
 */
#include "triggers/KeyboardTaskEditor.h"

#include "core/Engine.h"
#include "core/EntryFormRules.h"
#include "core/TaskNameChanges.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/LanguageSlots.h"
#include "triggers/HotKeyText.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <exception>

namespace nct {

namespace {

// The component name under which renames and removals reach TaskNameChanges and under which save
// logs its errors.
const QString kComponent = QStringLiteral("TfrmKeyboard");
const QString kApplication = QStringLiteral("Application");
const QString kKey = QStringLiteral("Key");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Section names of "CustomTasks.ini", sorted without regard to case; the stable sort keeps file
// order among names that differ only in case, and a missing file gives an empty list without a
// read.
QStringList customTaskNames(const QString &configFolder)
{
    const QString path = QDir(configFolder).filePath(QStringLiteral("CustomTasks.ini"));
    if (!QFile::exists(path))
        return {};
    QStringList names = IniFile(path).sections();
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace

KeyboardTaskEditor::KeyboardTaskEditor(Engine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    const platform::SystemInfo &system = engine.platform().system();
    const TaskNames &names = engine.taskNames();
    for (const KindListEntry &entry : kindListEntries(names, system.versionCode(), system.isElevated(),
                                                      names.keyboardTaskNames(), customTaskNames(engine.folders().config)))
        m_kindList << entry.caption;

    const KeyboardTasks store(engine.folders(), engine.platform(), engine.log());
    const IniFile ini(store.filePath());
    for (const QString &section : ini.sections())
        m_rows << store.read(section);
}

int KeyboardTaskEditor::kindListIndex(const QString &name) const
{
    for (int i = 0; i < m_kindList.size(); ++i)
        if (sameName(m_kindList[i], name))
            return i;
    return -1;
}

bool KeyboardTaskEditor::rowExists(const QString &name) const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const KeyboardTask &r) { return sameName(r.name, name); });
}

bool KeyboardTaskEditor::checkFields(const QString &name, const QString &application, quint32 key)
{
    const bool hasName = !name.trimmed().isEmpty();
    const bool hasApplication = !application.trimmed().isEmpty();
    // A key counts as given only when hotkey::toText turns its code into a non-empty text.
    const bool hasKey = !hotkey::toText(key).isEmpty();
    if (hasName && hasApplication && hasKey)
        return true;
    platform::UserPrompt *prompt = m_engine.services().prompt;
    if (!prompt)
        return false;
    const LanguageTexts &texts = m_engine.texts();
    prompt->beep();
    if (!hasName)
        prompt->errorBox(texts.text(slot::Name) + QLatin1Char('?'));
    if (!hasApplication)
        prompt->errorBox(texts.text(slot::ApplicationWord) + QLatin1Char('?'));
    if (!hasKey)
        prompt->errorBox(texts.text(slot::Key) + QLatin1Char('?'));
    return false;
}

bool KeyboardTaskEditor::add(const QString &name, const QString &application, quint32 key)
{
    if (!checkFields(name, application, key))
        return false;
    const QString trimmed = name.trimmed();
    // A name already in the kind list is refused even when it is not a row, so a keyboard task
    // cannot take the name of a built-in or custom task.
    if (rowExists(trimmed) || kindListIndex(trimmed) >= 0)
        return false;
    m_rows << KeyboardTask{trimmed.left(KeyboardTasks::kMaxText),
                           application.trimmed().left(KeyboardTasks::kMaxText), hotkey::toText(key)};
    m_kindList << m_rows.last().name;
    Q_EMIT kindListChanged();
    return true;
}

bool KeyboardTaskEditor::modify(int row, const QString &name, const QString &application, quint32 key)
{
    if (row < 0 || row >= m_rows.size() || !checkFields(name, application, key))
        return false;
    const QString oldName = m_rows[row].name;
    const QString newName = name.trimmed().left(KeyboardTasks::kMaxText);
    // The old name must still be in the kind list, because that entry is what the rename
    // overwrites in place.
    const int place = kindListIndex(oldName);
    if (place < 0)
        return false;
    const int newPlace = kindListIndex(newName);
    // The new name may match the row's own entry: renaming "backup" to "Backup" finds place ==
    // newPlace, and because renamed compares with case, the case change is still passed on as a
    // rename.
    if (newPlace >= 0 && newPlace != place)
        return false;

    const bool renamed = newName != oldName;
    if (renamed)
        TaskNameChanges(m_engine, kComponent).rename(oldName, newName);
    m_rows[row] = KeyboardTask{newName, application.trimmed().left(KeyboardTasks::kMaxText), hotkey::toText(key)};
    m_kindList[place] = newName;
    // The signal goes out only for a new name; changing just the application or the key leaves the
    // set of names as it was.
    if (renamed)
        Q_EMIT kindListChanged();
    return true;
}

bool KeyboardTaskEditor::remove(const QList<int> &rows)
{
    QList<int> order;
    for (int row : rows)
        if (row >= 0 && row < m_rows.size() && !order.contains(row))
            order << row;
    if (order.isEmpty())
        return false;
    platform::UserPrompt *prompt = m_engine.services().prompt;
    const LanguageTexts &texts = m_engine.texts();
    if (!prompt || !prompt->confirm(texts.text(slot::KeyboardTasks), texts.text(slot::AskRemove)))
        return false;

    // Highest index first, so each removeAt leaves the indexes still to come valid: rows {1, 3}
    // remove row 3, then row 1.
    std::sort(order.begin(), order.end(), std::greater<int>());
    for (int row : order) {
        const QString name = m_rows[row].name;
        const int place = kindListIndex(name);
        if (place >= 0)
            m_kindList.removeAt(place);
        TaskNameChanges(m_engine, kComponent).remove(name);
        m_rows.removeAt(row);
    }
    Q_EMIT kindListChanged();
    return true;
}

void KeyboardTaskEditor::sortBy(int column)
{
    const auto text = [column](const KeyboardTask &row) -> const QString & {
        switch (column) {
        case ApplicationColumn: return row.application;
        case KeyColumn: return row.key;
        default: return row.name;
        }
    };
    // The stable sort keeps rows that compare equal in their previous order, so clicking one
    // header after another sorts by both columns.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const KeyboardTask &a, const KeyboardTask &b) {
        return text(a).compare(text(b), Qt::CaseInsensitive) < 0;
    });
}

bool KeyboardTaskEditor::save()
{
    // Marked saved before the write, so isSaved is true even when the write fails or throws.
    m_saved = true;
    bool ok = false;
    try {
        const KeyboardTasks store(m_engine.folders(), m_engine.platform(), m_engine.log());
        // The whole new file in memory first: a failed write leaves the old one whole.
        IniFile ini(store.filePath());
        ini.clear();
        for (const KeyboardTask &row : std::as_const(m_rows)) {
            if (row.name.isEmpty())
                continue;
            ini.writeString(row.name, kApplication, row.application);
            ini.writeString(row.name, kKey, row.key);
        }
        QString error;
        if (ini.sections().isEmpty()) {
            QFile file(store.filePath());
            // With no sections left there is no file: a missing file counts as success, otherwise
            // it must be removed; the error text is logged only on failure.
            ok = !file.exists() || file.remove();
            error = file.errorString();
        } else {
            ok = ini.save(&error);
        }
        if (!ok)
            m_engine.log().handled(kComponent, error);
    } catch (const std::exception &error) {
        m_engine.log().handled(kComponent, QString::fromUtf8(error.what()));
    }
    // Sent even after a failed save, so the main window rebuilds from whatever the files now hold.
    Q_EMIT kindListChanged();
    return ok;
}

} // namespace nct
