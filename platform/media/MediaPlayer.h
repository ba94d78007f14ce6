#pragma once
// The media player control: opens one song at a time on a media device chosen
// by the file's extension (MP3 files: the MPEG audio device), plays it on the
// device's own thread and reports the end of a playback with a completion
// notice posted to its own widget. Positions and lengths are milliseconds.
#include "platform/media/AudioOutput.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class MediaDevice;

enum TMPModes { mpNotReady = 0, mpStopped = 1, mpPlaying = 2, mpRecording = 3, mpSeeking = 4, mpPaused = 5, mpOpen = 6 };

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* AOwner);
    ~TMediaPlayer() override; // closes an open device

    std::string FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; } // only stored

    // Closes an open device first (it stays closed if the new open fails),
    // then opens FileName and returns once it is open. Throws EMCIDeviceError,
    // also when the sound output does not answer within about a second.
    void Open();
    // Returns at once. Plays from the current position, or once from StartPos
    // when that was written since the last Play.
    void Play();
    void Pause(); // playing -> paused, paused -> playing, otherwise nothing
    void Stop();  // waits until the sound has stopped (a stalled output: about a second at most)
    void Close(); // never throws

    int Position() const; // what has been heard; 0 with no device
    int Length() const;
    TMPModes Mode() const; // mpNotReady with no device
    void SetStartPos(int ms);
    bool DeviceOpen() const { return device_ != nullptr; }
    // The text of the error that last ended a playback, "" when none did.
    std::string ErrorMessage() const;

    // Which output new devices use (by default ALSA's PCM "default"). Tests
    // choose the null output here; nothing in the program does so on its own.
    static void SetOutputFactory(std::function<std::unique_ptr<AudioOutput>()> factory);

signals:
    void Notified(); // a completion notice of the current playback was dispatched

protected:
    void customEvent(QEvent* event) override;

private:
    MediaDevice& Device() const; // throws "No MCI device open"

    std::string fileName_;
    std::unique_ptr<MediaDevice> device_;
    int startPos_ = 0;
    bool startPosSet_ = false;
    // Generation of the playback whose notice counts; notices of earlier
    // playbacks and of closed devices are dropped. Window thread only.
    unsigned generation_ = 0;
    unsigned noticeGeneration_ = 0;
};
