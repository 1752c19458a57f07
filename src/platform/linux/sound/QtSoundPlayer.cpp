// The module behind SoundPlayer: one QMediaPlayer with its audio output, made at the
// first sound.

#include "platform/linux/SoundPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <memory>

namespace nct::platform {
namespace {

class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer() { m_player->setAudioOutput(m_output.get()); }
    ~QtSoundPlayer() override { m_player.reset(); }   // before its output

    bool play(const QString &file, QString *error) override
    {
        m_player->stop();
        m_player->setSource(QUrl::fromLocalFile(file));
        if (m_player->error() != QMediaPlayer::NoError) {
            *error = m_player->errorString();
            return false;
        }
        m_player->play();
        return true;
    }

private:
    std::unique_ptr<QAudioOutput> m_output = std::make_unique<QAudioOutput>();
    std::unique_ptr<QMediaPlayer> m_player = std::make_unique<QMediaPlayer>();
};

} // namespace
} // namespace nct::platform

extern "C" Q_DECL_EXPORT nct::platform::SoundPlayer *nct_sound_player_create()
{
    return new nct::platform::QtSoundPlayer;
}
