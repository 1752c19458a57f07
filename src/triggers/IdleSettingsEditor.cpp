/*
 * Holds the Idle Time Manager dialog's working copy. Rows are built from the idle table at
 * construction, changed by enable, disable, setChecked and the exempt-application methods, and
 * written back to the table only by close. Each row carries its kind's name in the current
 * language, and table entries are matched to rows by that name without regard to case, so the
 * entries need not follow the rows' order. A row index out of range is ignored everywhere.
 * Refusals beep and show an error box through the services' prompt when there is one.
 */
#include "triggers/IdleSettingsEditor.h"

#include "core/Engine.h"
#include "core/ParameterHistory.h"
#include "core/Services.h"
#include "core/TaskNames.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "settings/LanguageSlots.h"
#include "triggers/BindingEditor.h"
#include "triggers/IdleTable.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>

namespace nct {

namespace {
bool isExistingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The entry of `task`: names are compared without regard to case, as "Power.ini" keeps
// one section per name in any case.
int indexOf(const IdleTable &table, const QString &task)
{
    const auto &entries = table.entries();
    for (int i = 0; i < IdleTable::kEntryCount; ++i)
        if (entries[size_t(i)].name.compare(task, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool isDigits(const QString &text)
{
    // Empty text is no number, so an empty After cell reads as no setting.
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

IdleSettingsEditor::IdleSettingsEditor(Engine &engine, IdleTable &table) : m_engine(engine), m_table(table)
{
    const platform::SystemInfo &system = engine.platform().system();
    const TaskNames &names = engine.taskNames();
    for (int k = 0; k < kTaskKindCount; ++k) {
        const auto kind = TTaskKind(k);
        // The task list's rule, except that sound off and on are offered on every system.
        const bool sound = kind == TTaskKind::SoundOff || kind == TTaskKind::SoundOn;
        // Turn On is never offered. Other kinds follow the task list's rule for this system
        // version and elevation.
        if (kind == TTaskKind::TurnOn || (!sound && !isShownInKindList(kind, system.versionCode(), system.isElevated())))
            continue;
        IdleRow row{kind, names.name(kind), {}, {}, false};
        const int i = indexOf(table, row.task);
        if (i >= 0) {
            const TIdleTaskEntry &e = table.entries()[size_t(i)];
            // An entry whose period is 0 or less counts as unset: the row stays empty and
            // unchecked even when the entry is active.
            if (e.period > 0) {
                row.parameter = e.parameter;
                row.after = QString::number(e.period);
                row.checked = e.active;
            }
        }
        m_rows << row;
    }
    for (const QString &app : std::as_const(table.exemptApplications())) {
        // A stored path that names an existing file shows as its file name plus the path. Anything
        // else is taken as a window title.
        if (isExistingFile(app))
            m_exempt << ExemptRow{QFileInfo(app).fileName(), app};
        else
            m_exempt << ExemptRow{app, {}};
    }
}

bool IdleSettingsEditor::takesParameter(int row) const
{
    return row >= 0 && row < m_rows.size() && BindingEditor::takesParameter(m_engine.taskNames(), m_rows[row].task);
}

bool IdleSettingsEditor::offersBrowse(int row) const
{
    return row >= 0 && row < m_rows.size() && BindingEditor::offersBrowse(m_engine.taskNames(), m_rows[row].task);
}

bool IdleSettingsEditor::refuse(const QString &text)
{
    // Without a prompt the refusal is silent, but it still returns false.
    if (platform::UserPrompt *prompt = m_engine.services().prompt) {
        prompt->beep();
        prompt->errorBox(text);
    }
    return false;
}

bool IdleSettingsEditor::enable(int row, const QString &parameter, qint64 minutes)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    IdleRow &r = m_rows[row];
    const LanguageTexts &texts = m_engine.texts();
    const TaskNames &names = m_engine.taskNames();
    QString kept;
    // Checks run in this order: missing parameter, a kind that is unavailable on the 9x family,
    // then the download folder. The first failure refuses and leaves the row as it was.
    if (BindingEditor::needsParameter(names, r.task)) {
        kept = parameter.trimmed();
        if (kept.isEmpty())
            return refuse(texts.text(slot::Parameter) + QLatin1Char('?'));
    } else if (r.kind == TTaskKind::EjectCdRom || r.kind == TTaskKind::CloseCdRom) {
        // Eject and Close take an optional parameter that is kept. Any other kind that needs none
        // gets an empty parameter, whatever was typed.
        kept = parameter.trimmed();
    }
    const int version = m_engine.platform().system().versionCode();
    if ((r.kind == TTaskKind::LockComputer || r.kind == TTaskKind::SendMessage) && is9xFamily(version))
        return refuse(texts.text(slot::ErrorKindUnavailable));
    const Services &s = m_engine.services();
    if (r.kind == TTaskKind::Download
        && !downloadFolderReady(s.settings->downloadDir, *s.folders, *s.log, s.platform->isSimulated()))
        return refuse(texts.text(slot::ErrorNoDownloadFolder));
    // Zero or negative minutes still pass the checks, then clear the row and return true.
    if (minutes <= 0) {
        disable(row);
        return true;
    }
    // Parameters are cut to 255 characters, the table's limit. Minutes are clamped, so 3000000000
    // becomes 2147483647.
    r.parameter = kept.left(255);
    r.after = QString::number(std::min(minutes, kMaxMinutes));
    r.checked = true;
    m_engine.history().add(r.parameter);
    return true;
}

void IdleSettingsEditor::disable(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    IdleRow &r = m_rows[row];
    r.parameter.clear();
    r.after.clear();
    r.checked = false;
}

void IdleSettingsEditor::setChecked(int row, bool checked)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].checked = checked;
}

QString IdleSettingsEditor::parameterOf(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].parameter : QString();
}

qint64 IdleSettingsEditor::minutesOf(int row) const
{
    // An After cell such as "5m" or "-3" has a non-digit, so it reads as 0.
    if (row < 0 || row >= m_rows.size() || !isDigits(m_rows[row].after))
        return 0;
    return std::min(m_rows[row].after.toLongLong(), kMaxMinutes);
}

bool IdleSettingsEditor::addApplication(const QString &text)
{
    const QString app = text.trimmed();
    if (app.isEmpty())
        return false;
    const bool file = isExistingFile(app);
    // An existing file is known by its file name, so one program added by two different paths
    // counts as one duplicate.
    const QString name = file ? QFileInfo(app).fileName() : app;
    for (const ExemptRow &r : std::as_const(m_exempt))
        if (r.name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    m_exempt << ExemptRow{name, file ? QFileInfo(app).absoluteFilePath() : QString()};
    return true;
}

void IdleSettingsEditor::modifyApplications(const QList<int> &rows, const QString &text)
{
    if (text.isEmpty())
        return;
    for (const int i : rows)
        if (i >= 0 && i < m_exempt.size())
            m_exempt[i] = {QFileInfo(text).fileName(), text};
}

bool IdleSettingsEditor::removeApplications(const QList<int> &rows)
{
    QList<int> valid;
    for (const int i : rows)
        if (i >= 0 && i < m_exempt.size() && !valid.contains(i))
            valid << i;
    if (valid.isEmpty())
        return false;
    platform::UserPrompt *prompt = m_engine.services().prompt;
    const LanguageTexts &texts = m_engine.texts();
    // Without a prompt nothing is removed.
    if (!prompt || !prompt->confirm(texts.text(slot::IdleTimeManager), texts.text(slot::AskRemove)))
        return false;
    // Removing from the highest index down keeps the lower ones valid. For rows {1, 3}, removing 3
    // first leaves 1 on the same row.
    std::sort(valid.begin(), valid.end(), std::greater<>());
    for (const int i : valid)
        m_exempt.removeAt(i);
    return true;
}

// The entry that holds `task`'s setting: the first of that name; else one that is free
// (no name), repeats an earlier entry's name, or names no task at all.
int IdleSettingsEditor::entryFor(const QString &task) const
{
    const int named = indexOf(m_table, task);
    if (named >= 0)
        return named;
    const auto &entries = m_table.entries();
    QSet<QString> seen;
    int repeated = -1, unknown = -1;
    for (int i = 0; i < IdleTable::kEntryCount; ++i) {
        const QString &name = entries[size_t(i)].name;
        // A free entry is taken at once, even when a repeated or unknown name came earlier.
        if (name.isEmpty())
            return i;
        // Names are lower-cased to match indexOf's case-blind compare.
        if (repeated < 0 && seen.contains(name.toLower()))
            repeated = i;
        if (unknown < 0 && !m_engine.taskNames().builtInKind(name))
            unknown = i;
        seen.insert(name.toLower());
    }
    // The result is -1 when every entry holds a distinct built-in name other than this task, and
    // close then drops the row.
    return repeated >= 0 ? repeated : unknown;
}

void IdleSettingsEditor::close()
{
    for (const IdleRow &r : std::as_const(m_rows)) {
        const int i = entryFor(r.task);
        if (i < 0)
            continue;
        const qint64 minutes = isDigits(r.after) ? std::min(r.after.toLongLong(), kMaxMinutes) : 0;
        // Each write gives the entry this row's name, so a later row's entryFor does not take it
        // as free. The entry is active only when the row is checked and its minutes are above 0.
        m_table.entry(i) = {r.task.left(IdleTable::kNameLength), r.parameter.left(255), qint32(minutes),
                            r.checked && minutes > 0};
    }
    QStringList exempt;
    for (const ExemptRow &r : std::as_const(m_exempt))
        exempt << (isExistingFile(r.path) ? r.path : r.name);
    m_table.exemptApplications() = exempt;
    // The table keeps the changes even when save writes nothing for a non-administrator.
    m_table.save();
}

} // namespace nct
