#include "platform/mixer/Mixer.h"

#include "platform/mixer/MixerDevice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Handles are numbered from here, clear of the device identifiers (only 0).
constexpr HMIXEROBJ kFirstHandle = 0x1000;
constexpr DWORD kMaxLevel = 65535;
// Values a details call carries at most (left, right): the buffers below.
constexpr DWORD kMaxChannels = 2;

std::mutex mixerLock;
bool replaced = false;
std::shared_ptr<MixerDevice> replacement;
std::shared_ptr<MixerDevice> alsaDevice;
bool alsaOpened = false;
// Handles are never closed (no call closes one), so the table only grows:
// one entry per controller.
std::vector<std::shared_ptr<MixerDevice>> openHandles;

// Device 0, opened on first use and kept: one connection serves every handle
// and the writes by identifier, so a read sees the write just made. A failed
// open is not retried, so a missing server costs one attempt, not one per
// call.
std::shared_ptr<MixerDevice> Device0()
{
    if (replaced)
        return replacement;
    if (!alsaOpened) {
        alsaOpened = true;
        alsaDevice = OpenDefaultAlsaMixer();
    }
    return alsaDevice;
}

// With MIXER_OBJECTF_MIXER the object is an open handle or a device
// identifier, as the platform's calls take it.
MMRESULT Resolve(HMIXEROBJ object, std::shared_ptr<MixerDevice>& device)
{
    if (object >= kFirstHandle) {
        const auto index = object - kFirstHandle;
        if (index >= openHandles.size())
            return MMSYSERR_INVALHANDLE;
        device = openHandles[index];
        return MMSYSERR_NOERROR;
    }
    if (object != 0)
        return MMSYSERR_BADDEVICEID;
    device = Device0();
    return device ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

template <std::size_t N>
void CopyName(char (&target)[N], const std::string& name)
{
    const auto length = std::min(name.size(), N - 1);
    std::memcpy(target, name.data(), length);
    std::memset(target + length, 0, N - length);
}

MIXERCONTROLA Describe(const MixerControlInfo& control)
{
    MIXERCONTROLA record{};
    record.cbStruct = MIXERCONTROLA_SIZE;
    record.dwControlID = control.id;
    record.dwControlType = control.type;
    CopyName(record.szShortName, control.name);
    CopyName(record.szName, control.name);
    if (control.type == MIXERCONTROL_CONTROLTYPE_MUTE) {
        record.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
        record.Bounds.s2.dwMaximum = 1;
    } else {
        record.Bounds.s2.dwMaximum = kMaxLevel;
        record.Metrics.cSteps = kMaxLevel + 1;
    }
    return record;
}

// Finds the control the details record names and checks the record against
// it; on success `control` is that control.
MMRESULT CheckDetails(const MixerLineInfo* line, const MIXERCONTROLDETAILS& details, MixerControlInfo& control)
{
    if (!line)
        return MIXERR_INVALCONTROL;
    const auto found = std::find_if(line->controls.begin(), line->controls.end(),
                                    [&](const MixerControlInfo& c) { return c.id == details.dwControlID; });
    if (found == line->controls.end())
        return MIXERR_INVALCONTROL;
    control = *found;
    const DWORD maxChannels = control.type == MIXERCONTROL_CONTROLTYPE_MUTE ? 1 : std::min(line->channels, kMaxChannels);
    if (details.cMultipleItems != 0 || details.cbDetails != MIXERCONTROLDETAILS_VALUE_SIZE ||
        details.cChannels == 0 || details.cChannels > maxChannels || !details.paDetails)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// The common start of the two details calls: record, flags, device, control.
MMRESULT PrepareDetails(HMIXEROBJ object, const MIXERCONTROLDETAILS* details, DWORD flags, DWORD valueFlag,
                        std::shared_ptr<MixerDevice>& device, MixerControlInfo& control)
{
    if (!details || details->cbStruct < MIXERCONTROLDETAILS_SIZE)
        return MMSYSERR_INVALPARAM;
    if (flags != (MIXER_OBJECTF_MIXER | valueFlag))
        return MMSYSERR_INVALFLAG;
    if (const auto result = Resolve(object, device); result != MMSYSERR_NOERROR)
        return result;
    const auto line = device->SpeakersLine();
    return CheckDetails(line ? &*line : nullptr, *details, control);
}

// Runs a call under the lock; an allocation failure becomes a result code.
template <class Call>
MMRESULT Guarded(Call call) noexcept
{
    try {
        std::lock_guard guard(mixerLock);
        return call();
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

}  // namespace

MMRESULT mixerOpen(HMIXER* phmx, UINT uMxId, DWORD dwCallback, DWORD dwInstance, DWORD fdwOpen) noexcept
{
    return Guarded([&] {
        if (!phmx)
            return MMSYSERR_INVALPARAM;
        *phmx = 0;
        if (fdwOpen != (CALLBACK_NULL | MIXER_OBJECTF_MIXER) || dwCallback != 0 || dwInstance != 0)
            return MMSYSERR_INVALFLAG;
        if (uMxId != 0)
            return MMSYSERR_BADDEVICEID;
        auto device = Device0();
        if (!device)
            return MMSYSERR_BADDEVICEID;
        openHandles.push_back(std::move(device));
        *phmx = kFirstHandle + openHandles.size() - 1;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo) noexcept
{
    return Guarded([&] {
        if (!pmxl || pmxl->cbStruct < MIXERLINEA_SIZE)
            return MMSYSERR_INVALPARAM;
        if (fdwInfo != (MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE))
            return MMSYSERR_INVALFLAG;
        std::shared_ptr<MixerDevice> device;
        if (const auto result = Resolve(hmxobj, device); result != MMSYSERR_NOERROR)
            return result;
        if (pmxl->dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)
            return MIXERR_INVALLINE;
        const auto line = device->SpeakersLine();
        if (!line)
            return MIXERR_INVALLINE;
        pmxl->dwDestination = 0;
        pmxl->dwSource = 0;
        pmxl->dwLineID = line->id;
        pmxl->fdwLine = MIXERLINE_LINEF_ACTIVE;
        pmxl->dwUser = 0;
        pmxl->cChannels = line->channels;
        pmxl->cConnections = 0;
        pmxl->cControls = static_cast<DWORD>(line->controls.size());
        CopyName(pmxl->szShortName, line->name);
        CopyName(pmxl->szName, line->name);
        pmxl->Target = {};
        CopyName(pmxl->Target.szPname, device->Name());
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls) noexcept
{
    return Guarded([&] {
        if (!pmxlc || pmxlc->cbStruct < MIXERLINECONTROLSA_SIZE)
            return MMSYSERR_INVALPARAM;
        if (fdwControls != (MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ALL))
            return MMSYSERR_INVALFLAG;
        std::shared_ptr<MixerDevice> device;
        if (const auto result = Resolve(hmxobj, device); result != MMSYSERR_NOERROR)
            return result;
        const auto line = device->SpeakersLine();
        if (!line || pmxlc->dwLineID != line->id)
            return MIXERR_INVALLINE;
        if (pmxlc->cControls == 0 || pmxlc->cbmxctrl < MIXERCONTROLA_SIZE || !pmxlc->pamxctrl)
            return MMSYSERR_INVALPARAM;
        // The caller's count bounds what is written: a buffer sized for fewer
        // controls than the line has gets the first ones, in line order.
        const auto count = std::min<std::size_t>(pmxlc->cControls, line->controls.size());
        auto* entry = reinterpret_cast<unsigned char*>(pmxlc->pamxctrl);
        for (std::size_t i = 0; i < count; ++i, entry += pmxlc->cbmxctrl) {
            const MIXERCONTROLA record = Describe(line->controls[i]);
            std::memcpy(entry, &record, sizeof record);
        }
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails) noexcept
{
    return Guarded([&] {
        std::shared_ptr<MixerDevice> device;
        MixerControlInfo control;
        if (const auto result = PrepareDetails(hmxobj, pmxcd, fdwDetails, MIXER_GETCONTROLDETAILSF_VALUE, device, control);
            result != MMSYSERR_NOERROR)
            return result;
        std::array<DWORD, kMaxChannels> values{};
        const std::span<DWORD> asked(values.data(), pmxcd->cChannels);
        if (const auto result = device->GetValues(control.id, asked); result != MMSYSERR_NOERROR)
            return result;
        if (control.type == MIXERCONTROL_CONTROLTYPE_MUTE)
            values[0] = values[0] != 0 ? 1 : 0;
        std::memcpy(pmxcd->paDetails, values.data(), asked.size_bytes());
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails) noexcept
{
    return Guarded([&] {
        std::shared_ptr<MixerDevice> device;
        MixerControlInfo control;
        if (const auto result = PrepareDetails(hmxobj, pmxcd, fdwDetails, MIXER_SETCONTROLDETAILSF_VALUE, device, control);
            result != MMSYSERR_NOERROR)
            return result;
        std::array<DWORD, kMaxChannels> values{};
        std::memcpy(values.data(), pmxcd->paDetails, pmxcd->cChannels * sizeof(DWORD));
        for (auto& value : values) {
            if (control.type == MIXERCONTROL_CONTROLTYPE_MUTE)
                value = value != 0 ? 1 : 0;
            else
                value = std::min(value, kMaxLevel);
        }
        return device->SetValues(control.id, std::span<const DWORD>(values.data(), pmxcd->cChannels));
    });
}

void ReplaceMixerDeviceForTests(std::shared_ptr<MixerDevice> device)
{
    std::lock_guard guard(mixerLock);
    replaced = true;
    replacement = std::move(device);
}

void ResetMixerDeviceForTests()
{
    std::lock_guard guard(mixerLock);
    replaced = false;
    replacement.reset();
}
