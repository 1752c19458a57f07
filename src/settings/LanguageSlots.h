#pragma once
// The numbered texts of a language file that the engine itself uses. The windows take
// their captions straight from the slot numbers of their controls.

namespace nct::slot {

inline constexpr int kCount = 227;

inline constexpr int TimeSetting0 = 8;       // entries 0..3 are slots 8..11
inline constexpr int Now = 11;               // time setting 3, also the "Now" menu
inline constexpr int TimeSetting5 = 12;      // entries 5..9 are slots 12..16
inline constexpr int TimeSetting4 = 185;     // "hourly"
inline constexpr int TimeSetting10 = 222;    // "yearly"
inline constexpr int Monday = 17;            // Monday..Sunday are slots 17..23
inline constexpr int Parameter = 24;          // "Parameter"
inline constexpr int RemoteTarget = 25;       // "Remote IP"
inline constexpr int TaskWord = 50;           // "Task"
inline constexpr int FirstTaskKind = 51;     // the 28 kinds are slots 51..78
inline constexpr int LastTaskKind = 78;
inline constexpr int ErrorTimePassed = 79;
inline constexpr int FeatureUnavailable = 80;
inline constexpr int ErrorKindUnavailable = 81;
inline constexpr int ErrorInvalidIp = 98;
inline constexpr int ErrorNoDownloadFolder = 121;
inline constexpr int ErrorWrongPassword = 126;
inline constexpr int ErrorPasswordsDiffer = 127;
inline constexpr int WordDays = 150;
inline constexpr int Inactive = 186;          // Remaining column of an inactive task
inline constexpr int ConnectionFailed = 137;
inline constexpr int ErrorCannotBind = 158;
inline constexpr int NeedAdministrator = 176;
inline constexpr int Ready = 197;
inline constexpr int ThisComputer = 198;
inline constexpr int AskHibernate = 217;
inline constexpr int AskStandby = 218;
inline constexpr int WordFailed = 221;

// The caption slot of time setting 0..10.
constexpr int timeSetting(int code)
{
    if (code <= 3)
        return TimeSetting0 + code;
    if (code == 4)
        return TimeSetting4;
    if (code <= 9)
        return TimeSetting5 + code - 5;
    return TimeSetting10;
}

} // namespace nct::slot
