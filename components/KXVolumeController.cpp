#include "components/KXVolumeController.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kFullLevel = 65535;
// The control buffer holds at least this many descriptions, more when the
// line has more, so every control of the line can be scanned.
constexpr DWORD kControlBufferEntries = 31;

}  // namespace

TkxVolumeController::TkxVolumeController(QObject* AOwner) : QObject(AOwner)
{
    InitMixer();
    SetMute(false);
    GetVolumeAndBalance(FVolume, FBalance);
}

TkxVolumeController::~TkxVolumeController() = default;

bool TkxVolumeController::Mute() const
{
    return FMuted;
}

void TkxVolumeController::SetMute(bool value)
{
    FMuted = value;
    ApplyMute(value);
}

int TkxVolumeController::Volume()
{
    GetVolumeAndBalance(FVolume, FBalance);
    return FVolume;
}

void TkxVolumeController::SetVolume(int value)
{
    if (value < 0 || value > 100)
        return;
    FVolume = value;
    SetVolumeAndBalance(value, FBalance);
}

int TkxVolumeController::Balance()
{
    GetVolumeAndBalance(FVolume, FBalance);
    return FBalance;
}

void TkxVolumeController::SetBalance(int value)
{
    if (value < -100 || value > 100)
        return;
    FBalance = value;
    SetVolumeAndBalance(FVolume, value);
}

// Opens mixer device 0 and keeps the first volume and the first mute control
// of its speakers line. Results are not checked: whatever is not found stays
// zero, and the calls that use it then change nothing.
void TkxVolumeController::InitMixer()
{
    mixerOpen(&FMixer, 0, 0, 0, CALLBACK_NULL | MIXER_OBJECTF_MIXER);

    MIXERLINEA line{};
    line.cbStruct = MIXERLINEA_SIZE;
    line.dwDestination = 1;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    mixerGetLineInfoA(FMixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE | MIXER_OBJECTF_MIXER);

    // Sized to the line's count (never below 31), so a line with many
    // controls cannot make the query write past the buffer.
    std::vector<MIXERCONTROLA> controls(std::max(kControlBufferEntries, line.cControls), MIXERCONTROLA{});
    MIXERLINECONTROLSA query{};
    query.cbStruct = MIXERLINECONTROLSA_SIZE;
    query.dwLineID = line.dwLineID;
    query.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    query.cControls = line.cControls;
    query.cbmxctrl = MIXERCONTROLA_SIZE;
    query.pamxctrl = controls.data();
    mixerGetLineControlsA(FMixer, &query, MIXER_GETLINECONTROLSF_ALL | MIXER_OBJECTF_MIXER);

    // Last to first, so the copy left is the first of its type in line order.
    for (auto i = static_cast<std::ptrdiff_t>(line.cControls) - 1; i >= 0; --i) {
        if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
            FVolumeControl = controls[i];
        else if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE)
            FMuteControl = controls[i];
    }
}

// The louder channel gets the volume's level; the balance turns the other
// down from that already rounded level.
void TkxVolumeController::SetVolumeAndBalance(int v, int b)
{
    const int x = (v * kFullLevel) / 100;
    MIXERCONTROLDETAILS_UNSIGNED levels[2]{};
    if (b < 0) {
        levels[0].dwValue = static_cast<DWORD>(x);
        levels[1].dwValue = static_cast<DWORD>(((b + 100) * x) / 100);
    } else {
        levels[0].dwValue = static_cast<DWORD>(((100 - b) * x) / 100);
        levels[1].dwValue = static_cast<DWORD>(x);
    }

    MIXERCONTROLDETAILS details = ControlValueDetails(FVolumeControl.dwControlID, 2, levels);
    // Device 0 by its identifier: the device InitMixer opened.
    mixerSetControlDetails(0, &details, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_MIXER);
}

// A failed read leaves both levels at 0, which gives volume 0 and balance 0.
void TkxVolumeController::GetVolumeAndBalance(int& volume, int& balance)
{
    MIXERCONTROLDETAILS_UNSIGNED levels[2]{};
    MIXERCONTROLDETAILS details = ControlValueDetails(FVolumeControl.dwControlID, 2, levels);
    mixerGetControlDetailsA(FMixer, &details, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_MIXER);

    // Levels never exceed 65535, so 64-bit products only rule out overflow.
    const std::int64_t left = levels[0].dwValue;
    const std::int64_t right = levels[1].dwValue;
    const auto v = static_cast<int>((std::max(left, right) * 100) / kFullLevel);
    int b = 0;
    if (v != 0)
        b = static_cast<int>(right >= left ? ((right - left) * 100) / right : ((right - left) * 100) / left);
    volume = v;
    balance = b;
}

void TkxVolumeController::ApplyMute(bool Value)
{
    MIXERCONTROLDETAILS_BOOLEAN value{Value ? 1 : 0};
    MIXERCONTROLDETAILS details = ControlValueDetails(FMuteControl.dwControlID, 1, &value);
    mixerSetControlDetails(FMixer, &details, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_MIXER);
}
