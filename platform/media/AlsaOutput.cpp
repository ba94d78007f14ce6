#include "platform/media/AlsaOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace {
// Enough to ride out a busy machine, small enough that Position stays close
// to what is heard. ALSA splits it into four periods: the thread wakes about
// eight times a second.
constexpr unsigned kLatencyUs = 500000;
}

AlsaOutput::AlsaOutput(std::string pcmName) : pcmName_(std::move(pcmName))
{
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        throw AudioOutputError(std::string("cannot create a wake-up descriptor: ") + std::strerror(errno));
}

AlsaOutput::~AlsaOutput()
{
    Close();
    ::close(wakeFd_);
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
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (err >= 0)
        err = snd_pcm_get_params(pcm_, &buffer, &period);
    if (err >= 0 && (period == 0 || buffer < period))
        err = -EINVAL;
    if (err < 0) {
        Close();
        Fail("the sound device does not take this format", err);
    }
    buffer_ = static_cast<long>(buffer);
    period_ = static_cast<long>(period);
    // Start as soon as one period is queued, so a seek is heard at once; wake
    // the thread only when a whole period fits.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm_, sw) == 0) {
        snd_pcm_sw_params_set_start_threshold(pcm_, sw, period);
        snd_pcm_sw_params_set_avail_min(pcm_, sw, period);
        snd_pcm_sw_params(pcm_, sw);
    }
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    pollFds_.assign(static_cast<size_t>(std::max(count, 0)) + 1, pollfd{});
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

bool AlsaOutput::TakeInterrupt()
{
    uint64_t count = 0;
    return ::read(wakeFd_, &count, sizeof count) == sizeof count;
}

void AlsaOutput::Wait(int timeoutMs)
{
    const auto pcmFds = static_cast<unsigned>(pollFds_.size() - 1);
    const int filled = snd_pcm_poll_descriptors(pcm_, pollFds_.data(), pcmFds);
    if (filled < 0)
        Fail("the sound output failed", filled);
    pollfd& wake = pollFds_.back();
    wake = pollfd{wakeFd_, POLLIN, 0};
    const int ready = ::poll(pollFds_.data(), pollFds_.size(), timeoutMs);
    if (ready <= 0 || TakeInterrupt())
        return; // timed out, a signal, or a command
    unsigned short events = 0;
    const int err = snd_pcm_poll_descriptors_revents(pcm_, pollFds_.data(), static_cast<unsigned>(filled), &events);
    if (err < 0)
        Fail("the sound output failed", err);
    if (events & (POLLOUT | POLLERR))
        return;
    // The descriptors woke for the plugin's own reasons: do not spin on them,
    // but still wake for a command.
    wake.revents = 0;
    if (::poll(&wake, 1, std::min(timeoutMs, 10)) > 0)
        TakeInterrupt();
}

void AlsaOutput::Interrupt()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

long AlsaOutput::Delay()
{
    snd_pcm_sframes_t delay = 0;
    int err = snd_pcm_delay(pcm_, &delay);
    if (err == -EIO) {
        // The PulseAudio plugin says EIO while its stream has no timing yet,
        // just after a start or a flush. What the PCM still holds is then the
        // best measure; a stream that really failed shows here as well.
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail >= 0)
            return std::max(buffer_ - static_cast<long>(avail), 0L);
        err = static_cast<int>(avail);
    }
    if (err == -EPIPE)
        return 0; // ran dry (or failed): the next write says which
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
