#pragma once
// The sound player lives in a module of its own (libnctsound.so, Qt Multimedia and its
// decoders), loaded when the first sound is played: a program that never plays one never
// maps them. The module exports one C function that makes a player.

#include <QString>

namespace nct::platform {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the file (an absolute path), stopping the sound playing; false and `error`
    // when it cannot be played.
    virtual bool play(const QString &file, QString *error) = 0;
};

// The module's factory: `SoundPlayer *nct_sound_player_create()`.
inline constexpr char kSoundPlayerFactory[] = "nct_sound_player_create";
using SoundPlayerFactory = SoundPlayer *(*)();

} // namespace nct::platform
