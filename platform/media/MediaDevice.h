#pragma once
// One open song: its decoder, its sound output and the thread that plays it.
// The window thread sends commands (Play, Pause, Stop) that return at once,
// except Stop, which waits until the output has been silenced. The thread's
// only call upward is the notice callback when a playback ends.
#include "platform/media/AudioOutput.h"
#include "platform/media/Mp3Decoder.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
    ~MediaDevice(); // stops the thread and closes the output
    MediaDevice(const MediaDevice&) = delete;
    MediaDevice& operator=(const MediaDevice&) = delete;

    // Plays from `frame`; its notice will carry `generation`.
    void Play(int64_t frame, unsigned generation);
    void Pause();  // playing -> paused, paused -> playing, otherwise nothing
    void Stop();   // waits until the output is silent

    State Mode() const;
    // What has been heard by now: the thread's last measure, carried on at
    // the song's pace while the output is playing (the thread measures only
    // when it wakes, a few times a second).
    int64_t HeardFrames() const;
    int64_t LengthFrames() const { return length_; }
    long Rate() const { return rate_; }
    std::string Error() const; // what ended the last playback abnormally

private:
    enum class Outcome { Commanded, Ended, Failed };
    void Run();
    Outcome PlayRun(int64_t from, uint64_t command);
    bool Superseded(uint64_t command) const;
    void Nap(uint64_t command, long ms); // until a newer command or ms passed
    void SetHeard(int64_t frame, int64_t written, bool flowing);
    void ReportError(uint64_t command, const std::string& text); // kept only if still current
    int64_t Extrapolated() const; // heard_ carried on to now; needs mutex_
    void SendCommand(std::unique_lock<std::mutex>& lock);

    // Fixed from construction; read by both threads.
    const int64_t length_;
    const long rate_;
    const int channels_;
    const Notice notice_;

    // Used only by the device's thread once it runs (and by the destructor
    // after it has ended); the window thread only calls output_->Interrupt.
    std::unique_ptr<Mp3Decoder> decoder_;
    std::unique_ptr<AudioOutput> output_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;    // the thread waits here for commands
    std::condition_variable handled_; // Stop waits here for the thread
    // Guarded by mutex_:
    State state_ = State::Stopped; // what Mode reports
    uint64_t command_ = 0;         // bumped by every command of the window thread
    uint64_t handledCommand_ = 0;  // last command the thread has acted on
    int64_t playFrom_ = 0;         // where the playback asked for starts
    unsigned generation_ = 0;      // of the current playback, for its notice
    int64_t heard_ = 0;            // frames heard when last measured
    std::chrono::steady_clock::time_point heardAt_{}; // when that was
    int64_t written_ = 0;          // frames handed to the output by then
    bool flowing_ = false;         // the output was playing them at that time
    bool quit_ = false;
    std::string error_;

    std::thread thread_; // last: starts once everything above is ready
};
