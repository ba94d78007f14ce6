// Mixer device 0 on the controls of ALSA's "default" card: the master
// playback volume element is the speakers line, its volume the volume control
// and its playback switch, inverted, the mute control.
//
// The controls are read and written directly, not through ALSA's simple
// mixer: the simple mixer skips a write that equals its cached copy, and that
// copy misses changes made by other programs until their events arrive, so a
// level set elsewhere would not be replaced by the same level again.
#include "platform/mixer/MixerDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr DWORD kSpeakersLineId = 0xFFFF0000;
constexpr DWORD kVolumeControlId = 1;
constexpr DWORD kMuteControlId = 2;
constexpr long long kMaxLevel = 65535;
constexpr std::string_view kVolumeSuffix = " Playback Volume";
constexpr std::string_view kSwitchSuffix = " Playback Switch";

using ElemId = std::unique_ptr<snd_ctl_elem_id_t, decltype(&snd_ctl_elem_id_free)>;

ElemId NewId()
{
    snd_ctl_elem_id_t* id = nullptr;
    snd_ctl_elem_id_malloc(&id);
    return ElemId(id, &snd_ctl_elem_id_free);
}

// One control element: its identifier, value count and integer range.
struct Element {
    ElemId id{nullptr, &snd_ctl_elem_id_free};
    unsigned count = 0;
    long min = 0;
    long max = 0;
};

// The element with this identifier when it is a usable control of the type.
std::optional<Element> Describe(snd_ctl_t* ctl, const snd_ctl_elem_id_t* id, snd_ctl_elem_type_t type)
{
    snd_ctl_elem_info_t* info = nullptr;
    snd_ctl_elem_info_alloca(&info);
    snd_ctl_elem_info_set_id(info, id);
    if (snd_ctl_elem_info(ctl, info) < 0 || snd_ctl_elem_info_get_type(info) != type ||
        !snd_ctl_elem_info_is_readable(info) || !snd_ctl_elem_info_is_writable(info) ||
        snd_ctl_elem_info_is_inactive(info) || snd_ctl_elem_info_get_count(info) == 0)
        return std::nullopt;
    Element element;
    element.id = NewId();
    if (!element.id)
        return std::nullopt;
    snd_ctl_elem_info_get_id(info, element.id.get());
    element.count = snd_ctl_elem_info_get_count(info);
    if (type == SND_CTL_ELEM_TYPE_INTEGER) {
        element.min = snd_ctl_elem_info_get_min(info);
        element.max = std::max(element.min, snd_ctl_elem_info_get_max(info));
    }
    return element;
}

// A lost connection to the sound server (or an unplugged card), as opposed
// to a call the device refused.
MMRESULT ResultOf(int error)
{
    if (error >= 0)
        return MMSYSERR_NOERROR;
    switch (-error) {
    case EIO:
    case ENODEV:
    case EBADFD:
    case ENOTCONN:
    case ECONNRESET:
    case ECONNREFUSED:
    case EPIPE:
    case ESHUTDOWN:
        return MMSYSERR_NODRIVER;
    default:
        return MMSYSERR_ERROR;
    }
}

class AlsaMixer final : public MixerDevice {
public:
    AlsaMixer(snd_ctl_t* ctl, std::string name, std::optional<Element> volume, std::optional<Element> mute)
        : ctl_(ctl), name_(std::move(name)), volume_(std::move(volume)), mute_(std::move(mute))
    {
    }
    ~AlsaMixer() override { snd_ctl_close(ctl_); }
    AlsaMixer(const AlsaMixer&) = delete;
    AlsaMixer& operator=(const AlsaMixer&) = delete;

    std::string Name() const override { return "ALSA default"; }

    std::optional<MixerLineInfo> SpeakersLine() override
    {
        if (!volume_)
            return std::nullopt;
        MixerLineInfo line;
        line.id = kSpeakersLineId;
        line.channels = 2;
        line.name = name_;
        line.controls.push_back({kVolumeControlId, MIXERCONTROL_CONTROLTYPE_VOLUME, name_ + " Volume"});
        if (mute_)
            line.controls.push_back({kMuteControlId, MIXERCONTROL_CONTROLTYPE_MUTE, name_ + " Mute"});
        return line;
    }

    MMRESULT GetValues(DWORD controlId, std::span<DWORD> values) override
    {
        const Element* element = controlId == kMuteControlId ? &*mute_ : &*volume_;
        snd_ctl_elem_value_t* value = nullptr;
        snd_ctl_elem_value_alloca(&value);
        snd_ctl_elem_value_set_id(value, element->id.get());
        if (const int error = snd_ctl_elem_read(ctl_, value); error < 0)
            return ResultOf(error);
        if (controlId == kMuteControlId) {
            values[0] = snd_ctl_elem_value_get_boolean(value, 0) ? 0 : 1;
            return MMSYSERR_NOERROR;
        }
        // Left is the element's first channel, right its second (a mono
        // element gives its one level for both).
        for (std::size_t i = 0; i < values.size(); ++i) {
            const unsigned channel = i < element->count ? static_cast<unsigned>(i) : 0;
            values[i] = ToLevel(snd_ctl_elem_value_get_integer(value, channel));
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT SetValues(DWORD controlId, std::span<const DWORD> values) override
    {
        const Element* element = controlId == kMuteControlId ? &*mute_ : &*volume_;
        snd_ctl_elem_value_t* value = nullptr;
        snd_ctl_elem_value_alloca(&value);
        snd_ctl_elem_value_set_id(value, element->id.get());
        if (controlId == kMuteControlId) {
            for (unsigned i = 0; i < element->count; ++i)
                snd_ctl_elem_value_set_boolean(value, i, values[0] ? 0 : 1);
        } else {
            const DWORD left = values[0];
            const DWORD right = values.size() > 1 ? values[1] : values[0];
            for (unsigned i = 0; i < element->count; ++i)
                snd_ctl_elem_value_set_integer(value, i, ToRaw(ChannelLevel(i, element->count, left, right)));
        }
        return ResultOf(snd_ctl_elem_write(ctl_, value));
    }

private:
    // Levels 0..65535 onto the element's own range and back, rounding to the
    // nearest both ways, so a level written reads back unchanged wherever
    // the range has at least 65536 steps.
    long ToRaw(DWORD level) const
    {
        const long long min = volume_->min;
        const long long max = volume_->max;
        return static_cast<long>(min + (level * (max - min) + kMaxLevel / 2) / kMaxLevel);
    }

    DWORD ToLevel(long raw) const
    {
        const long long min = volume_->min;
        const long long max = volume_->max;
        if (max <= min)
            return 0;
        const long long offset = std::clamp<long long>(raw, min, max) - min;
        return static_cast<DWORD>((offset * kMaxLevel + (max - min) / 2) / (max - min));
    }

    snd_ctl_t* ctl_;
    std::string name_;
    std::optional<Element> volume_;
    std::optional<Element> mute_;
};

// libasound prints its own diagnostics on stderr (no card, no server); the
// mixer and the sound output report failures through their results instead.
void ignoreAlsaDiagnostics(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

DWORD ChannelLevel(unsigned channel, unsigned count, DWORD left, DWORD right)
{
    if (count == 1)
        return std::max(left, right);
    // ALSA's channel order: front left, front right, rear left, rear right,
    // front centre, LFE, side left, side right, rear centre.
    switch (channel) {
    case 0:
    case 2:
    case 6:
        return left;
    case 1:
    case 3:
    case 7:
        return right;
    default:
        return std::max(left, right);
    }
}

std::unique_ptr<MixerDevice> OpenDefaultAlsaMixer()
{
    snd_lib_error_set_handler(ignoreAlsaDiagnostics);
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, "default", 0) < 0) {
        // ALSA reads its configuration once per process, and whether
        // "default" leads to PulseAudio is decided by whether the server ran
        // at that moment. Drop it, so the next try reads it afresh and finds
        // a server started since.
        snd_config_update_free_global();
        return nullptr;
    }
    snd_ctl_elem_list_t* list = nullptr;
    if (snd_ctl_elem_list_malloc(&list) < 0) {
        snd_ctl_close(ctl);
        return nullptr;
    }
    const auto freeList = std::unique_ptr<snd_ctl_elem_list_t, void (*)(snd_ctl_elem_list_t*)>(list, [](snd_ctl_elem_list_t* used) {
        snd_ctl_elem_list_free_space(used);
        snd_ctl_elem_list_free(used);
    });
    if (snd_ctl_elem_list(ctl, list) < 0 || snd_ctl_elem_list_alloc_space(list, snd_ctl_elem_list_get_count(list)) < 0 ||
        snd_ctl_elem_list(ctl, list) < 0) {
        snd_ctl_close(ctl);
        return nullptr;
    }

    // "Master" if it has a playback volume, else the first element that has one.
    std::string name;
    std::optional<Element> volume;
    const auto id = NewId();
    for (unsigned i = 0; id && i < snd_ctl_elem_list_get_used(list); ++i) {
        snd_ctl_elem_list_get_id(list, i, id.get());
        const std::string_view elemName = snd_ctl_elem_id_get_name(id.get());
        if (snd_ctl_elem_id_get_interface(id.get()) != SND_CTL_ELEM_IFACE_MIXER || !elemName.ends_with(kVolumeSuffix))
            continue;
        const std::string_view base = elemName.substr(0, elemName.size() - kVolumeSuffix.size());
        if (volume && base != "Master")
            continue;
        if (auto found = Describe(ctl, id.get(), SND_CTL_ELEM_TYPE_INTEGER)) {
            volume = std::move(found);
            name = base;
            if (base == "Master")
                break;
        }
    }

    std::optional<Element> mute;
    if (volume && id) {
        snd_ctl_elem_id_copy(id.get(), volume->id.get());
        snd_ctl_elem_id_set_numid(id.get(), 0);
        snd_ctl_elem_id_set_name(id.get(), (name + std::string(kSwitchSuffix)).c_str());
        mute = Describe(ctl, id.get(), SND_CTL_ELEM_TYPE_BOOLEAN);
    }
    return std::make_unique<AlsaMixer>(ctl, std::move(name), std::move(volume), std::move(mute));
}
