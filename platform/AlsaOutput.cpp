#include "platform/AlsaOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <utility>

namespace {
// Enough to ride out a busy moment, small enough that Position stays close to
// what is heard.
constexpr unsigned kLatencyUs = 500000;
}

AlsaOutput::AlsaOutput(std::string pcmName) : pcmName_(std::move(pcmName)) {}

AlsaOutput::~AlsaOutput()
{
    Close();
}

void AlsaOutput::Fail(const char* what, int err) const
{
    throw AudioOutputError(std::string(what) + " (ALSA PCM \"" + pcmName_ + "\"): " + snd_strerror(err));
}

void AlsaOutput::Open(long rate, int channels)
{
    Close();
    int err = snd_pcm_open(&pcm_, pcmName_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        pcm_ = nullptr;
        Fail("cannot open the sound device", err);
    }
    err = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                             static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1, kLatencyUs);
    if (err < 0) {
        Close();
        Fail("the sound device does not take this format", err);
    }
    // Start as soon as one period is queued, so a seek is heard at once.
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_get_params(pcm_, &buffer, &period) == 0)
        period_ = static_cast<long>(period);
    if (period_ > 0 && snd_pcm_sw_params_current(pcm_, sw) == 0) {
        snd_pcm_sw_params_set_start_threshold(pcm_, sw, period);
        snd_pcm_sw_params(pcm_, sw);
    }
}

void AlsaOutput::Close()
{
    if (pcm_) {
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
}

long AlsaOutput::Write(const int16_t* samples, long frames)
{
    // Hand over whole periods while running: a trickle of small writes costs
    // the sound server a message each.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail >= 0 && avail < std::min(period_, frames))
            return 0;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples, static_cast<snd_pcm_uframes_t>(frames));
        if (n >= 0)
            return static_cast<long>(n);
        if (n == -EAGAIN)
            return 0;
        // An underrun (the song's thread was late) or a suspend is recovered;
        // anything else means the output is gone.
        const int err = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
        if (err < 0)
            Fail("the sound output failed", err);
    }
    return 0;
}

void AlsaOutput::Wait(int timeoutMs)
{
    const int err = snd_pcm_wait(pcm_, timeoutMs);
    if (err < 0 && err != -EPIPE && err != -ESTRPIPE)
        Fail("the sound output failed", err);
}

long AlsaOutput::Delay()
{
    snd_pcm_sframes_t delay = 0;
    const int err = snd_pcm_delay(pcm_, &delay);
    if (err == -EPIPE)
        return 0; // ran dry: everything written was heard
    if (err < 0)
        Fail("the sound output failed", err);
    return delay > 0 ? static_cast<long>(delay) : 0;
}

bool AlsaOutput::Drained()
{
    switch (snd_pcm_state(pcm_)) {
    case SND_PCM_STATE_PREPARED: {
        // Fewer frames than the start threshold: start them by hand.
        const int err = snd_pcm_start(pcm_);
        if (err < 0)
            Fail("the sound output failed", err);
        return false;
    }
    case SND_PCM_STATE_XRUN:
    case SND_PCM_STATE_SETUP:
        return true;
    case SND_PCM_STATE_DISCONNECTED:
        Fail("the sound output failed", -ENODEV);
    default:
        return Delay() <= 0;
    }
}

void AlsaOutput::Drop()
{
    snd_pcm_drop(pcm_);
    const int err = snd_pcm_prepare(pcm_);
    if (err < 0)
        Fail("the sound output failed", err);
}
