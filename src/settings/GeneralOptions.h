#pragma once
// The rules of the General Settings dialog: what it shows when it opens, what may be
// changed on this system, and applying a choice (stored, put in force, announced), so
// that the dialog itself only shows controls.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nct {

class Engine;

// The dialog's applied controls, one field each.
struct GeneralOptionsForm {
    bool always = false;
    bool warn = false;
    bool beepBefore = false;
    bool beep = false;
    bool hidden = false;
    bool winLirc = false;
    bool lowBattery = false;
    bool disCtrlAltDel = false;
    bool ntService = false;
    bool autorunForCurrentUser = false;
    bool playWuSong = false;
    bool showCpu = false;
    bool showBattery = false;
    bool showRemainingTime = false;
    bool checkUpdate = false;
    bool balloonHints = false;
    QString downloadDir;   // as typed
    QString wuSong;        // as typed
    QString language;      // the name without ".lng"
    quint32 color = 0;     // 0x00BBGGRR
    quint32 weekend = 0;   // bit 0 Monday .. bit 6 Sunday

    friend bool operator==(const GeneralOptionsForm &, const GeneralOptionsForm &) = default;
};

// What the dialog shows besides the form, and which boxes it greys.
struct GeneralOptionsLook {
    bool passwordSet = false;        // "Password": set now
    bool autoLogonOn = false;        // "Windows Autologon": on now
    bool autoLogonEnabled = false;
    QString autoLogonWhyNot;         // the hint of a greyed autologon box
    bool serviceEnabled = true;
    bool disableCtrlEnabled = true;
};

class GeneralOptions {
public:
    // `reportsBattery` tells whether the battery monitor sees a battery.
    GeneralOptions(Engine &engine, std::function<bool()> reportsBattery);

    GeneralOptionsForm fill() const;
    GeneralOptionsLook look() const;
    // The languages offered and the current one, names without ".lng".
    QStringList languages() const;
    QString currentLanguage() const;

    // Applies the form: every setting stored and put in force ("ShowBattery" only where a
    // battery is seen, the download folder only when it exists or can be made, the song
    // only when its file exists), the task manager policy, then another language, then
    // the change notice 1. Minimising for "Hidden" is the window's.
    void apply(const GeneralOptionsForm &form);

    // The download folder to store for what was typed: "~/" is the home folder, a
    // trailing "/" is added; nothing for a relative path or one that neither exists nor
    // can be made.
    static std::optional<QString> downloadFolder(const QString &typed, const QString &home);

private:
    Engine &m_engine;
    std::function<bool()> m_reportsBattery;
};

} // namespace nct
