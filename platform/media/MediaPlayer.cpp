/*
 * Opens a song as a MediaDevice built from an Mp3Decoder and an output that is opened off the
 * window thread, then forwards Play, Pause and Stop to that device. The device's end-of-playback
 * callbacks become posted events. Play stamps each playback with a new generation, and customEvent
 * emits Notified only for the generation stored last. Close zeroes that generation, so events
 * still queued from a destroyed device are dropped. Positions are converted between frames and
 * milliseconds at the device's rate.
 */
#include "platform/media/MediaPlayer.h"

#include "platform/media/AlsaOutput.h"
#include "platform/base/Exceptions.h"
#include "platform/base/FileNames.h"
#include "platform/media/MediaDevice.h"
#include "platform/media/Mp3Decoder.h"

#include <QCoreApplication>
#include <QEvent>

#include <cctype>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

std::function<std::unique_ptr<AudioOutput>()>& OutputFactory()
{
    // A function-local static, so the factory exists before its first use and SetOutputFactory
    // replaces it for every later Open.
    static std::function<std::unique_ptr<AudioOutput>()> factory = [] {
        return std::unique_ptr<AudioOutput>(new AlsaOutput("default"));
    };
    return factory;
}

const QEvent::Type kNoticeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class NoticeEvent : public QEvent {
public:
    explicit NoticeEvent(unsigned generation) : QEvent(kNoticeEvent), generation(generation) {}
    const unsigned generation;
};

// The cast to unsigned char keeps bytes above 127 out of tolower's negative range, where its
// behaviour is undefined.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Opens a new output on a thread of its own: a stalled sound server blocks
// the open for half a minute. Returns null when it did not answer within
// kOutputAnswerLimit; the thread then closes and frees the output itself once
// the open returns. Throws what the open threw.
std::unique_ptr<AudioOutput> OpenOutput(long rate, int channels)
{
    struct Job {
        std::mutex mutex;
        std::condition_variable done;
        std::unique_ptr<AudioOutput> output;
        std::exception_ptr error;
        bool finished = false;
        bool abandoned = false;
    };
    // Shared by the caller and the opening thread, so whichever lets go last frees it, together
    // with an output the caller gave up on.
    auto job = std::make_shared<Job>();
    job->output = OutputFactory()();
    std::thread([job, rate, channels] {
        std::exception_ptr error;
        try {
            job->output->Open(rate, channels);
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock lock(job->mutex);
        job->error = error;
        job->finished = true;
        job->done.notify_all();
        // Only the thread learns when an abandoned open returns, so it closes the output itself;
        // an open that failed is not closed.
        if (job->abandoned && !error) {
            lock.unlock();
            job->output->Close();
        }
    }).detach();
    std::unique_lock lock(job->mutex);
    // wait_for checks finished under the lock when it returns, so a timeout means the thread has
    // not taken the lock yet and will see abandoned set.
    if (!job->done.wait_for(lock, kOutputAnswerLimit, [&] { return job->finished; })) {
        job->abandoned = true;
        return nullptr;
    }
    if (job->error)
        std::rethrow_exception(job->error);
    return std::move(job->output);
}

int64_t FramesToMs(int64_t frames, long rate)
{
    // Whole milliseconds, rounded down: 66150 frames at 44100 Hz give 1500 ms. Mp3Decoder::Open
    // refuses a rate of zero or less, so the division is by a positive rate.
    return frames * 1000 / rate;
}

} // namespace

TMediaPlayer::TMediaPlayer(QWidget* AOwner) : QWidget(AOwner)
{
    setVisible(false);
}

TMediaPlayer::~TMediaPlayer()
{
    Close();
}

void TMediaPlayer::SetOutputFactory(std::function<std::unique_ptr<AudioOutput>()> factory)
{
    OutputFactory() = std::move(factory);
}

MediaDevice& TMediaPlayer::Device() const
{
    if (!device_)
        throw EMCIDeviceError("No MCI device open");
    return *device_;
}

void TMediaPlayer::Open()
{
    Close();
    // A start position written for the previous song does not carry over to this one.
    startPosSet_ = false;
    const std::string ext = ExtractFileExt(fileName_);
    // Only the extension chooses the device, compared without case: "Song.MP3" opens, while
    // "song.wav" is refused with ".wav" named in the text.
    if (Lower(ext) != ".mp3") {
        if (ext.empty())
            throw EMCIDeviceError("No media device plays files without an extension.");
        throw EMCIDeviceError("No media device plays files of type \"" + ext + "\".");
    }
    try {
        auto decoder = std::make_unique<Mp3Decoder>();
        decoder->Open(fileName_);
        std::unique_ptr<AudioOutput> output;
        try {
            output = OpenOutput(decoder->Rate(), decoder->Channels());
        } catch (const std::exception& e) {
            throw EMCIDeviceError(std::string("The sound output cannot be opened: ") + e.what() + ".");
        }
        if (!output)
            throw EMCIDeviceError("The sound output did not answer within a second: the sound server may be stopped or busy.");
        // The device's thread only posts: the event reaches this widget on the
        // window thread, and the device posts nothing once Close has ended.
        device_ = std::make_unique<MediaDevice>(std::move(decoder), std::move(output), [this](unsigned generation) {
            QCoreApplication::postEvent(this, new NoticeEvent(generation));
        });
    } catch (const EMCIDeviceError& e) {
        // Rethrows so that an empty message becomes a readable one; the catches below turn other
        // std::exception types into EMCIDeviceError too.
        throw EMCIDeviceError(e.what()[0] ? e.Message() : "Unknown error code");
    } catch (const std::bad_alloc&) {
        throw EMCIDeviceError("Not enough memory to open the song.");
    } catch (const std::exception& e) {
        throw EMCIDeviceError(e.what()[0] ? e.what() : "Unknown error code");
    }
}

void TMediaPlayer::Play()
{
    MediaDevice& device = Device();
    int64_t from = device.HeardFrames();
    // Milliseconds to frames, with negative starts clamped to 0: StartPos 1500 at 44100 Hz plays
    // from frame 66150. Widening to int64_t keeps the product from overflowing int.
    if (startPosSet_)
        from = static_cast<int64_t>(std::max(startPos_, 0)) * device.Rate() / 1000;
    startPosSet_ = false;
    // Each Play gets a new generation, so a notice from the playback it replaces no longer matches
    // in customEvent.
    noticeGeneration_ = ++generation_;
    device.Play(from, noticeGeneration_);
}

void TMediaPlayer::Pause()
{
    Device().Pause();
}

void TMediaPlayer::Stop()
{
    Device().Stop();
}

void TMediaPlayer::Close()
{
    noticeGeneration_ = 0; // notices still queued belong to a closed device
    // Destroying the device stops its thread, and the device posts nothing once it is gone.
    device_.reset();
}

int TMediaPlayer::Position() const
{
    // Unlike Length, which throws through Device, Position answers 0 when no device is open.
    if (!device_)
        return 0;
    return static_cast<int>(FramesToMs(device_->HeardFrames(), device_->Rate()));
}

int TMediaPlayer::Length() const
{
    const MediaDevice& device = Device();
    return static_cast<int>(FramesToMs(device.LengthFrames(), device.Rate()));
}

TMPModes TMediaPlayer::Mode() const
{
    if (!device_)
        return mpNotReady;
    switch (device_->Mode()) {
    case MediaDevice::State::Playing:
        return mpPlaying;
    case MediaDevice::State::Paused:
        return mpPaused;
    case MediaDevice::State::Stopped:
        break;
    }
    return mpStopped;
}

void TMediaPlayer::SetStartPos(int ms)
{
    startPos_ = ms;
    startPosSet_ = true;
}

std::string TMediaPlayer::ErrorMessage() const
{
    return device_ ? device_->Error() : std::string();
}

void TMediaPlayer::customEvent(QEvent* event)
{
    if (event->type() != kNoticeEvent)
        return QWidget::customEvent(event);
    const auto* notice = static_cast<NoticeEvent*>(event);
    // Zero marks a closed device: generation_ starts at 0 and the first Play raises it to 1.
    if (noticeGeneration_ != 0 && notice->generation == noticeGeneration_)
        emit Notified();
}
