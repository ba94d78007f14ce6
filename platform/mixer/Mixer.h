#pragma once
// The audio mixer calls the volume controller makes, with their records and
// constants. Mixer device 0 is ALSA's "default" card; its speakers line is the
// card's master playback element, with a two-channel volume control (levels
// 0 to 65535) and a mute control. Every call returns a result code and raises
// nothing. Any thread may call; the device itself is reached from one worker
// thread, and a call the device does not answer within about a second is
// given up (MMSYSERR_ERROR) so that a stalled sound server never holds the
// caller. A write given up on still reaches the device once it answers again,
// unless a later write of the same control replaced it.
#include <cstdint>

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using UINT = std::uint32_t;
using MMRESULT = UINT;
// A mixer handle, or (with MIXER_OBJECTF_MIXER) a mixer device identifier.
using HMIXEROBJ = std::uintptr_t;
using HMIXER = HMIXEROBJ;

inline constexpr int MAXPNAMELEN = 32;
inline constexpr int MIXER_SHORT_NAME_CHARS = 16;
inline constexpr int MIXER_LONG_NAME_CHARS = 64;

// Result codes.
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
// The device went away (sound server gone, card unplugged).
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MIXERR_INVALLINE = 1024;
inline constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

// Flags and types.
inline constexpr DWORD CALLBACK_NULL = 0;
inline constexpr DWORD MIXER_OBJECTF_MIXER = 0;
inline constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 3;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0;
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0;
inline constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
inline constexpr DWORD MIXERLINE_LINEF_ACTIVE = 1;
inline constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 1;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;

struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    char szShortName[MIXER_SHORT_NAME_CHARS];
    char szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        DWORD vDriverVersion;
        char szPname[MAXPNAMELEN];
    } Target;
};

struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    char szShortName[MIXER_SHORT_NAME_CHARS];
    char szName[MIXER_LONG_NAME_CHARS];
    union {
        struct {
            std::int32_t lMinimum;
            std::int32_t lMaximum;
        } s1;
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        } s2;
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD cbCustomData;
        DWORD dwReserved[6];
    } Metrics;
};

struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    DWORD cMultipleItems;
    DWORD cbDetails;
    void* paDetails;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};

struct MIXERCONTROLDETAILS_BOOLEAN {
    std::int32_t fValue;
};

// The sizes callers put in cbStruct, cbmxctrl and cbDetails. They are the
// records' sizes in the 32-bit layout; the records holding a pointer are
// larger here, so the size is checked as the record's mark, not measured.
inline constexpr DWORD MIXERLINEA_SIZE = 168;
inline constexpr DWORD MIXERLINECONTROLSA_SIZE = 24;
inline constexpr DWORD MIXERCONTROLA_SIZE = 148;
inline constexpr DWORD MIXERCONTROLDETAILS_SIZE = 24;
inline constexpr DWORD MIXERCONTROLDETAILS_VALUE_SIZE = 4;

static_assert(sizeof(MIXERLINEA) == MIXERLINEA_SIZE);
static_assert(sizeof(MIXERCONTROLA) == MIXERCONTROLA_SIZE);
static_assert(sizeof(MIXERCONTROLDETAILS_UNSIGNED) == MIXERCONTROLDETAILS_VALUE_SIZE);
static_assert(sizeof(MIXERCONTROLDETAILS_BOOLEAN) == MIXERCONTROLDETAILS_VALUE_SIZE);

// The record of one value call on a control: `channels` values of 4 bytes
// at `values`, one item each.
inline MIXERCONTROLDETAILS ControlValueDetails(DWORD controlId, DWORD channels, void* values)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = MIXERCONTROLDETAILS_SIZE;
    details.dwControlID = controlId;
    details.cChannels = channels;
    details.cMultipleItems = 0;
    details.cbDetails = MIXERCONTROLDETAILS_VALUE_SIZE;
    details.paDetails = values;
    return details;
}

// Opens mixer device uMxId (only 0 exists) into *phmx. Callbacks are not
// supported: dwCallback, dwInstance and fdwOpen must be 0.
MMRESULT mixerOpen(HMIXER* phmx, UINT uMxId, DWORD dwCallback, DWORD dwInstance, DWORD fdwOpen) noexcept;

// Describes the line of pmxl->dwComponentType; only the speakers line exists.
MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo) noexcept;

// Copies the line's control descriptions into pmxlc->pamxctrl in the line's
// order, never more than pmxlc->cControls of them.
MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls) noexcept;

// Reads or writes a control's values: the volume control's one value per
// channel (left, right) or the mute control's one Boolean.
MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails) noexcept;
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails) noexcept;

// Starts opening mixer device 0 on the worker and returns at once, so that
// connecting to the sound server overlaps the program's own start; the
// calls above then find the device open (or, when the open failed, wait the
// usual pause before trying again). Opens nothing twice: a device already
// open stays as it is. Connecting reads the environment and the locale, so
// nothing may change either of them while it runs.
void BeginOpeningMixer() noexcept;
