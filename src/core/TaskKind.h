#pragma once
// The 28 built-in task kinds and the eleven time settings. Outside the program a kind
// is named by its display name in the current language (slots 51..78), which is also
// its identifier; the English names are those of "English.lng".

#include "settings/LanguageSlots.h"

#include <QString>

#include <optional>

namespace nct {

enum class TTaskKind : int {
    TurnOff, TurnOn, Restart, LogOff, LockComputer, BlockInput, UnblockInput,
    TurnOffMonitor, ScreenSaver, Standby, Hibernate, WakeUp, WakeOnLan, StartApplication,
    CloseApplication, Defragmenter, EmptyRecycleBin, EmptyClipboard, EjectCdRom, CloseCdRom,
    CaptureScreen, Message, Beep, Sound, SoundOff, SoundOn, SendMessage, Download,
};
inline constexpr int kTaskKindCount = 28;

enum class TTimeSetting : int {
    tsAtDateTime = 0, tsDateTimeOffset = 1, tsIn = 2, tsNow = 3, tsHourly = 4, tsDaily = 5,
    tsWorkingDays = 6, tsWeekend = 7, tsWeekly = 8, tsMonthDays = 9, tsYearly = 10,
};
inline constexpr int kTimeSettingCount = 11;

// When a kind appears in the kind list.
enum class Shown {
    Always,
    BeforeVista,          // version code below 15
    BeforeVistaOrElevated // version code below 16 ("up to Vista"), or an elevated process
};

struct TaskKindInfo {
    TTaskKind kind;
    const char16_t *englishName;
    int image;
    bool needsParameter;     // refused without one
    bool keepsParameter;     // a parameter that comes with a request is kept
    Shown shown;
};

const TaskKindInfo &taskKindInfo(TTaskKind kind);
QString englishTaskName(TTaskKind kind);
// The language slot of a kind's display name.
constexpr int taskKindSlot(TTaskKind kind) { return slot::FirstTaskKind + static_cast<int>(kind); }
bool isShownInKindList(TTaskKind kind, int versionCode, bool elevated);
// True for codes 0..3: the task runs once.
constexpr bool isOneShot(TTimeSetting s) { return static_cast<int>(s) <= 3; }

// The 9x family, and everything before Vista, as the version code tells them.
constexpr bool is9xFamily(int versionCode) { return versionCode < 6; }
constexpr bool isBeforeVista(int versionCode) { return versionCode < 15; }

} // namespace nct
