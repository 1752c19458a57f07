#include "platform/linux/LinuxAudio.h"

#include "platform/linux/X11Connection.h"

#include "platform/linux/ProgramModule.h"
#include "platform/linux/SoundPlayer.h"

#include <QFileInfo>

#include <X11/Xlib.h>
#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <unistd.h>

namespace nct::platform {

LinuxAudio::LinuxAudio(Platform &owner, X11Connection &x11) : m_owner(owner), m_x11(x11) {}

LinuxAudio::~LinuxAudio() = default;

SoundPlayer *LinuxAudio::player(QString *error)
{
    if (m_player)
        return m_player.get();
    QString problem;
    const auto create = reinterpret_cast<SoundPlayerFactory>(
        resolveProgramModule(QStringLiteral("libnctsound.so"), kSoundPlayerFactory, &problem));
    if (!create) {
        *error = problem;
        return nullptr;
    }
    m_player.reset(create());
    return m_player.get();
}

bool LinuxAudio::fail(const QString &reason)
{
    m_owner.setLastError(reason);
    return false;
}

void LinuxAudio::beep()
{
    if (Display *d = m_x11.display()) {
        XBell(d, 0);
        m_x11.flush();
        return;
    }
    // No X: the controlling terminal's bell, when there is a terminal.
    const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(tty, "\a", 1);
        ::close(tty);
    }
}

bool LinuxAudio::playSound(const QString &file)
{
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile())
        return fail(QStringLiteral("Sound file not found: ") + file);
    QString error;
    SoundPlayer *sound = player(&error);
    if (!sound || !sound->play(info.absoluteFilePath(), &error))
        return fail(QStringLiteral("Cannot play ") + file + QStringLiteral(": ") + error);
    return true;
}

// The playback switch of the "Master" control on the default card: off mutes.
bool LinuxAudio::setMasterMute(bool mute)
{
    snd_mixer_t *mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0)
        return fail(QStringLiteral("Mixer: cannot open the ALSA mixer"));
    auto done = [&](bool ok, const QString &reason = {}) {
        snd_mixer_close(mixer);
        return ok || fail(QStringLiteral("Mixer: ") + reason);
    };
    int rc = snd_mixer_attach(mixer, "default");
    if (rc < 0)
        return done(false, QStringLiteral("no sound card (") + QString::fromLocal8Bit(snd_strerror(rc)) + QLatin1Char(')'));
    if ((rc = snd_mixer_selem_register(mixer, nullptr, nullptr)) < 0 || (rc = snd_mixer_load(mixer)) < 0)
        return done(false, QString::fromLocal8Bit(snd_strerror(rc)));
    snd_mixer_selem_id_t *id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, "Master");
    snd_mixer_elem_t *master = snd_mixer_find_selem(mixer, id);
    if (!master || !snd_mixer_selem_has_playback_switch(master))
        return done(false, QStringLiteral("no \"Master\" playback switch"));
    rc = snd_mixer_selem_set_playback_switch_all(master, mute ? 0 : 1);
    return done(rc >= 0, QString::fromLocal8Bit(snd_strerror(rc)));
}

} // namespace nct::platform
