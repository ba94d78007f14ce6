#pragma once
// Sound through an ALSA PCM (by default "default", which on a desktop reaches
// PulseAudio or PipeWire). Opened non-blocking: the device's thread sleeps in
// Wait on the PCM's own descriptors and a wake-up descriptor, so it wakes
// once per period to write a period, or at once for a command.
#include "platform/media/AudioOutput.h"

#include <string>
#include <vector>

struct pollfd;
typedef struct _snd_pcm snd_pcm_t;

class AlsaOutput : public AudioOutput {
public:
    explicit AlsaOutput(std::string pcmName = "default");
    ~AlsaOutput() override;
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    void Open(long rate, int channels) override;
    void Close() override;
    long ChunkFrames() const override { return period_; }
    long Write(const int16_t* samples, long frames) override;
    void Wait(int timeoutMs) override;
    void Interrupt() override;
    long Delay() override;
    bool Drained() override;
    void Drop() override;

private:
    [[noreturn]] void Fail(const char* what, int err) const;
    bool TakeInterrupt(); // clears a pending Interrupt; true when there was one

    std::string pcmName_;
    snd_pcm_t* pcm_ = nullptr;
    long buffer_ = 0; // frames
    long period_ = 0; // frames
    int wakeFd_ = -1; // eventfd written by Interrupt
    std::vector<pollfd> pollFds_;
};
