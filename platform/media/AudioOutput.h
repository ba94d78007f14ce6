#pragma once
// The sound output a media device writes its samples to: 16-bit signed,
// interleaved, at the song's own rate. All calls but the constructor and
// Interrupt come from one thread at a time (the device's own thread while it
// plays).
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

// The longest the window thread waits on a sound output (a stalled sound
// server blocks every call of it) before it gives up and goes on.
constexpr std::chrono::milliseconds kOutputAnswerLimit{1000};

// An output that cannot be opened or that failed while playing; the message
// says why in plain words.
class AudioOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Prepares the output for this format; throws AudioOutputError.
    virtual void Open(long rate, int channels) = 0;
    virtual void Close() = 0;

    // How many frames to hand over at a time: the output asks for more in
    // pieces of this size, and fewer, larger writes cost less.
    virtual long ChunkFrames() const = 0;

    // Takes as many frames as fit now, without waiting; returns how many.
    // Throws AudioOutputError when the output has failed.
    virtual long Write(const int16_t* samples, long frames) = 0;

    // Waits until Write can take a chunk, Interrupt is called, or timeoutMs
    // has passed.
    virtual void Wait(int timeoutMs) = 0;

    // Ends a Wait at once (or the next one, when none is in progress). Safe
    // from any thread.
    virtual void Interrupt() = 0;

    // Frames written that have not been heard yet.
    virtual long Delay() = 0;

    // Called once the last frame of the song is written: starts an output
    // that still waits for more. True once every written frame was heard.
    virtual bool Drained() = 0;

    // Discards the frames not yet heard; the output takes new ones at once.
    virtual void Drop() = 0;
};
