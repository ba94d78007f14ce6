#include "platform/MediaDevice.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
// How long the thread may wait on the output before it looks for commands
// again: bounds how long Stop and Close wait.
constexpr int kPollMs = 20;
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
    ++command_;
    wake_.notify_one();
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
    return heard_;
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

void MediaDevice::SetHeard(int64_t frame)
{
    std::lock_guard lock(mutex_);
    heard_ = std::clamp<int64_t>(frame, 0, length_);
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
    int64_t lastHeard = -1;
    try {
        output_->Drop();
        if (!atEnd)
            decoder_->SeekTo(from);
        SetHeard(from);
        for (;;) {
            if (Superseded(command)) {
                // Keep what was heard: a pause or a later play goes on from there.
                SetHeard(written - output_->Delay());
                output_->Drop();
                return Outcome::Commanded;
            }
            if (!atEnd && offset * channels_ == samples.size()) {
                std::string error;
                decoder_->Read(samples, error);
                offset = 0;
                if (!error.empty()) {
                    std::lock_guard lock(mutex_);
                    error_ = error;
                }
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
                if (taken < frames)
                    output_->Wait(kPollMs);
            } else if (output_->Drained()) {
                SetHeard(written);
                return Outcome::Ended;
            } else {
                const long delay = output_->Delay();
                const long waitMs = std::clamp<long>(delay * 1000 / rate_, 1, kPollMs);
                std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            }
            const int64_t heard = written - output_->Delay();
            SetHeard(heard);
            const auto now = std::chrono::steady_clock::now();
            if (heard != lastHeard) {
                lastHeard = heard;
                lastProgress = now;
            } else if (now - lastProgress > kStallLimit) {
                throw AudioOutputError("the sound output stopped playing");
            }
        }
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        error_ = e.what();
    }
    try {
        output_->Drop();
    } catch (const std::exception&) {
        // The output has failed already; the error above says so.
    }
    return Outcome::Failed;
}
