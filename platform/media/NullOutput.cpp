/*
 * Simulates a sound card by arithmetic on the steady clock. Write counts the frames it takes,
 * Played derives how many have been heard from the time since frameZeroAt_, and the difference
 * between them is what the buffer holds. Wait sleeps until a chunk fits or Interrupt wakes it.
 */
#include "platform/media/NullOutput.h"

#include <algorithm>

void NullOutput::Open(long rate, int channels)
{
    if (rate <= 0 || channels <= 0)
        throw AudioOutputError("unsupported sample format");
    rate_ = rate;
    // A 200 ms buffer: 44100 Hz gives 8820 frames and chunks of 2205.
    bufferFrames_ = rate / 5;
    Drop();
}

void NullOutput::Close()
{
    Drop();
}

long NullOutput::Played(Clock::time_point now) const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - frameZeroAt_).count();
    // Clamped to written_, so time without data is never counted as heard.
    const long played = static_cast<long>(static_cast<long double>(elapsed) * rate_ / 1e9L);
    return std::clamp(played, 0L, written_);
}

long NullOutput::Write(const int16_t*, long frames)
{
    const auto now = Clock::now();
    const long played = Played(now);
    // An output that ran dry starts again from now, as a sound card does after
    // an underrun.
    if (played >= written_)
        frameZeroAt_ = now - std::chrono::nanoseconds(static_cast<long long>(written_ * 1e9 / rate_));
    const long room = bufferFrames_ - (written_ - played);
    const long taken = std::clamp(frames, 0L, std::max(room, 0L));
    written_ += taken;
    return taken;
}

void NullOutput::Wait(int timeoutMs)
{
    const auto now = Clock::now();
    const long held = written_ - Played(now);
    const long room = bufferFrames_ - held;
    auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(timeoutMs));
    // Room for a whole chunk comes when that many held frames are heard.
    if (room < ChunkFrames())
        wait = std::min(wait, std::chrono::nanoseconds(static_cast<long long>((ChunkFrames() - room) * 1e9 / rate_)));
    else
        wait = std::chrono::nanoseconds(0);
    std::unique_lock lock(wakeMutex_);
    wake_.wait_for(lock, wait, [&] { return interrupted_; });
    // Cleared after each wait, so one Interrupt cuts short one Wait.
    interrupted_ = false;
}

void NullOutput::Interrupt()
{
    std::lock_guard lock(wakeMutex_);
    interrupted_ = true;
    wake_.notify_all();
}

long NullOutput::Delay()
{
    return written_ - Played(Clock::now());
}

bool NullOutput::Drained()
{
    return Delay() <= 0;
}

void NullOutput::Drop()
{
    written_ = 0;
    frameZeroAt_ = Clock::now();
}
