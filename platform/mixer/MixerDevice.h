#pragma once
// What the mixer calls need from a device: its speakers line with the controls
// in line order, and reading and writing a control's values. The calls check
// their records and handles; a device sees only valid requests.
#include "platform/mixer/Mixer.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct MixerControlInfo {
    DWORD id = 0;
    DWORD type = 0;  // MIXERCONTROL_CONTROLTYPE_VOLUME or _MUTE
    std::string name;
};

struct MixerLineInfo {
    DWORD id = 0;
    DWORD channels = 2;
    std::string name;
    std::vector<MixerControlInfo> controls;
};

class MixerDevice {
public:
    virtual ~MixerDevice() = default;

    virtual std::string Name() const = 0;
    // The speakers line, or nothing when the device has none.
    virtual std::optional<MixerLineInfo> SpeakersLine() = 0;
    // A volume control's values are levels 0 to 65535, one per channel asked
    // for (left, then right; one value means all channels); a mute control's
    // one value is 1 for muted, 0 for sound on.
    virtual MMRESULT GetValues(DWORD controlId, std::span<DWORD> values) = 0;
    virtual MMRESULT SetValues(DWORD controlId, std::span<const DWORD> values) = 0;
};

// Opens ALSA's "default" card; nothing when it has no mixer.
std::unique_ptr<MixerDevice> OpenDefaultAlsaMixer();

// Tests put their own device in place of device 0 (nullptr: no device at
// all); ResetMixerDeviceForTests goes back to ALSA. Handles opened earlier
// keep the device they were opened on.
void ReplaceMixerDeviceForTests(std::shared_ptr<MixerDevice> device);
void ResetMixerDeviceForTests();
