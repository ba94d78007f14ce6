#pragma once
// The speakers' volume, balance and mute behind three properties. A
// non-visual component: the owner (its Qt parent) destroys it.
#include "platform/mixer/Mixer.h"

#include <QObject>

#include <optional>
#include <utility>

class QTimer;

class TkxVolumeController : public QObject {
    Q_OBJECT
public:
    // Finds the speakers' controls. A mixer that does not answer (a sound
    // server that is late or not there yet) is asked again about once a second
    // from the creating thread's event loop until it answers; the writes made
    // meanwhile reach the speakers then, the mute first, and MixerAnswered
    // follows.
    explicit TkxVolumeController(QObject* AOwner);
    // Makes no mixer call: the speakers keep what they were last given.
    ~TkxVolumeController() override;

    // The flag last written; the mixer is not asked.
    bool Mute() const;
    void SetMute(bool value);
    // Percent of full scale for the louder channel, 0 to 100. A read asks
    // the mixer afresh (0 while the mixer has not answered); a write outside
    // the range is ignored.
    int Volume();
    void SetVolume(int value);
    // -100 (right silent) to 100 (left silent), 0 centred; read and write as
    // Volume.
    int Balance();
    void SetBalance(int value);

signals:
    // A mixer that had not answered when the controller was made has
    // answered with the speakers' volume control, and the writes it missed
    // have reached it: Volume and Balance now read the speakers. Not sent
    // for an answer without that control, whose reads stay 0.
    void MixerAnswered();

private:
    bool InitMixer();
    void RetryInitMixer();
    void SetVolumeAndBalance(int v, int b);
    void GetVolumeAndBalance(int& volume, int& balance);
    void ApplyMute(bool Value);

    HMIXER FMixer = 0;
    MIXERCONTROLA FMuteControl{};
    MIXERCONTROLA FVolumeControl{};
    bool FMuted = false;
    int FVolume = 0;
    int FBalance = 0;
    // False until InitMixer got the mixer's answer, even "no such line".
    // Until then the mixer is not called, the timer asks again, and the
    // writes wait: whether the mute was written (its value is FMuted) and
    // the last volume and balance, kept apart from FVolume and FBalance,
    // which a read meanwhile sets to 0.
    bool FAnswered = false;
    QTimer* FRetry = nullptr;
    bool FMuteWaiting = false;
    std::optional<std::pair<int, int>> FLevelsWaiting;
};
