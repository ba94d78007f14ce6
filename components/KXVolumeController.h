#pragma once
// The speakers' volume, balance and mute behind three properties. A
// non-visual component: the owner (its Qt parent) destroys it.
#include "platform/mixer/Mixer.h"

#include <QObject>

class TkxVolumeController : public QObject {
    Q_OBJECT
public:
    explicit TkxVolumeController(QObject* AOwner);
    // Makes no mixer call: the speakers keep what they were last given.
    ~TkxVolumeController() override;

    // The flag last written; the mixer is not asked.
    bool Mute() const;
    void SetMute(bool value);
    // Percent of full scale for the louder channel, 0 to 100. A read asks
    // the mixer afresh; a write outside the range is ignored.
    int Volume();
    void SetVolume(int value);
    // -100 (right silent) to 100 (left silent), 0 centred; read and write as
    // Volume.
    int Balance();
    void SetBalance(int value);

private:
    void InitMixer();
    void SetVolumeAndBalance(int v, int b);
    void GetVolumeAndBalance(int& volume, int& balance);
    void ApplyMute(bool Value);

    HMIXER FMixer = 0;
    MIXERCONTROLA FMuteControl{};
    MIXERCONTROLA FVolumeControl{};
    bool FMuted = false;
    int FVolume = 0;
    int FBalance = 0;
};
