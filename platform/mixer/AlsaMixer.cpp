// Mixer device 0 on the ALSA simple mixer of the "default" card: the master
// playback element is the speakers line, its volume the volume control and
// its playback switch, inverted, the mute control.
#include "platform/mixer/MixerDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace {

constexpr DWORD kSpeakersLineId = 0xFFFF0000;
constexpr DWORD kVolumeControlId = 1;
constexpr DWORD kMuteControlId = 2;
constexpr long long kMaxLevel = 65535;

// "Master" if it has a playback volume, else the first element that has one.
snd_mixer_elem_t* FindSpeakersElement(snd_mixer_t* mixer)
{
    snd_mixer_elem_t* first = nullptr;
    for (auto* elem = snd_mixer_first_elem(mixer); elem; elem = snd_mixer_elem_next(elem)) {
        if (!snd_mixer_selem_is_active(elem) || !snd_mixer_selem_has_playback_volume(elem))
            continue;
        if (std::string_view(snd_mixer_selem_get_name(elem)) == "Master")
            return elem;
        if (!first)
            first = elem;
    }
    return first;
}

class AlsaMixer final : public MixerDevice {
public:
    AlsaMixer(snd_mixer_t* mixer, snd_mixer_elem_t* speakers) : mixer_(mixer), speakers_(speakers) {}
    ~AlsaMixer() override { snd_mixer_close(mixer_); }
    AlsaMixer(const AlsaMixer&) = delete;
    AlsaMixer& operator=(const AlsaMixer&) = delete;

    std::string Name() const override { return "ALSA default"; }

    std::optional<MixerLineInfo> SpeakersLine() override
    {
        if (!speakers_)
            return std::nullopt;
        MixerLineInfo line;
        line.id = kSpeakersLineId;
        line.channels = 2;
        line.name = snd_mixer_selem_get_name(speakers_);
        line.controls.push_back({kVolumeControlId, MIXERCONTROL_CONTROLTYPE_VOLUME, line.name + " Volume"});
        if (snd_mixer_selem_has_playback_switch(speakers_))
            line.controls.push_back({kMuteControlId, MIXERCONTROL_CONTROLTYPE_MUTE, line.name + " Mute"});
        return line;
    }

    MMRESULT GetValues(DWORD controlId, std::span<DWORD> values) override
    {
        // Takes in changes made elsewhere since the last call.
        snd_mixer_handle_events(mixer_);
        if (controlId == kMuteControlId) {
            int on = 1;
            if (snd_mixer_selem_get_playback_switch(speakers_, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
                return MMSYSERR_ERROR;
            values[0] = on ? 0 : 1;
            return MMSYSERR_NOERROR;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            long raw = 0;
            if (snd_mixer_selem_get_playback_volume(speakers_, Channel(i), &raw) < 0)
                return MMSYSERR_ERROR;
            values[i] = ToLevel(raw);
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT SetValues(DWORD controlId, std::span<const DWORD> values) override
    {
        int error = 0;
        if (controlId == kMuteControlId) {
            error = snd_mixer_selem_set_playback_switch_all(speakers_, values[0] ? 0 : 1);
        } else if (values.size() == 1 || snd_mixer_selem_is_playback_mono(speakers_)) {
            // One value for all channels; a mono element takes the louder one.
            error = snd_mixer_selem_set_playback_volume_all(speakers_, ToRaw(*std::max_element(values.begin(), values.end())));
        } else {
            for (std::size_t i = 0; i < values.size() && error >= 0; ++i)
                error = snd_mixer_selem_set_playback_volume(speakers_, Channel(i), ToRaw(values[i]));
        }
        return error < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
    }

private:
    snd_mixer_selem_channel_id_t Channel(std::size_t index) const
    {
        if (index == 1 && snd_mixer_selem_has_playback_channel(speakers_, SND_MIXER_SCHN_FRONT_RIGHT))
            return SND_MIXER_SCHN_FRONT_RIGHT;
        return SND_MIXER_SCHN_FRONT_LEFT;
    }

    // Levels 0..65535 onto the element's own range and back, rounding to the
    // nearest both ways, so a level written reads back unchanged wherever
    // the range has at least 65536 steps.
    long ToRaw(DWORD level) const
    {
        const auto [min, max] = Range();
        return static_cast<long>(min + (level * (max - min) + kMaxLevel / 2) / kMaxLevel);
    }

    DWORD ToLevel(long raw) const
    {
        const auto [min, max] = Range();
        if (max <= min)
            return 0;
        const long long offset = std::clamp<long long>(raw, min, max) - min;
        return static_cast<DWORD>((offset * kMaxLevel + (max - min) / 2) / (max - min));
    }

    std::pair<long long, long long> Range() const
    {
        long min = 0;
        long max = 0;
        snd_mixer_selem_get_playback_volume_range(speakers_, &min, &max);
        return {min, std::max(min, max)};
    }

    snd_mixer_t* mixer_;
    snd_mixer_elem_t* speakers_;
};

// libasound prints its own diagnostics on stderr (no card, no server); the
// mixer and the sound output report failures through their results instead.
void ignoreAlsaDiagnostics(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<MixerDevice> OpenDefaultAlsaMixer()
{
    snd_lib_error_set_handler(ignoreAlsaDiagnostics);
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0)
        return nullptr;
    if (snd_mixer_attach(mixer, "default") < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer) < 0) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    return std::make_unique<AlsaMixer>(mixer, FindSpeakersElement(mixer));
}
