#include "platform/mixer/TestMixer.h"

TestMixer::TestMixer()
    : TestMixer({{kVolumeId, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume"}, {kMuteId, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute"}})
{
}

TestMixer::TestMixer(std::vector<MixerControlInfo> controls) : controls_(std::move(controls)) {}

std::array<DWORD, 2> TestMixer::Levels(DWORD controlId) const
{
    const auto found = values_.find(controlId);
    return found == values_.end() ? std::array<DWORD, 2>{} : found->second;
}

std::optional<MixerLineInfo> TestMixer::SpeakersLine()
{
    if (!hasLine_)
        return std::nullopt;
    return MixerLineInfo{kLineId, 2, "Test speakers", controls_};
}

MMRESULT TestMixer::GetValues(DWORD controlId, std::span<DWORD> values)
{
    const auto stored = Levels(controlId);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = stored[i];
    return MMSYSERR_NOERROR;
}

MMRESULT TestMixer::SetValues(DWORD controlId, std::span<const DWORD> values)
{
    writes_.push_back({controlId, {values.begin(), values.end()}});
    auto& stored = values_[controlId];
    stored = {values[0], values[values.size() > 1 ? 1 : 0]};
    return MMSYSERR_NOERROR;
}
