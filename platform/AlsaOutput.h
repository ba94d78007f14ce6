#pragma once
// Sound through an ALSA PCM (by default "default", which on a desktop reaches
// PulseAudio or PipeWire). Opened non-blocking so that the device's thread
// never sits in a write it cannot leave.
#include "platform/AudioOutput.h"

#include <string>

typedef struct _snd_pcm snd_pcm_t;

class AlsaOutput : public AudioOutput {
public:
    explicit AlsaOutput(std::string pcmName = "default");
    ~AlsaOutput() override;

    void Open(long rate, int channels) override;
    void Close() override;
    long Write(const int16_t* samples, long frames) override;
    void Wait(int timeoutMs) override;
    long Delay() override;
    bool Drained() override;
    void Drop() override;

private:
    [[noreturn]] void Fail(const char* what, int err) const;

    std::string pcmName_;
    snd_pcm_t* pcm_ = nullptr;
    long period_ = 0; // frames
};
