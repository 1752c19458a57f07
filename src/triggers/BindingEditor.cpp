/*
 * Keeps the rows of one bindings dialog in memory. load fills them from the dialog's ini file when
 * the object is built; add, modify, remove and learn change them after their checks; save rewrites
 * the whole file from them. Hot-key rows hold the combination's text as their key, and add, modify
 * and remove register or release that combination through the HotKeys object at once. Remote rows
 * get their section name only when learn gives them a button code. Refusals go through refuse,
 * which beeps and shows a box when the engine has a prompt.
 */
#include "triggers/BindingEditor.h"

#include "core/Engine.h"
#include "platform/UserPrompt.h"
#include "settings/LanguageSlots.h"
#include "triggers/HotKeyText.h"
#include "triggers/HotKeys.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace nct {

namespace {
const QString kTask = QStringLiteral("Task");
const QString kEvent = QStringLiteral("Event");
const QString kParameter = QStringLiteral("Parameter");
const QString kRemote = QStringLiteral("Remote");
const QString kButton = QStringLiteral("Button");

// True only when the task is a built-in kind listed in kinds; a name with no built-in kind gives
// false.
bool isOneOf(const TaskNames &names, const QString &task, std::initializer_list<TTaskKind> kinds)
{
    const std::optional<TTaskKind> kind = names.builtInKind(task);
    return kind && std::find(kinds.begin(), kinds.end(), *kind) != kinds.end();
}
} // namespace

BindingEditor::BindingEditor(Engine &engine, Kind kind, HotKeys *hotKeys, QObject *parent)
    : QObject(parent), m_engine(engine), m_kind(kind), m_hotKeys(hotKeys)
{
    load();
}

QString BindingEditor::filePath() const
{
    return QDir(m_engine.folders().config)
        .filePath(m_kind == Kind::HotKeys ? QStringLiteral("HotKey.ini") : QStringLiteral("Remote.ini"));
}

bool BindingEditor::takesParameter(const TaskNames &names, const QString &task)
{
    using enum TTaskKind;
    return isOneOf(names, task, {StartApplication, CloseApplication, Message, SendMessage, EjectCdRom,
                                 CloseCdRom, Sound, Download, Defragmenter, WakeOnLan});
}

bool BindingEditor::offersBrowse(const TaskNames &names, const QString &task)
{
    using enum TTaskKind;
    return isOneOf(names, task, {StartApplication, CloseApplication, Sound});
}

// Differs from takesParameter only by the two CD tasks, which take a drive but may be left empty.
bool BindingEditor::needsParameter(const TaskNames &names, const QString &task)
{
    using enum TTaskKind;
    return isOneOf(names, task, {StartApplication, CloseApplication, Message, SendMessage, Download, Sound,
                                 Defragmenter, WakeOnLan});
}

void BindingEditor::load()
{
    const QString path = filePath();
    // A missing file leaves the list empty and is not an error.
    if (!QFile::exists(path))
        return;
    const IniFile ini(path);
    const TaskNames &names = m_engine.taskNames();
    for (const QString &section : ini.sections()) {
        BindingRow row;
        row.task = ini.readString(section, kTask);
        // A section with no Task value is read from its Event value instead.
        if (row.task.isEmpty())
            row.task = ini.readString(section, kEvent);
        // Sections whose task is not a known name are dropped, and since save clears the file they
        // are not written back.
        if (!names.isKnown(row.task))
            continue;
        row.parameter = ini.readString(section, kParameter);
        if (m_kind == Kind::HotKeys) {
            // The section name is the row's identity: the combination text for hot keys, the
            // button code for the remote.
            row.key = section;
        } else {
            row.code = section;
            row.remote = ini.readString(section, kRemote);
            row.button = ini.readString(section, kButton);
        }
        m_rows << row;
    }
}

// Always returns false, so a check can end with return refuse(...); with no prompt the refusal is
// silent.
bool BindingEditor::refuse(const QString &text)
{
    if (platform::UserPrompt *prompt = m_engine.services().prompt) {
        prompt->beep();
        prompt->errorBox(text);
    }
    return false;
}

std::optional<QString> BindingEditor::checkParameter(const QString &task, const QString &parameter, bool trimmed)
{
    const TaskNames &names = m_engine.taskNames();
    // For Message, a parameter of "  " trims to empty and is refused. "  hi " is kept as it is
    // when trimmed is false (add) and becomes "hi" when trimmed is true (modify).
    if (needsParameter(names, task)) {
        if (parameter.trimmed().isEmpty()) {
            refuse(m_engine.texts().text(slot::Parameter) + QLatin1Char('?'));
            return std::nullopt;
        }
        return trimmed ? parameter.trimmed() : parameter;
    }
    // The CD tasks take a drive but need none; every other task takes nothing.
    if (names.is(task, TTaskKind::EjectCdRom) || names.is(task, TTaskKind::CloseCdRom))
        return trimmed ? parameter.trimmed() : parameter;
    // Any other task drops what was typed, so the row stores an empty parameter.
    return QString();
}

bool BindingEditor::add(const QString &task, const QString &parameter, quint32 key)
{
    const LanguageTexts &texts = m_engine.texts();
    const bool hotKeys = m_kind == Kind::HotKeys;
    // Both missing fields are reported, each in its own box after one beep; without a prompt Add
    // fails with no message.
    if (task.isEmpty() || (hotKeys && key == 0)) {
        platform::UserPrompt *prompt = m_engine.services().prompt;
        if (!prompt)
            return false;
        prompt->beep();
        if (task.isEmpty())
            prompt->errorBox(texts.text(slot::TaskWord) + QLatin1Char('?'));
        if (hotKeys && key == 0)
            prompt->errorBox(texts.text(slot::Key) + QLatin1Char('?'));
        return false;
    }
    // TurnOn is refused before the parameter is looked at.
    if (m_engine.taskNames().is(task, TTaskKind::TurnOn))
        return refuse(texts.text(slot::ErrorCannotBind) + (hotKeys ? QStringLiteral(".") : QString()));
    const std::optional<QString> kept = checkParameter(task, parameter, false);
    if (!kept)
        return false;
    // Remote rows start with an empty code, so save leaves them out until learn teaches them a
    // button.
    BindingRow row{task, *kept, {}, {}, {}, {}};
    if (hotKeys) {
        // The combination must be registered before the row is kept, so a failed registration
        // leaves the list unchanged. The key is stored as text and read back with fromText in
        // modify and remove.
        if (!m_hotKeys || !m_hotKeys->registerCode(key))
            return false;
        row.key = hotkey::toText(key);
    }
    m_rows << row;
    // The kept parameter goes to the engine's history, even when it is empty.
    m_engine.history().add(*kept);
    return true;
}

bool BindingEditor::modify(int row, const QString &task, const QString &parameter, quint32 key)
{
    if (task.isEmpty())
        return false;
    const LanguageTexts &texts = m_engine.texts();
    const bool hotKeys = m_kind == Kind::HotKeys;
    // TurnOn is refused even for an out-of-range row. The remote's message adds the WakeUp task's
    // name on its own line.
    if (m_engine.taskNames().is(task, TTaskKind::TurnOn)) {
        if (hotKeys)
            return refuse(texts.text(slot::ErrorCannotBind) + QStringLiteral("."));
        return refuse(texts.text(slot::ErrorCannotBind) + QStringLiteral("\n\r")
                      + m_engine.taskNames().name(TTaskKind::WakeUp));
    }
    if (row < 0 || row >= m_rows.size())
        return false;
    const std::optional<QString> kept = checkParameter(task, parameter, true);
    if (!kept)
        return false;
    BindingRow &target = m_rows[row];
    if (hotKeys) {
        const quint32 old = hotkey::fromText(target.key);
        // An unchanged combination is neither registered again nor released.
        if (key != old) {
            // The new combination first: when it is refused the old one stays in force.
            if (!m_hotKeys || !m_hotKeys->registerCode(key))
                return false;
            m_hotKeys->unregisterCode(old);
        }
        target.key = hotkey::toText(key);
    }
    target.task = task;
    target.parameter = *kept;
    m_engine.history().add(*kept);
    return true;
}

bool BindingEditor::remove(const QList<int> &rows)
{
    // Out-of-range and repeated indices are dropped, so {1, 3, 1} becomes {1, 3}.
    QList<int> order;
    for (int row : rows)
        if (row >= 0 && row < m_rows.size() && !order.contains(row))
            order << row;
    if (order.isEmpty())
        return false;
    if (m_kind == Kind::HotKeys) {
        platform::UserPrompt *prompt = m_engine.services().prompt;
        const LanguageTexts &texts = m_engine.texts();
        // Without a prompt the removal cannot be confirmed, and nothing is removed.
        if (!prompt || !prompt->confirm(texts.text(slot::HotKeys), texts.text(slot::AskRemove)))
            return false;
    }
    // Removing from the highest index down keeps the lower indices valid: {1, 3} removes row 3,
    // then row 1.
    std::sort(order.begin(), order.end(), std::greater<int>());
    for (int row : order) {
        // The combination is released before its row goes, while its text can still be read.
        if (m_kind == Kind::HotKeys && m_hotKeys)
            m_hotKeys->unregisterCode(hotkey::fromText(m_rows[row].key));
        m_rows.removeAt(row);
    }
    return true;
}

void BindingEditor::learn(const QList<int> &rows, const QString &code, const QString &button, const QString &remote)
{
    if (m_kind != Kind::Remote)
        return;
    // Every selected row gets the same code, so these rows share one section name when saved.
    for (int row : rows) {
        if (row < 0 || row >= m_rows.size())
            continue;
        m_rows[row].code = code;
        m_rows[row].button = button;
        m_rows[row].remote = remote;
    }
}

QString BindingEditor::columnText(const BindingRow &row, int column) const
{
    // Column 3 is empty for hot keys, and any column past 3 gives the button code.
    switch (column) {
    case 0: return row.task;
    case 1: return row.parameter;
    case 2: return m_kind == Kind::HotKeys ? row.key : row.remote;
    case 3: return m_kind == Kind::HotKeys ? QString() : row.button;
    default: return row.code;
    }
}

void BindingEditor::sortBy(int column)
{
    // stable_sort keeps rows with equal text in their earlier order. The comparison is by
    // character code, so "Z" sorts before "a".
    std::stable_sort(m_rows.begin(), m_rows.end(), [this, column](const BindingRow &a, const BindingRow &b) {
        return columnText(a, column).compare(columnText(b, column), Qt::CaseSensitive) < 0;
    });
}

bool BindingEditor::save()
{
    try {
        IniFile ini(filePath());
        // Emptying the ini object first keeps rows removed since loading out of the file.
        ini.clear();
        bool any = false;
        for (const BindingRow &row : std::as_const(m_rows)) {
            const QString section = m_kind == Kind::HotKeys ? row.key : row.code;
            if (section.isEmpty())
                continue;
            ini.writeString(section, kTask, row.task);
            ini.writeString(section, kParameter, row.parameter);
            if (m_kind == Kind::Remote) {
                ini.writeString(section, kRemote, row.remote);
                ini.writeString(section, kButton, row.button);
            }
            any = true;
        }
        QString error;
        bool ok = false;
        // With no row to write, the file is deleted rather than left empty; a file that is already
        // gone counts as success.
        if (any) {
            ok = ini.save(&error);
        } else {
            QFile file(filePath());
            ok = !file.exists() || file.remove();
            error = file.errorString();
        }
        // A failure is logged, and save returns false.
        if (!ok)
            m_engine.log().handled(QStringLiteral("Bindings"), error);
        return ok;
    } catch (const std::exception &error) {
        m_engine.log().handled(QStringLiteral("Bindings"), QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace nct
