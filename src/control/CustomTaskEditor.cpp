/*
 * Keeps the custom tasks dialog's working copy: the rows read from the store, and a kind list
 * built the way the main window builds it. add, modify and remove change only these in-memory
 * lists, except that modify and remove pass renames and removals to TaskNameChanges at once. Each
 * change to the set of names emits kindListChanged. save writes every row to the store's file in
 * one pass, marks the editor saved and emits once more.
 */
#include "control/CustomTaskEditor.h"

#include "control/CustomTasks.h"
#include "core/Engine.h"
#include "core/TaskKind.h"
#include "core/TaskNameChanges.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/LanguageSlots.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <exception>

namespace nct {

namespace {

// The component name given to TaskNameChanges for renames and removals made here.
const QString kComponent = QStringLiteral("TfrmCustomEvents");
const QString kDll = QStringLiteral("Dll");
const QString kMethod = QStringLiteral("Method");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Stable, so names equal apart from case keep their input order: "b", "A", "a" becomes "A", "a",
// "b".
QStringList sortedIgnoringCase(QStringList names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace

CustomTaskEditor::CustomTaskEditor(Engine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    const platform::SystemInfo &system = engine.platform().system();
    // Only the kinds that isShownInKindList accepts for this system version and elevation are
    // listed, by their display names.
    for (int k = 0; k < kTaskKindCount; ++k) {
        const auto kind = static_cast<TTaskKind>(k);
        if (isShownInKindList(kind, system.versionCode(), system.isElevated()))
            m_kindList << engine.taskNames().name(kind);
    }
    const QString keyboardFile = QDir(engine.folders().config).filePath(QStringLiteral("Keyboard.ini"));
    if (QFile::exists(keyboardFile))
        m_kindList << sortedIgnoringCase(IniFile(keyboardFile).sections());

    const CustomTasks store(engine.folders().config, engine.taskNames(), engine.log(), engine.platform());
    // Each stored name enters the kind list, but only a task whose name reads back non-empty
    // becomes a row.
    for (const QString &name : store.CustomTaskNames()) {
        m_kindList << name;
        TCustomTaskRequest task = store.ReadCustomTask(name);
        if (!task.name.isEmpty())
            m_rows << task;
    }
}

int CustomTaskEditor::kindListIndex(const QString &name) const
{
    // Linear and case-insensitive; the first match wins, and -1 means absent.
    for (int i = 0; i < m_kindList.size(); ++i)
        if (sameName(m_kindList[i], name))
            return i;
    return -1;
}

bool CustomTaskEditor::rowExists(const QString &name) const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const TCustomTaskRequest &r) { return sameName(r.name, name); });
}

bool CustomTaskEditor::checkFields(const TCustomTaskRequest &fields)
{
    const bool name = !fields.name.trimmed().isEmpty();
    const bool dll = !fields.dll.trimmed().isEmpty();
    const bool method = !fields.method.trimmed().isEmpty();
    // With every trimmed field filled there is no prompt. Otherwise each empty field gets its own
    // box: a blank name and an empty library give a beep, then "Name?" and "Dll?".
    if (name && dll && method)
        return true;
    platform::UserPrompt *prompt = m_engine.services().prompt;
    // Without a prompt service the check fails silently, with no beep.
    if (!prompt)
        return false;
    const LanguageTexts &texts = m_engine.texts();
    prompt->beep();
    if (!name)
        prompt->errorBox(texts.text(slot::Name) + QLatin1Char('?'));
    if (!dll)
        prompt->errorBox(QStringLiteral("Dll?"));
    if (!method)
        prompt->errorBox(texts.text(slot::Method) + QLatin1Char('?'));
    return false;
}

bool CustomTaskEditor::add(const TCustomTaskRequest &fields)
{
    if (!checkFields(fields))
        return false;
    const QString name = fields.name.trimmed();
    // The kind list also holds built-in and keyboard names, so those are refused here too,
    // ignoring case.
    if (rowExists(name) || kindListIndex(name) >= 0)
        return false;
    // Only the name is stored trimmed; library and method stay as typed.
    m_rows << TCustomTaskRequest{name, fields.dll, fields.method};
    m_kindList << name;
    Q_EMIT kindListChanged();
    return true;
}

bool CustomTaskEditor::modify(int row, const TCustomTaskRequest &fields)
{
    // The row is checked first, so an out-of-range row fails without any error box.
    if (row < 0 || row >= m_rows.size() || !checkFields(fields))
        return false;
    const QString oldName = m_rows[row].name;
    const QString newName = fields.name.trimmed();
    const int place = kindListIndex(oldName);
    if (place < 0)
        return false;
    const int newPlace = kindListIndex(newName);
    // A match at the row's own place is allowed, so renaming "backup" to "Backup" passes.
    if (newPlace >= 0 && newPlace != place)
        return false;

    // Case-sensitive, so a change of case alone still counts as a rename and is passed on.
    const bool renamed = newName != oldName;
    if (renamed)
        TaskNameChanges(m_engine, kComponent).rename(oldName, newName);
    m_rows[row] = TCustomTaskRequest{newName, fields.dll, fields.method};
    m_kindList[place] = newName;
    if (renamed)
        Q_EMIT kindListChanged();
    return true;
}

bool CustomTaskEditor::remove(const QList<int> &rows)
{
    QList<int> order;
    // Out-of-range and repeated rows are dropped; if none remain, nothing is asked.
    for (int row : rows)
        if (row >= 0 && row < m_rows.size() && !order.contains(row))
            order << row;
    if (order.isEmpty())
        return false;
    platform::UserPrompt *prompt = m_engine.services().prompt;
    const LanguageTexts &texts = m_engine.texts();
    // A missing prompt service counts as No.
    if (!prompt || !prompt->confirm(texts.text(slot::CustomTasks), texts.text(slot::AskRemove)))
        return false;

    // Descending, so each removeAt leaves the lower rows still to go in place: rows {1, 3} remove
    // 3, then 1.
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

bool CustomTaskEditor::save()
{
    // Set before the attempt, so isSaved is true even when the write fails.
    m_saved = true;
    bool ok = false;
    try {
        const TaskNames &names = m_engine.taskNames();
        const CustomTasks store(m_engine.folders().config, names, m_engine.log(), m_engine.platform());
        // The whole new file in memory first: a failed write leaves the old one whole.
        IniFile ini(store.filePath());
        // The loaded contents are dropped so the file ends up holding the rows alone.
        ini.clear();
        QStringList written;
        for (const TCustomTaskRequest &row : std::as_const(m_rows)) {
            // Duplicates are compared ignoring case, and the first row keeps the name.
            if (names.builtInKind(row.name) || names.isKeyboardTask(row.name)
                || written.contains(row.name, Qt::CaseInsensitive))
                continue;
            ini.writeString(row.name, kDll, row.dll);
            ini.writeString(row.name, kMethod, row.method);
            written << row.name;
        }
        QString error;
        // With nothing to write, the file is deleted instead; an already missing file counts as
        // success.
        if (written.isEmpty()) {
            QFile file(store.filePath());
            ok = !file.exists() || file.remove();
            error = file.errorString();
        } else {
            ok = ini.save(&error);
        }
        if (!ok)
            m_engine.log().handled(QStringLiteral("AddCustomTask"), error);
    } catch (const std::exception &error) {
        // ok stays false, so an exception also gives false.
        m_engine.log().handled(QStringLiteral("AddCustomTask"), QString::fromUtf8(error.what()));
    }
    // Sent whether or not the write succeeded.
    Q_EMIT kindListChanged();
    return ok;
}

} // namespace nct
