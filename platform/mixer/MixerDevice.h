#pragma once
// What the mixer calls need from a device: its speakers line with the controls
// in line order, and reading and writing a control's values. The calls check
// their records and handles; a device sees only valid requests.
#include "platform/mixer/Mixer.h"

#include <functional>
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
    // MMSYSERR_NODRIVER says the connection to the device was lost: the
    // calls then open the device again (at most once a second) and retry.
    virtual MMRESULT GetValues(DWORD controlId, std::span<DWORD> values) = 0;
    virtual MMRESULT SetValues(DWORD controlId, std::span<const DWORD> values) = 0;
};

// Opens ALSA's "default" card; nothing when it has no mixer.
std::unique_ptr<MixerDevice> OpenDefaultAlsaMixer();

// The level channel `channel` of a `count`-channel element gets from a left
// and a right level, channels in ALSA's order: left-side channels the left
// level, right-side ones the right level, centre, LFE and rear centre (and a
// mono element) the louder of the two.
DWORD ChannelLevel(unsigned channel, unsigned count, DWORD left, DWORD right);

// Tests put their own device in place of device 0 (nullptr: no device at
// all); ResetMixerDeviceForTests goes back to ALSA. Handles opened earlier
// keep the device they were opened on.
void ReplaceMixerDeviceForTests(std::shared_ptr<MixerDevice> device);
void ResetMixerDeviceForTests();
// Device 0 opened by `open` in place of ALSA, first on next use and again
// after a lost connection, as the ALSA device is.
void ReplaceMixerOpenerForTests(std::function<std::shared_ptr<MixerDevice>()> open);
