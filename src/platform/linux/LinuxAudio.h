#pragma once
// The bell (X11's, else the terminal's), sounds through Qt Multimedia (in a module loaded
// at the first sound), and the ALSA mixer's "Master" switch.

#include "platform/Platform.h"

#include <memory>

namespace nct::platform {

class SoundPlayer;
class X11Connection;

class LinuxAudio final : public Audio {
public:
    LinuxAudio(Platform &owner, X11Connection &x11);
    ~LinuxAudio() override;

    void beep() override;
    // One sound at a time: a new one stops the one playing.
    bool playSound(const QString &file) override;
    bool setMasterMute(bool mute) override;

private:
    bool fail(const QString &reason);
    // The player of the sound module, loaded on first use; null (with the reason in
    // `error`) when the module is missing or unfit.
    SoundPlayer *player(QString *error);

    Platform &m_owner;
    X11Connection &m_x11;
    std::unique_ptr<SoundPlayer> m_player;
};

} // namespace nct::platform
