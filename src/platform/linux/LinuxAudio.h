#pragma once
// The bell (X11's, else the terminal's), sounds through Qt Multimedia, and the ALSA
// mixer's "Master" switch.

#include "platform/Platform.h"

#include <memory>

class QMediaPlayer;
class QAudioOutput;

namespace nct::platform {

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

    Platform &m_owner;
    X11Connection &m_x11;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};

} // namespace nct::platform
