/*
 * Stands in for a mixer device, keeping each control's left and right values in memory, logging
 * every successful write and offering switches that stall or fail value calls. One mutex guards
 * all state, so the test thread and a worker can call in at once. GetValues and SetValues pass
 * through Enter, which waits on the condition variable while held and reports MMSYSERR_NODRIVER
 * once lost. After Hold, Release must come, or waiting value calls never return.
 */
#include "platform/mixer/TestMixer.h"

TestMixer::TestMixer()
    : TestMixer({{kVolumeId, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume"}, {kMuteId, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute"}})
{
}

TestMixer::TestMixer(std::vector<MixerControlInfo> controls) : controls_(std::move(controls)) {}

void TestMixer::RemoveSpeakersLine()
{
    std::lock_guard guard(lock_);
    hasLine_ = false;
}

void TestMixer::SetLevels(DWORD controlId, DWORD left, DWORD right)
{
    std::lock_guard guard(lock_);
    values_[controlId] = {left, right};
}

std::array<DWORD, 2> TestMixer::Levels(DWORD controlId) const
{
    std::lock_guard guard(lock_);
    const auto found = values_.find(controlId);
    // An unset control reads as {0, 0}, so Muted is false for it.
    return found == values_.end() ? std::array<DWORD, 2>{} : found->second;
}

std::vector<TestMixer::Write> TestMixer::Writes() const
{
    std::lock_guard guard(lock_);
    return writes_;
}

void TestMixer::ClearWrites()
{
    std::lock_guard guard(lock_);
    writes_.clear();
}

void TestMixer::Hold()
{
    std::lock_guard guard(lock_);
    held_ = true;
    heldCalls_ = 0;
}

void TestMixer::Release()
{
    std::lock_guard guard(lock_);
    held_ = false;
    released_.notify_all();
}

int TestMixer::HeldCalls() const
{
    std::lock_guard guard(lock_);
    return heldCalls_;
}

void TestMixer::Lose()
{
    std::lock_guard guard(lock_);
    lost_ = true;
}

bool TestMixer::Enter(std::unique_lock<std::mutex>& guard)
{
    if (held_) {
        ++heldCalls_;
        // The wait releases lock_ so that Release can take it, and the predicate rechecks held_
        // after any wake-up.
        released_.wait(guard, [&] { return !held_; });
    }
    return !lost_;
}

std::optional<MixerLineInfo> TestMixer::SpeakersLine()
{
    std::lock_guard guard(lock_);
    if (!hasLine_)
        return std::nullopt;
    return MixerLineInfo{kLineId, 2, "Test speakers", controls_};
}

MMRESULT TestMixer::GetValues(DWORD controlId, std::span<DWORD> values)
{
    std::unique_lock guard(lock_);
    if (!Enter(guard))
        return MMSYSERR_NODRIVER;
    const auto found = values_.find(controlId);
    const auto stored = found == values_.end() ? std::array<DWORD, 2>{} : found->second;
    // Copies one stored value per requested slot, so a one-slot request gets the left value.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = stored[i];
    return MMSYSERR_NOERROR;
}

MMRESULT TestMixer::SetValues(DWORD controlId, std::span<const DWORD> values)
{
    std::unique_lock guard(lock_);
    if (!Enter(guard))
        return MMSYSERR_NODRIVER;
    // Logged only after Enter succeeds, so calls made after Lose leave no entry.
    writes_.push_back({controlId, {values.begin(), values.end()}});
    auto& stored = values_[controlId];
    // Needs at least one value. A single value fills both channels, so {5} stores {5, 5}.
    stored = {values[0], values[values.size() > 1 ? 1 : 0]};
    return MMSYSERR_NOERROR;
}
