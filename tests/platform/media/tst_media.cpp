// The media player with the null output: real MP3 files, real decoding, sound
// consumed at real-time pace with no sound server.
#include "platform/base/Exceptions.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/NullOutput.h"
#include "tests/fixtures/Mp3Fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <random>

namespace {

// A null output that fails on demand: at open, or after some frames.
class FailingOutput : public NullOutput {
public:
    // failOpen_ makes Open throw before the base class opens anything; failAfter_ is a count of
    // frames, and every Write that starts once the running total has reached it throws.
    FailingOutput(bool failOpen, long failAfter) : failOpen_(failOpen), failAfter_(failAfter) {}
    void Open(long rate, int channels) override
    {
        // Throwing before NullOutput::Open means the base output is never opened on this path, so
        // the player sees a failure at open time.
        if (failOpen_)
            throw AudioOutputError("no sound card here");
        NullOutput::Open(rate, channels);
    }
    long Write(const int16_t* samples, long frames) override
    {
        // The check comes before the write, so the write that crosses the limit still goes through
        // and only later ones throw. With failAfter 11025, a quarter second at 44100 Hz, writes
        // succeed until the total reaches 11025, and each call after that throws.
        if (total_ >= failAfter_)
            throw AudioOutputError("the sound card went away");
        const long taken = NullOutput::Write(samples, frames);
        // Counts the frames the base output reports it took, not the frames offered, so a partial
        // write moves the total only by what was accepted.
        total_ += taken;
        return taken;
    }

private:
    bool failOpen_;
    long failAfter_;
    long total_ = 0;
};

// A null output that fails once, at a moment the test picks: its write after
// some frames holds until the next command interrupts it, then throws.
class FailsOnceWhenInterrupted : public NullOutput {
public:
    // Held through a shared_ptr by both the test and every output the factory makes, so the test
    // can still wait on it after handing the output to the player. writeHeld tells the test that a
    // write is parked; interrupted releases it.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool writeHeld = false;
        bool interrupted = false;
    };
    FailsOnceWhenInterrupted(std::shared_ptr<Shared> shared, long failAfter) : shared_(std::move(shared)), failAfter_(failAfter) {}
    long Write(const int16_t* samples, long frames) override
    {
        // failed_ limits the hold to once per output object; after it, writes go straight to the
        // base class.
        if (!failed_ && total_ >= failAfter_) {
            failed_ = true;
            std::unique_lock lock(shared_->mutex);
            // Cleared before the hold is announced, so an Interrupt that came before this write
            // cannot release it; only one arriving while it is held can.
            shared_->interrupted = false;
            shared_->writeHeld = true;
            shared_->changed.notify_all();
            // Blocks the thread that writes, not the test's, until Interrupt sets the flag; the
            // predicate also covers spurious wakeups.
            shared_->changed.wait(lock, [&] { return shared_->interrupted; });
            // Throws only after the release, so the error belongs to a playback the test has
            // already replaced with a new Play.
            throw AudioOutputError("the sound card went away");
        }
        const long taken = NullOutput::Write(samples, frames);
        total_ += taken;
        return taken;
    }
    // Sets the flag under the mutex before the base Interrupt runs, so a held Write is freed even
    // though it never reaches the base class.
    void Interrupt() override
    {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->interrupted = true;
            shared_->changed.notify_all();
        }
        NullOutput::Interrupt();
    }

private:
    std::shared_ptr<Shared> shared_;
    long failAfter_;
    long total_ = 0;
    bool failed_ = false;
};

// A null output that tells the test whether it was closed and freed.
class WatchedOutput : public NullOutput {
public:
    // Lives in a shared_ptr so the test can still read it after the player has destroyed the
    // output; atomic so the test may read it whichever thread closes or frees the output.
    struct Fate {
        std::atomic<int> closes{0};
        std::atomic<bool> destroyed{false};
    };
    explicit WatchedOutput(std::shared_ptr<Fate> fate) : fate_(std::move(fate)) {}
    // Set in the destructor so the test can tell the output was freed, not only closed.
    ~WatchedOutput() override { fate_->destroyed = true; }
    void Close() override
    {
        // A count rather than a flag: the test needs only at least one close.
        ++fate_->closes;
        NullOutput::Close();
    }

private:
    std::shared_ptr<Fate> fate_;
};

// Turns a path into the std::string that the player and the decoder take, through
// QString::toStdString (UTF-8).
std::string Bytes(const QString& path)
{
    return path.toStdString();
}

// The pitch of a steady tone in the first channel of `frames` frames from
// `from`: rising zero crossings per second.
double ToneHz(const std::vector<int16_t>& samples, int channels, long rate, qint64 from, qint64 frames)
{
    // Counts upward zero crossings in channel 0 only: sample i-1 negative and sample i not
    // negative, multiplied by channels to step over the other channels' interleaved samples.
    int rising = 0;
    for (qint64 i = from + 1; i < from + frames; ++i)
        rising += samples[size_t((i - 1) * channels)] < 0 && samples[size_t(i * channels)] >= 0;
    // Crossings per frame times frames per second; for example, 220 crossings in 22050 frames at
    // 44100 Hz give 220 * 44100 / 22050 = 440 Hz.
    return double(rising) * double(rate) / double(frames);
}

} // namespace

// Drives TMediaPlayer and Mp3Decoder over MP3 fixtures built once in initTestCase, with the output
// chosen through the player's static factory; tests that swap the factory put NullOutput back for
// the tests that follow.
class TestMedia : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Passed to the constructor of every player these tests make.
    QWidget owner_;
    // Paths filled in by initTestCase; an empty one means the fixture could not be made, and the
    // setup fails.
    QString cbr_, cbrNoXing_, vbr_, vbrNoXing_, mono_, tagged_, truncated_, shortSong_, mixed_;
    const Tone stereo_{44100, 2, 2.0, 440.0, 0.0, 4000.0};
    const Tone mono22_{22050, 1, 1.5, 440.0, 0.0, 3000.0};
    const Tone halfSilent_{44100, 2, 2.0, 440.0, 1.0, 4000.0};
    // Stitched from two encodings: the format changes after 10 s.
    const Tone mixedFirst_{44100, 2, 10.0, 440.0};
    const Tone mixedSecond_{22050, 1, 3.0, 440.0};

    // Construct, name, open: the tests that depend on a file need an open device before Length,
    // Position or Play.
    std::unique_ptr<TMediaPlayer> OpenPlayer(const QString& path)
    {
        auto player = std::make_unique<TMediaPlayer>(&owner_);
        player->SetFileName(Bytes(path));
        player->Open();
        return player;
    }

    // The factory is static on TMediaPlayer, so a change holds for every player opened afterwards
    // until it is changed again.
    static void Use(std::function<std::unique_ptr<AudioOutput>()> factory) { TMediaPlayer::SetOutputFactory(std::move(factory)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // NullOutput is the default for all tests; the failure tests swap in their own outputs and
        // restore this one.
        Use([] { return std::make_unique<NullOutput>(); });
        const QString d = dir_.path();
        cbr_ = MakeMp3(d, "cbr.mp3", stereo_, {"-b", "128"});
        // The -t variants are the ones the length rows treat as having no header, where only
        // frames can be counted.
        cbrNoXing_ = MakeMp3(d, "cbr-noxing.MP3", stereo_, {"-b", "128", "-t"});
        vbr_ = MakeMp3(d, "vbr.mp3", halfSilent_, {"-V", "2"});
        vbrNoXing_ = MakeMp3(d, "vbr-noxing.mp3", halfSilent_, {"-V", "2", "-t"});
        mono_ = MakeMp3(d, "mono.mp3", mono22_, {"-m", "m", "-b", "64"});
        tagged_ = MakeMp3(d, "tagged.mp3", stereo_, {"-b", "128"});
        shortSong_ = MakeMp3(d, "short.mp3", Tone{44100, 2, 0.5, 440.0, 0.0}, {"-b", "128"});
        for (const QString& f : {cbr_, cbrNoXing_, vbr_, vbrNoXing_, mono_, tagged_, shortSong_})
            QVERIFY2(!f.isEmpty(), "lame could not make a fixture");
        // A 300 KiB ID3v2 tag in front of the first frame; the length row for this file still
        // expects an exact result.
        QVERIFY(PrependId3v2(tagged_, 300 * 1024));
        // Cut in the middle of a frame, a little after half the song.
        truncated_ = d + "/truncated.mp3";
        QVERIFY(QFile::copy(cbr_, truncated_));
        QFile cut(truncated_);
        // Keeps 60% of the bytes plus 77, so the cut falls a little past the middle;
        // truncatedFilePlaysWhatIsThere expects a length between half and 7/10 of the whole song.
        QVERIFY(cut.resize(cut.size() * 6 / 10 + 77));
        const QString first = MakeMp3(d, "first.mp3", mixedFirst_, {"-b", "128"});
        const QString second = MakeMp3(d, "second.mp3", mixedSecond_, {"-m", "m", "-b", "64"});
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        mixed_ = d + "/mixed.mp3";
        // The two parts differ in rate and channel count, so the joined file switches format about
        // 10 s in.
        QVERIFY(ConcatenateFiles(mixed_, {first, second}));
    }

    // Exact where the LAME header gives the encoder's delay and padding;
    // within a couple of frames where only the frames can be counted.
    void lengthMatchesSampleCount_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("expectedMs");
        QTest::addColumn<int>("toleranceMs");
        // The expected milliseconds are frames * 1000 / rate, rounded down by integer division; a
        // tolerance of 0 demands exact trimming.
        QTest::newRow("CBR with Info header") << cbr_ << stereo_.Frames() * 1000 / 44100 << 0;
        QTest::newRow("VBR with Xing header") << vbr_ << halfSilent_.Frames() * 1000 / 44100 << 0;
        QTest::newRow("mono 22.05 kHz") << mono_ << mono22_.Frames() * 1000 / 22050 << 0;
        QTest::newRow("large ID3v2 tag") << tagged_ << stereo_.Frames() * 1000 / 44100 << 0;
        QTest::newRow("CBR without header") << cbrNoXing_ << stereo_.Frames() * 1000 / 44100 << 80;
        QTest::newRow("VBR without header") << vbrNoXing_ << halfSilent_.Frames() * 1000 / 44100 << 80;
        // Only the first part's encoder delay and padding can be cut: the
        // second part keeps its own (about 80 ms here).
        QTest::newRow("format changes midway") << mixed_ << qint64(13000) << 120;
    }
    // Length must land within the row's tolerance; right after Open the device must be stopped at
    // position 0.
    void lengthMatchesSampleCount()
    {
        QFETCH(QString, file);
        QFETCH(qint64, expectedMs);
        QFETCH(int, toleranceMs);
        auto player = OpenPlayer(file);
        QVERIFY2(std::abs(player->Length() - expectedMs) <= toleranceMs,
                 qPrintable(QString("length %1, expected %2").arg(player->Length()).arg(expectedMs)));
        QCOMPARE(player->Mode(), mpStopped);
        QCOMPARE(player->Position(), 0);
    }

    // A seek lands on the very sample: what follows equals the samples of a
    // decode from the start at that place.
    void seekIsSampleAccurate_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("frame");
        QTest::newRow("CBR") << cbr_ << qint64(44100 + 17);
        QTest::newRow("VBR") << vbr_ << qint64(66150 + 3);
        QTest::newRow("VBR without header") << vbrNoXing_ << qint64(50001);
        QTest::newRow("mono 22.05 kHz") << mono_ << qint64(12345);
        // Frames are counted in the first part's format at 44100 Hz, so 44100 * 11 + 321 lands
        // just past 11 s, after the switch at 10 s.
        QTest::newRow("format changes midway, second part") << mixed_ << qint64(44100 * 11 + 321);
        QTest::newRow("format changes midway, first part") << mixed_ << qint64(44100 * 4 + 7);
    }
    // Decodes the whole file once as a reference, then a second decoder seeks and reads; the first
    // 2000 samples after the seek must match the reference within 64.
    void seekIsSampleAccurate()
    {
        QFETCH(QString, file);
        QFETCH(qint64, frame);
        Mp3Decoder whole;
        whole.Open(Bytes(file));
        std::vector<int16_t> all, chunk;
        std::string error;
        // Read refills chunk and leaves it empty at the end of the stream; error is not checked
        // here.
        for (whole.Read(chunk, error); !chunk.empty(); whole.Read(chunk, error))
            all.insert(all.end(), chunk.begin(), chunk.end());
        // Checks the reference first: decoded samples divided by channels must equal the reported
        // length in frames, or the indices below would point at the wrong samples.
        QCOMPARE(qint64(all.size()) / whole.Channels(), whole.LengthFrames());

        Mp3Decoder seeking;
        seeking.Open(Bytes(file));
        seeking.SeekTo(frame);
        seeking.Read(chunk, error);
        // An index into the interleaved reference: frame 44117 in stereo starts at sample 88234.
        const size_t start = size_t(frame) * size_t(whole.Channels());
        // 2000 samples is 1000 stereo frames; a shorter first chunk would make the loop read past
        // its end.
        QVERIFY(chunk.size() >= 2000);
        int worst = 0;
        for (size_t i = 0; i < 2000; ++i)
            worst = std::max(worst, std::abs(chunk[i] - all[start + i]));
        QVERIFY2(worst <= 64, qPrintable(QString("samples differ by up to %1").arg(worst)));
    }

    // Every part of a stream that changes format comes out in the first
    // part's format at its own pitch, and plays in real time.
    void formatChangeKeepsPitchAndSpeed()
    {
        // The decoder must report the first part's rate and channels for the whole stream.
        Mp3Decoder decoder;
        decoder.Open(Bytes(mixed_));
        QCOMPARE(decoder.Rate(), 44100L);
        QCOMPARE(decoder.Channels(), 2);
        std::vector<int16_t> all, chunk;
        std::string error;
        for (decoder.Read(chunk, error); !chunk.empty(); decoder.Read(chunk, error))
            all.insert(all.end(), chunk.begin(), chunk.end());
        // Divided by 2 because the output stays stereo throughout, even over the mono second part.
        QCOMPARE(qint64(all.size()) / 2, decoder.LengthFrames());
        // 5 s falls in the first part and 11.5 s in the second; each window is half a second,
        // 22050 frames.
        for (const double second : {5.0, 11.5}) {
            const double hz = ToneHz(all, 2, 44100, qint64(second * 44100), 44100 / 2);
            QVERIFY2(std::abs(hz - 440) < 10, qPrintable(QString("%1 Hz at %2 s").arg(hz).arg(second)));
        }

        auto player = OpenPlayer(mixed_);
        QSignalSpy notices(player.get(), &TMediaPlayer::Notified);
        // 10500 ms lies inside the second part, so both the pacing and the end notice are checked
        // there.
        player->SetStartPos(10500);
        QElapsedTimer clock;
        clock.start();
        player->Play();
        QTest::qWait(1000);
        const qint64 elapsed = clock.elapsed();
        // After about a second the position must be 10500 plus the elapsed time, within 150 ms; a
        // part played too fast or too slow would drift beyond that.
        QVERIFY2(std::abs(player->Position() - 10500 - elapsed) <= 150,
                 qPrintable(QString("position %1 after %2 ms from 10500").arg(player->Position()).arg(elapsed)));
        QVERIFY(notices.wait(4000));
        // The remaining Length - 10500 ms may finish at most 50 ms ahead of the clock.
        QVERIFY2(clock.elapsed() >= player->Length() - 10500 - 50,
                 qPrintable(QString("the last %1 ms played in %2 ms").arg(player->Length() - 10500).arg(clock.elapsed())));
        QCOMPARE(player->Position(), player->Length());
    }

    // Lengths reach the window as int milliseconds: a song longer than that
    // (a 2.6 GB file at 8 kbit/s) is refused with a plain error.
    void lengthBeyondAnIntOfMilliseconds_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("refused");
        // The largest int: Length reaches the window as an int of milliseconds.
        const qint64 limit = std::numeric_limits<int>::max();
        QTest::newRow("an hour") << qint64(44100) * 3600 << 44100 << false;
        // At 8000 Hz a millisecond is 8 frames: limit * 8 + 7 frames is limit ms plus 7/8 of one
        // more, rounded down to exactly the limit, so the length is accepted.
        QTest::newRow("the last millisecond that fits") << limit * 8 + 7 << 8000 << false;
        // (limit + 1) * 8 frames is limit + 1 ms, one past what fits.
        QTest::newRow("one millisecond more") << (limit + 1) * 8 << 8000 << true;
        // 1,000 bytes a second, sampled at 8 kHz.
        QTest::newRow("2.6 GB at 8 kbit/s") << qint64(2600) * 1000 * 1000 / 1000 * 8000 << 8000 << true;
    }
    // CheckLength returns quietly for lengths that fit and throws EMCIDeviceError naming the file
    // otherwise. The last row: 2,600,000,000 bytes at 1,000 bytes a second last 2,600,000 s, or
    // 2,600,000,000 ms, past the limit.
    void lengthBeyondAnIntOfMilliseconds()
    {
        QFETCH(qint64, frames);
        QFETCH(int, rate);
        QFETCH(bool, refused);
        try {
            Mp3Decoder::CheckLength(frames, rate, "long.mp3");
            QVERIFY2(!refused, "accepted");
        } catch (const EMCIDeviceError& e) {
            QVERIFY2(refused, e.what());
            QVERIFY2(QString(e.what()).contains("\"long.mp3\" cannot be played: it lasts longer than 2,147,483,647 ms"), e.what());
        }
    }

    void positionKeepsRealTimeAndPauseHoldsIt()
    {
        auto player = OpenPlayer(cbr_);
        QElapsedTimer clock;
        // The clock starts right after Play returns, so elapsed can only trail the true playing
        // time.
        player->Play();
        clock.start();
        QCOMPARE(player->Mode(), mpPlaying);
        QTest::qWait(400);
        const qint64 elapsed = clock.elapsed();
        // The position must follow wall time within 100 ms.
        QVERIFY2(std::abs(player->Position() - elapsed) <= 100,
                 qPrintable(QString("position %1 after %2 ms").arg(player->Position()).arg(elapsed)));

        player->Pause();
        QCOMPARE(player->Mode(), mpPaused);
        // The short wait before reading lets the pause settle, so held is the value that must then
        // stay put.
        QTest::qWait(60);
        const int held = player->Position();
        QTest::qWait(300);
        QCOMPARE(player->Position(), held);

        // A second Pause resumes: the mode goes back to playing.
        player->Pause();
        QCOMPARE(player->Mode(), mpPlaying);
        QTest::qWait(300);
        // 300 ms of waiting must add between 200 and 400 ms of position.
        QVERIFY(player->Position() >= held + 200);
        QVERIFY(player->Position() <= held + 400);
    }

    void playFromStartPosOnce()
    {
        auto player = OpenPlayer(cbr_);
        player->SetStartPos(1200);
        player->Play();
        QTest::qWait(50);
        // After 50 ms the position must lie within 150 ms past the 1200 ms start.
        QVERIFY(player->Position() >= 1200 && player->Position() < 1350);
        // Stop keeps the place; the next Play goes on from there, not from
        // the StartPos already used.
        player->Stop();
        QCOMPARE(player->Mode(), mpStopped);
        const int stoppedAt = player->Position();
        QTest::qWait(100);
        QCOMPARE(player->Position(), stoppedAt);
        player->Play();
        QTest::qWait(50);
        // Play resumes at the place Stop kept, not at 1200 again.
        QVERIFY(player->Position() >= stoppedAt && player->Position() < stoppedAt + 150);
    }

    void playAfterOpenStartsAtTheBeginning()
    {
        TMediaPlayer player(&owner_);
        player.SetStartPos(1500); // written before the open: the song still starts at 0
        player.SetFileName(Bytes(cbr_));
        player.Open();
        player.Play();
        QTest::qWait(50);
        QVERIFY(player.Position() < 200);
    }

    void completionNoticeAtTheEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("CBR") << cbr_;
        QTest::newRow("truncated in a frame") << truncated_;
        QTest::newRow("mono 22.05 kHz") << mono_;
    }
    void completionNoticeAtTheEnd()
    {
        QFETCH(QString, file);
        auto player = OpenPlayer(file);
        QSignalSpy notices(player.get(), &TMediaPlayer::Notified);
        // Starting 300 ms before the end keeps the wait for the notice short.
        player->SetStartPos(player->Length() - 300);
        player->Play();
        QTest::qWait(100);
        // No notice in the first 100 ms: the notice must wait for the end, not come with Play.
        QCOMPARE(notices.count(), 0);
        QVERIFY(notices.wait(2000));
        QCOMPARE(player->Mode(), mpStopped);
        // At the end the position equals Length exactly.
        QCOMPARE(player->Position(), player->Length());
        // At the end a Pause does nothing; a Play at the end ends at once.
        player->Pause();
        QCOMPARE(player->Mode(), mpStopped);
        player->Play();
        QVERIFY(notices.wait(1000));
        QCOMPARE(player->Mode(), mpStopped);
        // Two notices: one for the natural end and one for the Play from the end.
        QCOMPARE(notices.count(), 2);
    }

    void truncatedFilePlaysWhatIsThere()
    {
        auto whole = OpenPlayer(cbr_);
        auto cut = OpenPlayer(truncated_);
        // The cut file must be longer than half of the whole and shorter than 7/10 of it.
        QVERIFY(cut->Length() > whole->Length() / 2);
        QVERIFY(cut->Length() < whole->Length() * 7 / 10);
    }

    void shortSongPlaysToTheEnd()
    {
        auto player = OpenPlayer(shortSong_);
        QSignalSpy notices(player.get(), &TMediaPlayer::Notified);
        QElapsedTimer clock;
        clock.start();
        player->Play();
        QVERIFY(notices.wait(3000));
        // Only 20 ms of slack: the notice may not come before the song could have been heard in
        // real time.
        QVERIFY2(clock.elapsed() >= player->Length() - 20, "the song ended faster than real time");
        QCOMPARE(player->Mode(), mpStopped);
    }

    // A stop ends the playback too and posts its notice; notices of earlier
    // playbacks and of a closed device are dropped.
    void noticesOfEarlierPlaybacksAreDropped()
    {
        auto player = OpenPlayer(cbr_);
        QSignalSpy notices(player.get(), &TMediaPlayer::Notified);
        player->Play();
        player->Stop();
        QTest::qWait(50);
        // Play followed at once by Stop gives exactly one notice, the stop's.
        QCOMPARE(notices.count(), 1);

        player->Play();
        player->Stop(); // its notice is queued ...
        player->Open(); // ... and belongs to a closed device
        QTest::qWait(50);
        QCOMPARE(notices.count(), 1);

        player->SetStartPos(player->Length() - 150);
        player->Play();
        // Only the second playback's end notifies, so even after 100 ms more the count is 2 in
        // all.
        player->SetStartPos(player->Length() - 100); // supersedes the first playback
        player->Play();
        QVERIFY(notices.wait(2000));
        QTest::qWait(100);
        QCOMPARE(notices.count(), 2);
    }

    void noDeviceOpen()
    {
        TMediaPlayer player(&owner_);
        QVERIFY(!player.DeviceOpen());
        QVERIFY(player.isHidden());
        // Member-function pointers let one loop check all three; each must throw with exactly this
        // message.
        for (auto call : {&TMediaPlayer::Play, &TMediaPlayer::Pause, &TMediaPlayer::Stop}) {
            try {
                (player.*call)();
                QFAIL("no error raised");
            } catch (const EMCIDeviceError& e) {
                QCOMPARE(e.Message(), std::string("No MCI device open"));
            }
        }
        // Length throws without a device, while Position answers 0.
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Length());
        QCOMPARE(player.Position(), 0);
        // Closing a player that was never opened, even twice, must not throw.
        player.Close();
        player.Close();
        QVERIFY(!player.DeviceOpen());
    }

    void openErrors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << "missing.mp3" << "does not exist";
        QTest::newRow("zero bytes") << "empty.mp3" << "is not an MPEG audio file";
        QTest::newRow("text named .mp3") << "text.mp3" << "is not an MPEG audio file";
        QTest::newRow("other extension") << "song.wav" << "No media device plays files of type \".wav\"";
        QTest::newRow("no extension") << "song" << "No media device plays files without an extension";
        QTest::newRow("folder named .mp3") << "folder.mp3" << "is not a regular file";
        QTest::newRow("unreadable (socket)") << "socket.mp3" << "cannot be opened";
        QTest::newRow("FIFO named .mp3") << "fifo.mp3" << "is not a regular file";
    }
    // Each row rebuilds the fixtures in the shared folder, then opens a playing player on the bad
    // path and checks the message and that the device ends closed.
    void openErrors()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString d = dir_.path();
        // Removed and made again so the file has zero bytes whichever row ran before.
        QFile::remove(d + "/empty.mp3");
        QVERIFY(QFile(d + "/empty.mp3").open(QIODevice::WriteOnly));
        QFile text(d + "/text.mp3");
        QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int i = 0; i < 200; ++i)
            text.write("These are the words of a song, not its sound.\n");
        text.close();
        QFile(d + "/song.wav").open(QIODevice::WriteOnly);
        QDir(d).mkpath("folder.mp3");
        ::mkfifo(QFile::encodeName(d + "/fifo.mp3").constData(), 0600);
        // Made only when absent, since bind fails on a path that already exists.
        if (!QFile::exists(d + "/socket.mp3")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            qstrncpy(addr.sun_path, QFile::encodeName(d + "/socket.mp3").constData(), sizeof addr.sun_path);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        }

        // An open device is closed first, and stays closed after the failure.
        auto player = OpenPlayer(cbr_);
        // Playing first shows that the failed open also ends a device that was playing.
        player->Play();
        player->SetFileName(Bytes(d + "/" + name));
        try {
            player->Open();
            QFAIL("no error raised");
        } catch (const EMCIDeviceError& e) {
            QVERIFY2(QString::fromStdString(e.Message()).contains(expected), e.what());
        }
        QVERIFY(!player->DeviceOpen());
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player->Length());
    }

    void outputThatCannotOpen()
    {
        // Open must fail while opening the output, and the message wraps the output's own text.
        Use([] { return std::make_unique<FailingOutput>(true, 0); });
        TMediaPlayer player(&owner_);
        player.SetFileName(Bytes(cbr_));
        try {
            player.Open();
            QFAIL("no error raised");
        } catch (const EMCIDeviceError& e) {
            QCOMPARE(e.Message(), std::string("The sound output cannot be opened: no sound card here."));
        }
        QVERIFY(!player.DeviceOpen());
        Use([] { return std::make_unique<NullOutput>(); });
    }

    // A failing output is recorded, not raised: the device stops and posts
    // its notice, and the next Play neither raises nor hangs.
    void outputThatFailsWhilePlaying()
    {
        // Fails once a quarter second, 11025 frames at 44100 Hz, has been written.
        Use([] { return std::make_unique<FailingOutput>(false, 44100 / 4); });
        auto player = OpenPlayer(cbr_);
        // The test expects the failure in the Play below, so the output in use there is the one
        // made at Open.
        Use([] { return std::make_unique<NullOutput>(); });
        QSignalSpy notices(player.get(), &TMediaPlayer::Notified);
        player->Play();
        QVERIFY(notices.wait(2000));
        QCOMPARE(player->Mode(), mpStopped);
        // The output's error is kept for ErrorMessage instead of being thrown out of Play.
        QVERIFY(QString::fromStdString(player->ErrorMessage()).contains("went away"));
        // A Play after the failure must return and soon end with another notice; Stop and Close
        // afterwards must not throw.
        player->Play();
        QVERIFY(notices.wait(2000));
        QCOMPARE(player->Mode(), mpStopped);
        player->Stop();
        player->Close();
    }

    // The output of a playback the window has already replaced fails: that
    // error ends no playback of its own, so the next one, which plays to the
    // end, reports none.
    void failureOfASupersededPlaybackIsNotReported()
    {
        auto shared = std::make_shared<FailsOnceWhenInterrupted::Shared>();
        // Every output the factory makes shares one Shared and holds once after a quarter second.
        Use([shared] { return std::make_unique<FailsOnceWhenInterrupted>(shared, 44100 / 4); });
        auto player = OpenPlayer(cbr_);
        Use([] { return std::make_unique<NullOutput>(); });
        QSignalSpy notices(player.get(), &TMediaPlayer::Notified);
        player->Play();
        {
            std::unique_lock lock(shared->mutex);
            // Waits up to 2 s for the player's thread to park in the held write.
            QVERIFY(shared->changed.wait_for(lock, std::chrono::seconds(2), [&] { return shared->writeHeld; }));
        }
        // 200 ms before the end, so the new playback finishes on its own.
        player->SetStartPos(player->Length() - 200);
        player->Play(); // interrupts the held write, which then fails
        QVERIFY(notices.wait(2000));
        QCOMPARE(player->Mode(), mpStopped);
        QCOMPARE(player->Position(), player->Length());
        // An empty message shows that the replaced playback's error was dropped.
        QCOMPARE(player->ErrorMessage(), std::string());
    }

    void fileRemovedWhileOpenStillPlays()
    {
        const QString copy = dir_.path() + "/removed.mp3";
        QFile::remove(copy);
        QVERIFY(QFile::copy(cbr_, copy));
        auto player = OpenPlayer(copy);
        // Removed after the open; the test expects playback to the end without the path.
        QVERIFY(QFile::remove(copy));
        QSignalSpy notices(player.get(), &TMediaPlayer::Notified);
        player->SetStartPos(player->Length() - 200);
        player->Play();
        QVERIFY(notices.wait(2000));
        QCOMPARE(player->Position(), player->Length());
    }

    // By the time the destructor returns, the output is closed and freed;
    // the sanitizers check that nothing of the device's thread outlives it.
    void destroyingThePlayerClosesThePlayingDevice_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("playing") << false;
        QTest::newRow("paused") << true;
    }
    void destroyingThePlayerClosesThePlayingDevice()
    {
        QFETCH(bool, paused);
        // The Fate outlives both the output and the player.
        auto fate = std::make_shared<WatchedOutput::Fate>();
        Use([fate] { return std::make_unique<WatchedOutput>(fate); });
        auto player = OpenPlayer(cbr_);
        Use([] { return std::make_unique<NullOutput>(); });
        player->Play();
        // 30 ms lets playback begin before the optional pause.
        QTest::qWait(30);
        if (paused) {
            player->Pause();
            QCOMPARE(player->Mode(), mpPaused);
        }
        // Nothing may close the output before the player is destroyed.
        QCOMPARE(fate->closes.load(), 0);
        // Runs the destructor; the checks after it read the Fate, which the output no longer owns.
        player.reset();
        QVERIFY2(fate->closes > 0, "the output was left open");
        QVERIFY2(fate->destroyed, "the output was not freed");
    }

    // Random sequences of the window's requests: no crash, no hang, and the
    // mode always one the window expects.
    void rapidRequests()
    {
        // A fixed seed, so the same 400 requests come in the same order on every run.
        std::mt19937 random(4);
        TMediaPlayer player(&owner_);
        // The missing file makes some opens throw, leaving the player with no device.
        const QString files[] = {cbr_, vbr_, mono_, dir_.path() + "/missing.mp3"};
        for (int step = 0; step < 400; ++step) {
            try {
                switch (random() % 8) {
                case 0: player.SetFileName(Bytes(files[random() % 4])); player.Open(); break;
                case 1: player.Play(); break;
                case 2: player.Pause(); break;
                case 3: player.SetStartPos(int(random() % 2500)); player.Play(); break;
                case 4: player.Stop(); break;
                case 5: player.Close(); break;
                // Lets queued events, notices among them, run between requests.
                case 6: QCoreApplication::processEvents(); break;
                case 7: (void)player.Position(); (void)player.Length(); break;
                }
            } catch (const EMCIDeviceError&) {
            }
            // After every step, including one that threw, the mode must be one of the four and the
            // position not negative.
            const TMPModes mode = player.Mode();
            QVERIFY(mode == mpNotReady || mode == mpStopped || mode == mpPlaying || mode == mpPaused);
            QVERIFY(player.Position() >= 0);
        }
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order, initTestCase
// first.
QTEST_MAIN(TestMedia)
#include "tst_media.moc"
