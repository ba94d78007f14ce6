#include "platform/mixer/Mixer.h"

#include "platform/mixer/MixerDevice.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Handles are numbered from here, clear of the device identifiers (only 0).
constexpr HMIXEROBJ kFirstHandle = 0x1000;
constexpr DWORD kMaxLevel = 65535;
// Values a details call carries at most (left, right): the buffers below.
constexpr DWORD kMaxChannels = 2;
// How long a caller waits for the device to answer.
constexpr auto kAnswerTime = std::chrono::milliseconds(1000);
// After a failed open, device 0 is not opened again before this has passed,
// so a missing server costs nothing per call.
constexpr auto kReopenPause = std::chrono::seconds(1);
// How long the test hooks wait for the calls queued before them.
constexpr auto kTestHookTime = std::chrono::seconds(10);

using Opener = std::function<std::shared_ptr<MixerDevice>()>;

// A device and how to open it: device 0 is opened on first use and again
// after its connection was lost; a test's fixed device has no opener.
struct DeviceSlot {
    explicit DeviceSlot(Opener opener, std::shared_ptr<MixerDevice> fixed = nullptr)
        : open(std::move(opener)), device(std::move(fixed))
    {
    }

    Opener open;
    std::shared_ptr<MixerDevice> device;
    bool failed = false;  // the last open gave nothing
    Clock::time_point failedAt;

    MixerDevice* Get()
    {
        if (!device && open && (!failed || Clock::now() - failedAt >= kReopenPause)) {
            device = open();
            failed = !device;
            failedAt = Clock::now();
        }
        return device.get();
    }

    // After a lost connection: closes the device and opens it again at once,
    // unless an open failed within the pause.
    MixerDevice* Reopen()
    {
        if (!open)
            return nullptr;
        device.reset();
        return Get();
    }

    // Lost again right after a reopen: wait the pause before the next open.
    void Lost()
    {
        if (!open)
            return;
        device.reset();
        failed = true;
        failedAt = Clock::now();
    }
};

// The device tables; only the worker thread touches them.
struct Devices {
    std::shared_ptr<DeviceSlot> alsa;
    bool replaced = false;
    std::shared_ptr<DeviceSlot> replacement;
    // Handles are never closed (no call closes one), so the table only
    // grows: one entry per controller.
    std::vector<std::shared_ptr<DeviceSlot>> handles;

    std::shared_ptr<DeviceSlot> Device0()
    {
        if (replaced)
            return replacement;
        if (!alsa)
            alsa = std::make_shared<DeviceSlot>([]() -> std::shared_ptr<MixerDevice> { return OpenDefaultAlsaMixer(); });
        return alsa;
    }
};

// One call as the worker runs it. Its work touches only the job's own
// copies of the caller's records: a caller that gave up has moved on, and
// its buffers must never be written after that.
struct Job {
    std::function<MMRESULT(Devices&)> work;
    // A write: the object and control it writes, so that a newer write of
    // the same control can take the place of one still waiting.
    bool write = false;
    HMIXEROBJ object = 0;
    DWORD control = 0;
    bool done = false;
    MMRESULT result = MMSYSERR_ERROR;
};

std::shared_ptr<Job> JobFor(std::function<MMRESULT(Devices&)> work)
{
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    return job;
}

// The worker's state; the worker thread holds it too, so it outlives the
// program's static objects if the thread is still stuck in a call at exit.
struct WorkerState {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable answered;
    std::deque<std::shared_ptr<Job>> queue;
    // A caller gave up waiting and the device has not answered since.
    bool stalled = false;
    Devices devices;
};

void RunWorker(std::shared_ptr<WorkerState> state)
{
    std::unique_lock guard(state->lock);
    for (;;) {
        state->wake.wait(guard, [&] { return !state->queue.empty(); });
        const auto job = state->queue.front();
        state->queue.pop_front();
        const auto work = std::move(job->work);
        guard.unlock();
        MMRESULT result = MMSYSERR_ERROR;
        try {
            result = work(state->devices);
        } catch (const std::bad_alloc&) {
            result = MMSYSERR_NOMEM;
        } catch (...) {
            result = MMSYSERR_ERROR;
        }
        guard.lock();
        job->result = result;
        job->done = true;
        state->stalled = false;
        state->answered.notify_all();
    }
}

std::shared_ptr<WorkerState> Worker()
{
    static const std::shared_ptr<WorkerState> state = [] {
        auto created = std::make_shared<WorkerState>();
        std::thread(RunWorker, created).detach();
        return created;
    }();
    return state;
}

// Runs a call on the worker and waits for its answer, at most kAnswerTime.
// While the device has left a caller waiting in vain, calls return at once:
// reads fail, and a write waits in the queue in place of any older write of
// the same control, so the device gets the latest value when it answers.
MMRESULT Run(std::shared_ptr<Job> job, std::chrono::milliseconds patience = kAnswerTime, bool evenIfStalled = false)
{
    const auto state = Worker();
    std::unique_lock guard(state->lock);
    if (state->stalled && !evenIfStalled) {
        if (!job->write)
            return MMSYSERR_ERROR;
        const auto older = std::find_if(state->queue.begin(), state->queue.end(), [&](const auto& queued) {
            return queued->write && queued->object == job->object && queued->control == job->control;
        });
        if (older != state->queue.end())
            (*older)->work = std::move(job->work);
        else
            state->queue.push_back(std::move(job));
        state->wake.notify_one();
        return MMSYSERR_ERROR;
    }
    state->queue.push_back(job);
    state->wake.notify_one();
    if (!state->answered.wait_for(guard, patience, [&] { return job->done; })) {
        state->stalled = true;
        return MMSYSERR_ERROR;
    }
    return job->result;
}

// Queues a call on the worker without waiting for it.
void Post(std::function<MMRESULT(Devices&)> work)
{
    const auto state = Worker();
    const std::lock_guard guard(state->lock);
    state->queue.push_back(JobFor(std::move(work)));
    state->wake.notify_one();
}

MMRESULT Run(std::function<MMRESULT(Devices&)> work)
{
    return Run(JobFor(std::move(work)));
}

// With MIXER_OBJECTF_MIXER the object is an open handle or a device
// identifier, as the platform's calls take it. Runs `call` with the device's
// slot and the open device, or returns why there is none.
template <class Call>
MMRESULT OnDevice(Devices& devices, HMIXEROBJ object, Call call)
{
    std::shared_ptr<DeviceSlot> slot;
    if (object >= kFirstHandle) {
        const auto index = object - kFirstHandle;
        if (index >= devices.handles.size())
            return MMSYSERR_INVALHANDLE;
        slot = devices.handles[index];
    } else if (object != 0) {
        return MMSYSERR_BADDEVICEID;
    } else {
        slot = devices.Device0();
    }
    MixerDevice* device = slot ? slot->Get() : nullptr;
    if (!device)
        return MMSYSERR_BADDEVICEID;
    return call(slot, *device);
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

// The caller's side of the two details calls: the record and the flags.
MMRESULT CheckRecord(const MIXERCONTROLDETAILS* details, DWORD flags, DWORD valueFlag)
{
    if (!details || details->cbStruct < MIXERCONTROLDETAILS_SIZE)
        return MMSYSERR_INVALPARAM;
    if (flags != (MIXER_OBJECTF_MIXER | valueFlag))
        return MMSYSERR_INVALFLAG;
    return MMSYSERR_NOERROR;
}

// The worker's side of a details call: device, control, then the call on
// the device. A call that finds the connection lost closes the device,
// opens it again and retries once.
template <class Call>
MMRESULT OnControl(Devices& devices, HMIXEROBJ object, const MIXERCONTROLDETAILS& record, Call call)
{
    return OnDevice(devices, object, [&](const std::shared_ptr<DeviceSlot>& slot, MixerDevice& opened) {
        MixerDevice* device = &opened;
        for (bool retried = false;; retried = true) {
            const auto line = device->SpeakersLine();
            MixerControlInfo control;
            if (const auto result = CheckDetails(line ? &*line : nullptr, record, control); result != MMSYSERR_NOERROR)
                return result;
            const MMRESULT result = call(*device, control);
            if (result != MMSYSERR_NODRIVER)
                return result;
            if (retried) {
                slot->Lost();
                return result;
            }
            device = slot->Reopen();
            if (!device)
                return MMSYSERR_NODRIVER;
        }
    });
}

// Runs a call's caller side; an allocation failure becomes a result code.
template <class Call>
MMRESULT Guarded(Call call) noexcept
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

// The test hooks wait their turn behind the calls already queued, also
// behind a device that stalls.
void RunTestHook(std::function<MMRESULT(Devices&)> work)
{
    Run(JobFor(std::move(work)), kTestHookTime, true);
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
        const auto handle = std::make_shared<HMIXER>(0);
        const MMRESULT result = Run([handle](Devices& devices) {
            return OnDevice(devices, 0, [&](const std::shared_ptr<DeviceSlot>& slot, MixerDevice&) {
                devices.handles.push_back(slot);
                *handle = kFirstHandle + devices.handles.size() - 1;
                return MMSYSERR_NOERROR;
            });
        });
        if (result == MMSYSERR_NOERROR)
            *phmx = *handle;
        return result;
    });
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo) noexcept
{
    return Guarded([&] {
        if (!pmxl || pmxl->cbStruct < MIXERLINEA_SIZE)
            return MMSYSERR_INVALPARAM;
        if (fdwInfo != (MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE))
            return MMSYSERR_INVALFLAG;
        const auto record = std::make_shared<MIXERLINEA>(*pmxl);
        const MMRESULT result = Run([record, hmxobj](Devices& devices) {
            return OnDevice(devices, hmxobj, [&](const std::shared_ptr<DeviceSlot>&, MixerDevice& device) {
                if (record->dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)
                    return MIXERR_INVALLINE;
                const auto line = device.SpeakersLine();
                if (!line)
                    return MIXERR_INVALLINE;
                record->dwDestination = 0;
                record->dwSource = 0;
                record->dwLineID = line->id;
                record->fdwLine = MIXERLINE_LINEF_ACTIVE;
                record->dwUser = 0;
                record->cChannels = line->channels;
                record->cConnections = 0;
                record->cControls = static_cast<DWORD>(line->controls.size());
                CopyName(record->szShortName, line->name);
                CopyName(record->szName, line->name);
                record->Target = {};
                CopyName(record->Target.szPname, device.Name());
                return MMSYSERR_NOERROR;
            });
        });
        if (result == MMSYSERR_NOERROR)
            *pmxl = *record;
        return result;
    });
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls) noexcept
{
    return Guarded([&] {
        if (!pmxlc || pmxlc->cbStruct < MIXERLINECONTROLSA_SIZE)
            return MMSYSERR_INVALPARAM;
        if (fdwControls != (MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ALL))
            return MMSYSERR_INVALFLAG;
        const MIXERLINECONTROLSA query = *pmxlc;
        const auto found = std::make_shared<std::vector<MIXERCONTROLA>>();
        const MMRESULT result = Run([query, found, hmxobj](Devices& devices) {
            return OnDevice(devices, hmxobj, [&](const std::shared_ptr<DeviceSlot>&, MixerDevice& device) {
                const auto line = device.SpeakersLine();
                if (!line || query.dwLineID != line->id)
                    return MIXERR_INVALLINE;
                if (query.cControls == 0 || query.cbmxctrl < MIXERCONTROLA_SIZE || !query.pamxctrl)
                    return MMSYSERR_INVALPARAM;
                // The caller's count bounds what is written: a buffer sized
                // for fewer controls than the line has gets the first ones,
                // in line order.
                const auto count = std::min<std::size_t>(query.cControls, line->controls.size());
                for (std::size_t i = 0; i < count; ++i)
                    found->push_back(Describe(line->controls[i]));
                return MMSYSERR_NOERROR;
            });
        });
        if (result != MMSYSERR_NOERROR)
            return result;
        auto* entry = reinterpret_cast<unsigned char*>(pmxlc->pamxctrl);
        for (const MIXERCONTROLA& record : *found) {
            std::memcpy(entry, &record, sizeof record);
            entry += query.cbmxctrl;
        }
        return MMSYSERR_NOERROR;
    });
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails) noexcept
{
    return Guarded([&] {
        if (const auto result = CheckRecord(pmxcd, fdwDetails, MIXER_GETCONTROLDETAILSF_VALUE); result != MMSYSERR_NOERROR)
            return result;
        const MIXERCONTROLDETAILS record = *pmxcd;
        const auto values = std::make_shared<std::array<DWORD, kMaxChannels>>();
        const MMRESULT result = Run([record, values, hmxobj](Devices& devices) {
            return OnControl(devices, hmxobj, record, [&](MixerDevice& device, const MixerControlInfo& control) {
                const std::span<DWORD> asked(values->data(), record.cChannels);
                const auto read = device.GetValues(control.id, asked);
                if (read == MMSYSERR_NOERROR && control.type == MIXERCONTROL_CONTROLTYPE_MUTE)
                    (*values)[0] = (*values)[0] != 0 ? 1 : 0;
                return read;
            });
        });
        if (result == MMSYSERR_NOERROR)
            std::memcpy(pmxcd->paDetails, values->data(), record.cChannels * sizeof(DWORD));
        return result;
    });
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails) noexcept
{
    return Guarded([&] {
        if (const auto result = CheckRecord(pmxcd, fdwDetails, MIXER_SETCONTROLDETAILSF_VALUE); result != MMSYSERR_NOERROR)
            return result;
        const MIXERCONTROLDETAILS record = *pmxcd;
        // The values are taken now; the worker checks the record against the
        // control and refuses it before using them.
        std::array<DWORD, kMaxChannels> values{};
        if (record.paDetails && record.cChannels >= 1 && record.cChannels <= kMaxChannels &&
            record.cbDetails == MIXERCONTROLDETAILS_VALUE_SIZE)
            std::memcpy(values.data(), record.paDetails, record.cChannels * sizeof(DWORD));
        auto job = JobFor([record, values, hmxobj](Devices& devices) mutable {
            return OnControl(devices, hmxobj, record, [&](MixerDevice& device, const MixerControlInfo& control) {
                for (auto& value : values) {
                    if (control.type == MIXERCONTROL_CONTROLTYPE_MUTE)
                        value = value != 0 ? 1 : 0;
                    else
                        value = std::min(value, kMaxLevel);
                }
                return device.SetValues(control.id, std::span<const DWORD>(values.data(), record.cChannels));
            });
        });
        job->write = true;
        job->object = hmxobj;
        job->control = record.dwControlID;
        return Run(std::move(job));
    });
}

void BeginOpeningMixer() noexcept
{
    Guarded([] {
        Post([](Devices& devices) {
            if (const auto slot = devices.Device0())
                slot->Get();
            return MMSYSERR_NOERROR;
        });
        return MMSYSERR_NOERROR;
    });
}

void ReplaceMixerDeviceForTests(std::shared_ptr<MixerDevice> device)
{
    RunTestHook([device](Devices& devices) {
        devices.replaced = true;
        devices.replacement = device ? std::make_shared<DeviceSlot>(Opener{}, device) : nullptr;
        return MMSYSERR_NOERROR;
    });
}

void ReplaceMixerOpenerForTests(std::function<std::shared_ptr<MixerDevice>()> open)
{
    RunTestHook([open](Devices& devices) {
        devices.replaced = true;
        devices.replacement = std::make_shared<DeviceSlot>(open);
        return MMSYSERR_NOERROR;
    });
}

void ResetMixerDeviceForTests()
{
    RunTestHook([](Devices& devices) {
        devices.replaced = false;
        devices.replacement.reset();
        return MMSYSERR_NOERROR;
    });
}
