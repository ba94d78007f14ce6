#include "platform/media/MediaDevice.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {
// Longest sleep on the output: a failed output that never wakes the thread is
// noticed this soon. Commands wake it at once.
constexpr int kWaitMs = 200;
// An output that takes nothing and plays nothing for this long has stalled.
constexpr auto kStallLimit = std::chrono::seconds(3);
}

struct MediaDevice::Core {
    Core(std::unique_ptr<Mp3Decoder> decoder, std::unique_ptr<AudioOutput> output, Notice notice)
        : length_(decoder->LengthFrames()),
          rate_(decoder->Rate()),
          channels_(decoder->Channels()),
          notice_(std::move(notice)),
          decoder_(std::move(decoder)),
          output_(std::move(output))
    {
    }

    enum class Outcome { Commanded, Ended, Failed };
    void Run();
    Outcome PlayRun(int64_t from, uint64_t command);
    bool Superseded(uint64_t command) const;
    void Nap(uint64_t command, long ms); // until a newer command or ms passed
    void SetHeard(int64_t frame, int64_t written, bool flowing);
    void ReportError(uint64_t command, const std::string& text); // kept only if still current
    int64_t Extrapolated() const; // heard_ carried on to now; needs mutex_
    void SendCommand(std::unique_lock<std::mutex>& lock);
    // Waits for the thread to act on the latest command, or to finish;
    // false when it did not answer in time. Needs mutex_.
    bool AwaitThread(std::unique_lock<std::mutex>& lock, bool untilFinished);

    // Fixed from construction; read by both threads.
    const int64_t length_;
    const long rate_;
    const int channels_;
    const Notice notice_;

    // Used only by the device's thread; the window thread only calls
    // output_->Interrupt.
    std::unique_ptr<Mp3Decoder> decoder_;
    std::unique_ptr<AudioOutput> output_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;    // the thread waits here for commands
    std::condition_variable handled_; // Stop and the destructor wait here for the thread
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
    bool finished_ = false;        // the thread has closed the output and ends
    bool unanswered_ = false;      // a wait gave up; cleared when the thread acts again
    std::string error_;
};

MediaDevice::MediaDevice(std::unique_ptr<Mp3Decoder> decoder, std::unique_ptr<AudioOutput> output, Notice notice)
    : core_(std::make_shared<Core>(std::move(decoder), std::move(output), std::move(notice))),
      thread_([core = core_] { core->Run(); })
{
}

MediaDevice::~MediaDevice()
{
    std::unique_lock lock(core_->mutex_);
    core_->quit_ = true;
    core_->SendCommand(lock);
    const bool finished = core_->AwaitThread(lock, true);
    lock.unlock();
    // A thread stuck in the output goes on alone: it holds what it uses, and
    // it posts no notice once quit_ is set.
    if (finished)
        thread_.join();
    else
        thread_.detach();
}

bool MediaDevice::Core::AwaitThread(std::unique_lock<std::mutex>& lock, bool untilFinished)
{
    const uint64_t mine = command_;
    // Once the thread has failed to answer, it is not waited for again until
    // it has: a Stop and the Close after it must not add up.
    const auto limit = unanswered_ ? std::chrono::milliseconds(0) : kOutputAnswerLimit;
    const bool answered = handled_.wait_for(lock, limit, [&] { return untilFinished ? finished_ : handledCommand_ >= mine; });
    if (!answered)
        unanswered_ = true;
    return answered;
}

void MediaDevice::Core::SendCommand(std::unique_lock<std::mutex>&)
{
    // Whatever the command, the place heard stops moving until the thread
    // has measured it again.
    heard_ = Extrapolated();
    flowing_ = false;
    ++command_;
    wake_.notify_one();
    output_->Interrupt();
}

void MediaDevice::Play(int64_t frame, unsigned generation)
{
    Core& c = *core_;
    std::unique_lock lock(c.mutex_);
    c.state_ = State::Playing;
    c.playFrom_ = std::clamp<int64_t>(frame, 0, c.length_);
    c.generation_ = generation;
    c.error_.clear();
    c.SendCommand(lock);
}

void MediaDevice::Pause()
{
    Core& c = *core_;
    std::unique_lock lock(c.mutex_);
    if (c.state_ == State::Playing) {
        c.state_ = State::Paused;
        c.SendCommand(lock);
    } else if (c.state_ == State::Paused) {
        c.state_ = State::Playing;
        c.playFrom_ = c.heard_;
        c.SendCommand(lock);
    }
}

void MediaDevice::Stop()
{
    Core& c = *core_;
    std::unique_lock lock(c.mutex_);
    const bool playbackEnds = c.state_ != State::Stopped;
    c.state_ = State::Stopped;
    c.SendCommand(lock);
    // A thread stuck in a stalled output silences it once it can.
    c.AwaitThread(lock, false);
    const unsigned generation = c.generation_;
    lock.unlock();
    // A stopped playback is over as one that ended: it posts its notice.
    if (playbackEnds)
        c.notice_(generation);
}

MediaDevice::State MediaDevice::Mode() const
{
    std::lock_guard lock(core_->mutex_);
    return core_->state_;
}

int64_t MediaDevice::HeardFrames() const
{
    std::lock_guard lock(core_->mutex_);
    return core_->Extrapolated();
}

int64_t MediaDevice::LengthFrames() const
{
    return core_->length_;
}

long MediaDevice::Rate() const
{
    return core_->rate_;
}

int64_t MediaDevice::Core::Extrapolated() const
{
    if (!flowing_)
        return heard_;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - heardAt_);
    // Never beyond what the output was given: it cannot have played more.
    return std::min(heard_ + elapsed.count() * rate_ / 1000000, written_);
}

std::string MediaDevice::Error() const
{
    std::lock_guard lock(core_->mutex_);
    return core_->error_;
}

bool MediaDevice::Core::Superseded(uint64_t command) const
{
    std::lock_guard lock(mutex_);
    return command_ != command;
}

void MediaDevice::Core::SetHeard(int64_t frame, int64_t written, bool flowing)
{
    std::lock_guard lock(mutex_);
    written_ = std::clamp<int64_t>(written, 0, length_);
    heard_ = std::clamp<int64_t>(frame, 0, written_);
    heardAt_ = std::chrono::steady_clock::now();
    flowing_ = flowing;
}

void MediaDevice::Core::ReportError(uint64_t command, const std::string& text)
{
    std::lock_guard lock(mutex_);
    // A playback already superseded ends no playback the window still sees:
    // its error must not outlive the Play that cleared the last one.
    if (command_ != command)
        return;
    error_ = text;
}

void MediaDevice::Core::Nap(uint64_t command, long ms)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return command_ != command; });
}

void MediaDevice::Core::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        handledCommand_ = command_;
        unanswered_ = false;
        handled_.notify_all();
        if (quit_)
            break;
        if (state_ != State::Playing) {
            wake_.wait(lock, [&] { return command_ != handledCommand_; });
            continue;
        }
        const uint64_t command = command_;
        const int64_t from = playFrom_;
        const unsigned generation = generation_;
        lock.unlock();
        const Outcome outcome = PlayRun(from, command);
        lock.lock();
        // The end (or a failed output) stops the device, unless a newer
        // command came meanwhile: that one decides, and Stop posts its own
        // notice. The notice goes out under the lock, so that none follows
        // the destructor's quit.
        if (outcome != Outcome::Commanded && command_ == command) {
            state_ = State::Stopped;
            notice_(generation);
        }
    }
    lock.unlock();
    output_->Close();
    lock.lock();
    finished_ = true;
    handled_.notify_all();
}

MediaDevice::Core::Outcome MediaDevice::Core::PlayRun(int64_t from, uint64_t command)
{
    std::vector<int16_t> samples;
    size_t offset = 0; // frames of `samples` already written
    // At the end already (a play after the song ended): nothing to seek.
    bool atEnd = from >= length_;
    int64_t written = from;
    auto lastProgress = std::chrono::steady_clock::now();
    int64_t lastHeard = from;
    // Measures what has been heard, before each sleep: the only time the
    // thread asks the output, so that it costs nothing between wake-ups.
    const auto measure = [&] {
        const int64_t heard = written - output_->Delay();
        const auto now = std::chrono::steady_clock::now();
        const bool flowing = heard > lastHeard;
        if (flowing)
            lastProgress = now;
        else if (now - lastProgress > kStallLimit)
            throw AudioOutputError("the sound output stopped playing");
        lastHeard = std::max(heard, lastHeard);
        SetHeard(lastHeard, written, flowing);
    };
    try {
        output_->Drop();
        if (!atEnd)
            decoder_->SeekTo(from);
        SetHeard(from, from, false);
        const long chunk = std::max(output_->ChunkFrames(), 1L);
        for (;;) {
            if (Superseded(command)) {
                // Keep what was heard: a pause or a later play goes on from there.
                SetHeard(written - output_->Delay(), written, false);
                output_->Drop();
                return Outcome::Commanded;
            }
            if (!atEnd && offset * channels_ == samples.size()) {
                std::string error;
                decoder_->Read(samples, error, chunk);
                offset = 0;
                if (!error.empty())
                    ReportError(command, error);
                // Never past the counted length, which gapless decoding keeps.
                const int64_t room = length_ - written;
                if (static_cast<int64_t>(samples.size() / channels_) > room)
                    samples.resize(static_cast<size_t>(std::max<int64_t>(room, 0)) * channels_);
                atEnd = samples.empty();
            }
            if (!atEnd) {
                const long frames = static_cast<long>(samples.size() / channels_ - offset);
                const long taken = output_->Write(samples.data() + offset * channels_, frames);
                offset += static_cast<size_t>(taken);
                written += taken;
                if (taken < frames) {
                    measure();
                    output_->Wait(kWaitMs);
                }
            } else if (output_->Drained()) {
                SetHeard(written, written, false);
                return Outcome::Ended;
            } else {
                measure();
                // Wake when the last frame should have been heard.
                const long delayMs = static_cast<long>((written - lastHeard) * 1000 / rate_);
                Nap(command, std::clamp<long>(delayMs, 1, kWaitMs));
            }
        }
    } catch (const std::exception& e) {
        ReportError(command, e.what());
        std::lock_guard lock(mutex_);
        flowing_ = false; // the place stays where it was last measured
    }
    try {
        output_->Drop();
    } catch (const std::exception&) {
        // The output has failed already; the error above says so.
    }
    return Outcome::Failed;
}
