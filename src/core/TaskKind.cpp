/*
 * Describes each of the 28 task kinds in one fixed table: English name, image number, whether a
 * parameter is required or kept, and when the kind is listed. Lookups index the table by the
 * enum's integer value. isShownInKindList turns the table's Shown rule into a yes or no from the
 * version code and whether the process is elevated.
 */
#include "core/TaskKind.h"

namespace nct {

namespace {
using K = TTaskKind;
// Rows must stay in the enum's order: lookups index by position, and the row's kind field is never
// compared, so a row out of place silently answers for another kind.
constexpr TaskKindInfo kKinds[kTaskKindCount] = {
    {K::TurnOff, u"Turn Off", 2, false, false, Shown::Always},
    {K::TurnOn, u"Turn On", 26, false, false, Shown::Always},
    {K::Restart, u"Restart", 15, false, false, Shown::Always},
    {K::LogOff, u"Log Off", 16, false, false, Shown::Always},
    {K::LockComputer, u"Lock Computer", 18, false, false, Shown::Always},
    {K::BlockInput, u"Block Input", 43, false, false, Shown::BeforeVistaOrElevated},
    {K::UnblockInput, u"Unblock Input", 44, false, false, Shown::BeforeVistaOrElevated},
    {K::TurnOffMonitor, u"Turn Off Monitor", 22, false, false, Shown::Always},
    {K::ScreenSaver, u"Screen Saver", 23, false, false, Shown::Always},
    {K::Standby, u"Standby", 21, false, false, Shown::Always},
    {K::Hibernate, u"Hibernate", 45, false, false, Shown::Always},
    {K::WakeUp, u"Wake Up", 33, false, false, Shown::Always},
    {K::WakeOnLan, u"Wake On LAN", 33, false, true, Shown::Always},
    {K::StartApplication, u"Start_Application", 29, true, true, Shown::Always},
    {K::CloseApplication, u"Close Application", 30, true, true, Shown::Always},
    {K::Defragmenter, u"Defragmenter", 38, true, true, Shown::BeforeVista},
    {K::EmptyRecycleBin, u"Empty Recycle Bin", 17, false, false, Shown::Always},
    {K::EmptyClipboard, u"Empty Clipboard", 27, false, false, Shown::Always},
    {K::EjectCdRom, u"Eject CD-ROM", 34, false, true, Shown::Always},
    {K::CloseCdRom, u"Close CD-ROM", 35, false, true, Shown::Always},
    {K::CaptureScreen, u"Capture Screen", 32, false, false, Shown::Always},
    {K::Message, u"Message", 31, true, true, Shown::Always},
    {K::Beep, u"Beep", 19, false, false, Shown::Always},
    {K::Sound, u"Sound", 20, true, true, Shown::Always},
    {K::SoundOff, u"Sound Off", 37, false, false, Shown::BeforeVista},
    {K::SoundOn, u"Sound On", 36, false, false, Shown::BeforeVista},
    {K::SendMessage, u"Send Message", 14, true, true, Shown::BeforeVista},
    {K::Download, u"Download", 28, true, true, Shown::Always},
};
} // namespace

// Precondition: kind is one of the 28 enumerators, since its value indexes the table directly.
const TaskKindInfo &taskKindInfo(TTaskKind kind)
{
    return kKinds[static_cast<int>(kind)];
}

QString englishTaskName(TTaskKind kind)
{
    // The table holds null-terminated UTF-16 literals, so the conversion reads up to the
    // terminator.
    return QString::fromUtf16(taskKindInfo(kind).englishName);
}

bool isShownInKindList(TTaskKind kind, int versionCode, bool elevated)
{
    // SoundOff at code 16 is hidden (not before Vista, below 21) but shown at 14 or 21; BlockInput
    // at 16 is shown only when elevated.
    switch (taskKindInfo(kind).shown) {
    case Shown::Always:
        return true;
    case Shown::BeforeVista:
        // Linux (21) has its own meaning for each of them; Windows Vista to 10 had none.
        return isBeforeVista(versionCode) || versionCode >= 21;
    case Shown::BeforeVistaOrElevated:
        return versionCode <= 15 || elevated;
    }
    // Reached only for a Shown value outside its three enumerators; such a kind is listed.
    return true;
}

} // namespace nct
