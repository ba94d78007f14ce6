#pragma once
// One open song: its decoder, its sound output and the thread that plays it.
// The window thread sends commands (Play, Pause, Stop) that return at once,
// except Stop, which waits until the output has been silenced, and the
// destructor; neither waits longer than kOutputAnswerLimit on a stalled
// output. The thread's only call upward is the notice callback when a
// playback ends, never once the device is destroyed.
#include "platform/media/AudioOutput.h"
#include "platform/media/Mp3Decoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class MediaDevice {
public:
    enum class State { Stopped, Playing, Paused };
    // Called with the generation of a playback that ended: on the device's
    // thread at the end of the song or when the output failed, on the caller's
    // thread from Stop.
    using Notice = std::function<void(unsigned generation)>;

    // Takes an opened decoder and an opened output, and starts the thread.
    MediaDevice(std::unique_ptr<Mp3Decoder> decoder, std::unique_ptr<AudioOutput> output, Notice notice);
    ~MediaDevice(); // stops the thread, which closes the output
    MediaDevice(const MediaDevice&) = delete;
    MediaDevice& operator=(const MediaDevice&) = delete;

    // Plays from `frame`; its notice will carry `generation`.
    void Play(int64_t frame, unsigned generation);
    void Pause();  // playing -> paused, paused -> playing, otherwise nothing
    void Stop();   // waits until the output is silent, or gives up

    State Mode() const;
    // What has been heard by now: the thread's last measure, carried on at
    // the song's pace while the output is playing (the thread measures only
    // when it wakes, a few times a second).
    int64_t HeardFrames() const;
    int64_t LengthFrames() const;
    long Rate() const;
    std::string Error() const; // what ended the last playback abnormally

private:
    // Everything the device's thread uses. Shared with the thread, so that a
    // thread stuck in a stalled sound output can be left to finish on its
    // own after the device is gone.
    struct Core;
    std::shared_ptr<Core> core_;
    std::thread thread_;
};
