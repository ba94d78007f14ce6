#pragma once
// One MP3 file decoded by libmpg123 into 16-bit samples at the file's own
// rate and channel count (a file whose later parts change format is converted
// to the format of its first part). Lengths and positions count frames (one
// sample per channel) with the encoder's delay and padding removed (gapless).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

typedef struct mpg123_handle_struct mpg123_handle;

class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Opens the file and scans its frames for the exact length. Throws
    // EMCIDeviceError with a text that says what is wrong with the file,
    // also when the song is too long for a millisecond count in an int.
    void Open(const std::string& path);

    // Throws EMCIDeviceError when this many frames at this rate last longer
    // than 2,147,483,647 ms, the longest time the player can show.
    static void CheckLength(int64_t frames, long rate, const std::string& path);

    long Rate() const { return rate_; }
    int Channels() const { return channels_; }
    int64_t LengthFrames() const { return length_; }

    // Moves to this frame exactly (clamped to the song); throws
    // EMCIDeviceError when the file cannot be read there.
    void SeekTo(int64_t frame);

    // Replaces `samples` with up to `frames` next decoded frames; empty at
    // the end of the data. A damaged or cut-off stream ends where it can no
    // longer be decoded; its text is kept in `error`.
    void Read(std::vector<int16_t>& samples, std::string& error, long frames = 4096);

private:
    void OpenMixed(const std::string& notMpeg);

    mpg123_handle* handle_ = nullptr;
    std::FILE* file_ = nullptr; // kept open: a file removed while open still plays
    long rate_ = 0;
    int channels_ = 0;
    int64_t length_ = 0;
    // A file whose format changes midway: libmpg123's positions assume one
    // format throughout, so seeks go by the output frames each MPEG frame
    // gives, counted at open.
    bool mixed_ = false;
    std::vector<int64_t> frameStarts_; // output frames before each MPEG frame
    int64_t skip_ = 0;                 // frames still to drop after a seek
};
