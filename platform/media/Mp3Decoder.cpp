#include "platform/media/Mp3Decoder.h"

#include "platform/base/Exceptions.h"

#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Buffered reads: libmpg123 asks for a frame header and a frame body at a
// time, and a full-file scan would otherwise cost two system calls per frame.
constexpr size_t kFileBuffer = 64 * 1024;

mpg123_ssize_t ReadFile(void* handle, void* buffer, size_t bytes)
{
    auto* file = static_cast<std::FILE*>(handle);
    const size_t n = std::fread(buffer, 1, bytes, file);
    if (n == 0 && std::ferror(file))
        return -1;
    return static_cast<mpg123_ssize_t>(n);
}

off_t SeekFile(void* handle, off_t offset, int whence)
{
    auto* file = static_cast<std::FILE*>(handle);
    if (fseeko(file, offset, whence) != 0)
        return -1;
    return ftello(file);
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::FILE* OpenRegularFile(const std::string& path)
{
    // O_NONBLOCK: a FIFO named like a song must not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw EMCIDeviceError("The file " + Quoted(path) + " does not exist.");
        throw EMCIDeviceError("The file " + Quoted(path) + " cannot be opened: "
                              + std::generic_category().message(err) + ".");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EMCIDeviceError("The file " + Quoted(path) + " cannot be opened: it is not a regular file.");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        throw EMCIDeviceError("The file " + Quoted(path) + " cannot be opened: out of memory.");
    }
    std::setvbuf(file, nullptr, _IOFBF, kFileBuffer);
    return file;
}

// True when a later part of the stream has another rate or channel count
// than the first: libmpg123 marks stitched streams, and a walk over their
// frame headers (no decoding) tells whether the format changes.
bool FormatChanges(mpg123_handle* handle, long rate, int channels)
{
    long stitched = 0;
    if (mpg123_getstate(handle, MPG123_FRANKENSTEIN, &stitched, nullptr) != MPG123_OK || !stitched)
        return false;
    bool changes = false;
    if (mpg123_seek_frame(handle, 0, SEEK_SET) >= 0) {
        for (;;) {
            const int err = mpg123_framebyframe_next(handle);
            if (err != MPG123_OK && err != MPG123_NEW_FORMAT)
                break;
            mpg123_frameinfo info{};
            if (mpg123_info(handle, &info) == MPG123_OK
                && (info.rate != rate || (info.mode == MPG123_M_MONO ? 1 : 2) != channels)) {
                changes = true;
                break;
            }
        }
    }
    mpg123_seek(handle, 0, SEEK_SET);
    return changes;
}

} // namespace

Mp3Decoder::Mp3Decoder()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_)
        throw EMCIDeviceError(std::string("The MPEG audio decoder cannot start: ") + mpg123_plain_strerror(err));
    // Gapless gives exact lengths; quiet keeps junk in a file off stderr.
    mpg123_param(handle_, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_SEEKBUFFER, 0.0);
    // After a seek, decode enough earlier frames to refill the bit reservoir:
    // it reaches 511 bytes back, which is several frames of a quiet VBR part
    // (fewer preframes give garbage there).
    mpg123_param(handle_, MPG123_PREFRAMES, 12, 0.0);
    mpg123_replace_reader_handle(handle_, ReadFile, SeekFile, nullptr);
    // Only 16-bit samples, at whatever rate and channel count the file has.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

Mp3Decoder::~Mp3Decoder()
{
    mpg123_close(handle_);
    mpg123_delete(handle_);
    if (file_)
        std::fclose(file_);
}

void Mp3Decoder::Open(const std::string& path)
{
    file_ = OpenRegularFile(path);
    const std::string notMpeg = "The file " + Quoted(path) + " is not an MPEG audio file.";
    if (mpg123_open_handle(handle_, file_) != MPG123_OK)
        throw EMCIDeviceError(notMpeg);
    int encoding = 0;
    if (mpg123_getformat(handle_, &rate_, &channels_, &encoding) != MPG123_OK || rate_ <= 0)
        throw EMCIDeviceError(notMpeg);
    // The scan counts every frame: exact for VBR files without a Xing header,
    // and it fills the seek index, so later seeks are exact and quick.
    if (mpg123_scan(handle_) != MPG123_OK)
        throw EMCIDeviceError(notMpeg);
    if (FormatChanges(handle_, rate_, channels_)) {
        OpenMixed(notMpeg);
    } else {
        const off_t length = mpg123_length(handle_);
        if (length <= 0)
            throw EMCIDeviceError(notMpeg);
        length_ = length;
    }
    CheckLength(length_, rate_, path);
}

void Mp3Decoder::CheckLength(int64_t frames, long rate, const std::string& path)
{
    // Positions and lengths reach the window as int milliseconds.
    constexpr int64_t kMaxMs = std::numeric_limits<int>::max();
    if (rate > 0 && frames / rate * 1000 + frames % rate * 1000 / rate > kMaxMs)
        throw EMCIDeviceError("The file " + Quoted(path)
                              + " cannot be played: it lasts longer than 2,147,483,647 ms (24 days), the longest the player can count.");
}

void Mp3Decoder::OpenMixed(const std::string& notMpeg)
{
    // One output format for the whole file, the first part's: libmpg123
    // resamples and mixes the later parts to it.
    mpg123_close(handle_);
    if (fseeko(file_, 0, SEEK_SET) != 0)
        throw EMCIDeviceError(notMpeg);
    mpg123_format_none(handle_);
    mpg123_format(handle_, rate_, channels_ == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_param(handle_, MPG123_FORCE_RATE, rate_, 0.0);
    if (mpg123_open_handle(handle_, file_) != MPG123_OK)
        throw EMCIDeviceError(notMpeg);
    // The true length is what decoding gives; a damaged part ends the song
    // there, as it ends playback.
    int64_t total = 0;
    for (;;) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int err = mpg123_decode_frame(handle_, &number, &audio, &bytes);
        if (err == MPG123_NEW_FORMAT)
            continue;
        if (err != MPG123_OK)
            break;
        while (static_cast<off_t>(frameStarts_.size()) <= number)
            frameStarts_.push_back(total);
        total += static_cast<int64_t>(bytes / sizeof(int16_t) / static_cast<size_t>(channels_));
    }
    if (total <= 0)
        throw EMCIDeviceError(notMpeg);
    mixed_ = true;
    length_ = total;
    SeekTo(0);
}

void Mp3Decoder::SeekTo(int64_t frame)
{
    frame = std::clamp<int64_t>(frame, 0, length_);
    if (mixed_) {
        // The MPEG frame that holds this output frame, then decode up to it.
        const auto next = std::upper_bound(frameStarts_.begin(), frameStarts_.end(), frame);
        const auto index = std::max<std::ptrdiff_t>(next - frameStarts_.begin() - 1, 0);
        if (mpg123_seek_frame(handle_, static_cast<off_t>(index), SEEK_SET) < 0)
            throw EMCIDeviceError(std::string("The song cannot be read at this place: ") + mpg123_strerror(handle_));
        skip_ = frame - frameStarts_[static_cast<size_t>(index)];
        return;
    }
    if (mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) < 0)
        throw EMCIDeviceError(std::string("The song cannot be read at this place: ") + mpg123_strerror(handle_));
}

void Mp3Decoder::Read(std::vector<int16_t>& samples, std::string& error, long frames)
{
    const size_t wanted = static_cast<size_t>(std::max(frames, 1L)) * static_cast<size_t>(channels_);
    for (;;) {
        samples.resize(wanted);
        size_t done = 0;
        const int err = mpg123_read(handle_, samples.data(), samples.size() * sizeof(int16_t), &done);
        samples.resize(done / sizeof(int16_t) / static_cast<size_t>(channels_) * static_cast<size_t>(channels_));
        if (skip_ > 0 && !samples.empty()) {
            const int64_t dropped = std::min<int64_t>(skip_, static_cast<int64_t>(samples.size()) / channels_);
            samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(dropped * channels_));
            skip_ -= dropped;
            if (samples.empty() && err == MPG123_OK)
                continue;
        }
        if (err == MPG123_NEW_FORMAT && samples.empty())
            continue; // the format is fixed; the samples follow
        if (err != MPG123_OK && err != MPG123_DONE && err != MPG123_NEW_FORMAT && samples.empty())
            error = mpg123_strerror(handle_);
        return;
    }
}
