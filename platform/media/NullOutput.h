#pragma once
// An output with no sound: it consumes frames at the pace of the steady clock,
// like a sound card with a 200 ms buffer, so that playback keeps real time in
// tests and on machines without a sound server (when chosen explicitly).
#include "platform/media/AudioOutput.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class NullOutput : public AudioOutput {
public:
    void Open(long rate, int channels) override;
    void Close() override;
    long ChunkFrames() const override { return bufferFrames_ / 4; }
    long Write(const int16_t* samples, long frames) override;
    void Wait(int timeoutMs) override;
    void Interrupt() override;
    long Delay() override;
    bool Drained() override;
    void Drop() override;

private:
    using Clock = std::chrono::steady_clock;
    long Played(Clock::time_point now) const;

    long rate_ = 44100;
    long bufferFrames_ = 8820;
    long written_ = 0;                // frames taken since the last Drop
    Clock::time_point frameZeroAt_{}; // when frame 0 was (or would have been) heard

    // Interrupt may come from another thread: only this flag is shared.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool interrupted_ = false; // guarded by wakeMutex_
};
