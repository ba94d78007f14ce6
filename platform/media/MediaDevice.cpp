#include "platform/media/MediaDevice.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
// Longest sleep on the output: a failed output that never wakes the thread is
// noticed this soon. Commands wake it at once.
constexpr int kWaitMs = 200;
// An output that takes nothing and plays nothing for this long has stalled.
constexpr auto kStallLimit = std::chrono::seconds(3);
}

MediaDevice::MediaDevice(std::unique_ptr<Mp3Decoder> decoder, std::unique_ptr<AudioOutput> output, Notice notice)
    : length_(decoder->LengthFrames()),
      rate_(decoder->Rate()),
      channels_(decoder->Channels()),
      notice_(std::move(notice)),
      decoder_(std::move(decoder)),
      output_(std::move(output)),
      thread_([this] { Run(); })
{
}

MediaDevice::~MediaDevice()
{
    {
        std::unique_lock lock(mutex_);
        quit_ = true;
        SendCommand(lock);
    }
    thread_.join();
    output_->Close();
}

void MediaDevice::SendCommand(std::unique_lock<std::mutex>&)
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
    std::unique_lock lock(mutex_);
    state_ = State::Playing;
    playFrom_ = std::clamp<int64_t>(frame, 0, length_);
    generation_ = generation;
    error_.clear();
    SendCommand(lock);
}

void MediaDevice::Pause()
{
    std::unique_lock lock(mutex_);
    if (state_ == State::Playing) {
        state_ = State::Paused;
        SendCommand(lock);
    } else if (state_ == State::Paused) {
        state_ = State::Playing;
        playFrom_ = heard_;
        SendCommand(lock);
    }
}

void MediaDevice::Stop()
{
    std::unique_lock lock(mutex_);
    const bool playbackEnds = state_ != State::Stopped;
    state_ = State::Stopped;
    SendCommand(lock);
    const uint64_t mine = command_;
    handled_.wait(lock, [&] { return handledCommand_ >= mine; });
    const unsigned generation = generation_;
    lock.unlock();
    // A stopped playback is over as one that ended: it posts its notice.
    if (playbackEnds)
        notice_(generation);
}

MediaDevice::State MediaDevice::Mode() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

int64_t MediaDevice::HeardFrames() const
{
    std::lock_guard lock(mutex_);
    return Extrapolated();
}

int64_t MediaDevice::Extrapolated() const
{
    if (!flowing_)
        return heard_;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - heardAt_);
    // Never beyond what the output was given: it cannot have played more.
    return std::min(heard_ + elapsed.count() * rate_ / 1000000, written_);
}

std::string MediaDevice::Error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

bool MediaDevice::Superseded(uint64_t command) const
{
    std::lock_guard lock(mutex_);
    return command_ != command;
}

void MediaDevice::SetHeard(int64_t frame, int64_t written, bool flowing)
{
    std::lock_guard lock(mutex_);
    written_ = std::clamp<int64_t>(written, 0, length_);
    heard_ = std::clamp<int64_t>(frame, 0, written_);
    heardAt_ = std::chrono::steady_clock::now();
    flowing_ = flowing;
}

void MediaDevice::ReportError(uint64_t command, const std::string& text)
{
    std::lock_guard lock(mutex_);
    // A playback already superseded ends no playback the window still sees:
    // its error must not outlive the Play that cleared the last one.
    if (command_ != command)
        return;
    error_ = text;
}

void MediaDevice::Nap(uint64_t command, long ms)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return command_ != command; });
}

void MediaDevice::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        handledCommand_ = command_;
        handled_.notify_all();
        if (quit_)
            return;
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
        // notice.
        if (outcome != Outcome::Commanded && command_ == command) {
            state_ = State::Stopped;
            lock.unlock();
            notice_(generation);
            lock.lock();
        }
    }
}

MediaDevice::Outcome MediaDevice::PlayRun(int64_t from, uint64_t command)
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
