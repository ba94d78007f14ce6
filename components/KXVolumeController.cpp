#include "components/KXVolumeController.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int kFullLevel = 65535;
// How often a mixer that has not answered is asked again: a little over the
// second the mixer waits after a failed open before it opens again, so that
// every try can find a sound server started since.
constexpr int kRetryMs = 1200;
// The control buffer holds at least this many descriptions, more when the
// line has more, so every control of the line can be scanned.
constexpr DWORD kControlBufferEntries = 31;

// The mixer gave up on the device or has none (no sound server yet), as
// opposed to an answer, even "no such line" or "no such control".
bool NoAnswer(MMRESULT result)
{
    return result == MMSYSERR_ERROR || result == MMSYSERR_BADDEVICEID || result == MMSYSERR_NODRIVER;
}

}  // namespace

TkxVolumeController::TkxVolumeController(QObject* AOwner) : QObject(AOwner)
{
    FAnswered = InitMixer();
    // Asked again from this thread's event loop; a thread without one (a
    // program without an application object) keeps no controls, as before.
    if (!FAnswered && QAbstractEventDispatcher::instance(thread())) {
        FRetry = new QTimer(this);
        FRetry->setInterval(kRetryMs);
        connect(FRetry, &QTimer::timeout, this, &TkxVolumeController::RetryInitMixer);
        FRetry->start();
    }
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
// of its speakers line. Returns whether the mixer answered every call, and
// keeps nothing when it did not. An answer that finds nothing is final:
// whatever is not found stays zero, and the calls that use it then change
// nothing. A handle once opened is kept for the next try, since every open
// adds one to the mixer's table for good.
bool TkxVolumeController::InitMixer()
{
    if (FMixer == 0 && NoAnswer(mixerOpen(&FMixer, 0, 0, 0, CALLBACK_NULL | MIXER_OBJECTF_MIXER)))
        return false;

    MIXERLINEA line{};
    line.cbStruct = MIXERLINEA_SIZE;
    line.dwDestination = 1;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    if (NoAnswer(mixerGetLineInfoA(FMixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE | MIXER_OBJECTF_MIXER)))
        return false;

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
    if (NoAnswer(mixerGetLineControlsA(FMixer, &query, MIXER_GETLINECONTROLSF_ALL | MIXER_OBJECTF_MIXER)))
        return false;

    // Last to first, so the copy left is the first of its type in line order.
    for (auto i = static_cast<std::ptrdiff_t>(line.cControls) - 1; i >= 0; --i) {
        if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
            FVolumeControl = controls[i];
        else if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE)
            FMuteControl = controls[i];
    }
    return true;
}

// Once the mixer answers, the writes it could not take go out in the order
// the start makes them: the mute, then the volume and balance. Only then is
// the owner told, so that what it reads back is what the speakers got.
void TkxVolumeController::RetryInitMixer()
{
    if (!InitMixer())
        return;
    FRetry->stop();
    FAnswered = true;
    if (FMuteWaiting)
        ApplyMute(FMuted);
    if (FLevelsWaiting)
        SetVolumeAndBalance(FLevelsWaiting->first, FLevelsWaiting->second);
    FMuteWaiting = false;
    FLevelsWaiting.reset();
    if (FVolumeControl.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
        emit MixerAnswered();
}

// The louder channel gets the volume's level; the balance turns the other
// down from that already rounded level.
void TkxVolumeController::SetVolumeAndBalance(int v, int b)
{
    if (!FAnswered) {
        FLevelsWaiting = {v, b};
        return;
    }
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

// A failed read leaves both levels at 0, which gives volume 0 and balance 0;
// so does a mixer that has not answered yet, which is not asked.
void TkxVolumeController::GetVolumeAndBalance(int& volume, int& balance)
{
    MIXERCONTROLDETAILS_UNSIGNED levels[2]{};
    MIXERCONTROLDETAILS details = ControlValueDetails(FVolumeControl.dwControlID, 2, levels);
    if (FAnswered)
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
    if (!FAnswered) {
        FMuteWaiting = true;
        return;
    }
    MIXERCONTROLDETAILS_BOOLEAN value{Value ? 1 : 0};
    MIXERCONTROLDETAILS details = ControlValueDetails(FMuteControl.dwControlID, 1, &value);
    mixerSetControlDetails(FMixer, &details, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_MIXER);
}
