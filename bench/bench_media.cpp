// Media device figures, each beside its peer:
//  (a) whole-process CPU to play a 60 s MP3 in real time to the sound server,
//      against `mpg123 -q -o alsa` playing the same file in the same run;
//  (b) Open of a 10-minute VBR MP3 without a Xing header, against `cat` of
//      the file to /dev/null;
//  (c) from Play after StartPos to the first sample of the new place taken
//      by the ALSA output, against the 30 ms target;
//  (d) from Pause and from Stop to the ALSA output silenced (its buffer
//      dropped), against a 50 ms target;
//  (e) Open of a 4-minute MP3 whose format changes after 3 minutes (44.1 kHz
//      stereo, then 22.05 kHz mono), against `mpg123 -q -t` decoding it.
// Run through scripts/bench (it starts the PulseAudio null sink).
#include "bench/BenchCommon.h"
#include "platform/media/AlsaOutput.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/NullOutput.h"
#include "tests/fixtures/Mp3Fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using bench::Clock;
using bench::Median;

void Print(const char* what, double ours, const char* peer, double theirs, const char* unit)
{
    std::printf("%-52s %8.3f %s   peer %-22s %8.3f %s   ratio %.2f\n", what, ours, unit, peer, theirs, unit,
                theirs > 0 ? ours / theirs : 0.0);
}

// Runs a command to its end, its output to /dev/null; returns its user+system CPU seconds.
double ChildCpu(const std::vector<std::string>& args)
{
    return bench::RunChild(args).cpuSeconds;
}

double WallMs(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return bench::MillisecondsSince(start);
}

// The ALSA output, noting when the first frames after a Drop are taken and
// when a Drop is done.
class TimedOutput : public AlsaOutput {
public:
    TimedOutput(std::atomic<long long>* firstWriteNs, std::atomic<long long>* droppedNs)
        : firstWriteNs_(firstWriteNs), droppedNs_(droppedNs)
    {
    }
    long Write(const int16_t* samples, long frames) override
    {
        const long taken = AlsaOutput::Write(samples, frames);
        if (taken > 0 && armed_) {
            armed_ = false;
            firstWriteNs_->store(Clock::now().time_since_epoch().count());
        }
        return taken;
    }
    void Drop() override
    {
        AlsaOutput::Drop();
        droppedNs_->store(Clock::now().time_since_epoch().count());
        armed_ = true;
    }

private:
    std::atomic<long long>* firstWriteNs_;
    std::atomic<long long>* droppedNs_;
    bool armed_ = false;
};

// The child of (a): plays one file to its end, as the program would.
int PlayToEnd(const char* path)
{
    TMediaPlayer player(nullptr);
    player.SetFileName(path);
    player.Open();
    QSignalSpy notices(&player, &TMediaPlayer::Notified);
    player.Play();
    return notices.wait(player.Length() + 10000) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--play")
        return PlayToEnd(argv[2]);

    QTemporaryDir dir;
    const QString song = MakeMp3(dir.path(), "minute.mp3", Tone{44100, 2, 60.0, 440.0, 0.0, 3000.0}, {"-b", "192"});
    const QString vbrMinute = MakeMp3(dir.path(), "vbr.mp3", Tone{44100, 2, 60.0, 440.0, 20.0, 3000.0}, {"-V", "2", "-t"});
    if (song.isEmpty() || vbrMinute.isEmpty())
        return 1;
    // Ten minutes of VBR frames with no Xing header: the minute, ten times.
    const QString longVbr = dir.path() + "/ten-minutes.mp3";
    {
        QFile in(vbrMinute), out(longVbr);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        const QByteArray data = in.readAll();
        for (int i = 0; i < 10; ++i)
            out.write(data);
    }

    // Three minutes of 44.1 kHz stereo, then one of 22.05 kHz mono.
    const QString firstPart = MakeMp3(dir.path(), "first.mp3", Tone{44100, 2, 180.0, 440.0, 0.0, 3000.0}, {"-b", "192"});
    const QString secondPart = MakeMp3(dir.path(), "second.mp3", Tone{22050, 1, 60.0, 440.0}, {"-m", "m", "-b", "64"});
    const QString mixed = dir.path() + "/mixed.mp3";
    if (firstPart.isEmpty() || secondPart.isEmpty() || !ConcatenateFiles(mixed, {firstPart, secondPart}))
        return 1;

    // (a) both play at once to the same sink: the same minute for both.
    std::printf("(a) playing a 60 s MP3 in real time (both at once) ...\n");
    std::fflush(stdout);
    double peerCpu = 0;
    std::thread peer([&] { peerCpu = ChildCpu({"mpg123", "-q", "-o", "alsa", song.toStdString()}); });
    const double ourCpu = ChildCpu({argv[0], "--play", song.toStdString()});
    peer.join();
    Print("(a) CPU to play 60 s, whole process", ourCpu, "mpg123 -o alsa", peerCpu, "s ");

    // (b) warm cache for both: the file is read once before.
    TMediaPlayer::SetOutputFactory([] { return std::make_unique<NullOutput>(); });
    std::vector<double> opens, cats;
    TMediaPlayer player(nullptr);
    player.SetFileName(longVbr.toStdString());
    for (int i = 0; i < 7; ++i) {
        cats.push_back(WallMs([&] { ChildCpu({"cat", longVbr.toStdString()}); }));
        opens.push_back(WallMs([&] { player.Open(); }));
    }
    std::printf("    (length found: %d ms)\n", player.Length());
    player.Close();
    Print("(b) Open of a 10-minute VBR MP3 without Xing", Median(opens), "cat to /dev/null", Median(cats), "ms");

    // (c) seeks in the long file through ALSA.
    std::atomic<long long> firstWriteNs{0}, droppedNs{0};
    TMediaPlayer::SetOutputFactory([&] { return std::make_unique<TimedOutput>(&firstWriteNs, &droppedNs); });
    player.Open();
    player.Play();
    QTest::qWait(300);
    std::vector<double> seeks;
    for (int i = 0; i < 11; ++i) {
        firstWriteNs = 0;
        player.SetStartPos((i * 53 % 97 + 1) * player.Length() / 100);
        const auto start = Clock::now();
        player.Play();
        while (firstWriteNs == 0 && Clock::now() - start < std::chrono::seconds(2))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        seeks.push_back((firstWriteNs - start.time_since_epoch().count()) / 1e6);
        QTest::qWait(150);
    }
    Print("(c) Play after StartPos to first sample at output", Median(seeks), "target", 30.0, "ms");

    // (d) the same file, playing for a while before each command.
    std::vector<double> pauses, stops;
    const auto sinceMs = [](Clock::time_point start, long long ns) { return (ns - start.time_since_epoch().count()) / 1e6; };
    for (int i = 0; i < 11; ++i) {
        player.Play();
        QTest::qWait(250);
        droppedNs = 0;
        auto start = Clock::now();
        player.Pause();
        while (droppedNs == 0 && Clock::now() - start < std::chrono::seconds(2))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        pauses.push_back(sinceMs(start, droppedNs));
        player.Pause();
        QTest::qWait(250);
        droppedNs = 0;
        start = Clock::now();
        player.Stop();
        stops.push_back(sinceMs(start, droppedNs));
    }
    player.Close();
    Print("(d) Pause to output silenced", Median(pauses), "target", 50.0, "ms");
    Print("(d) Stop to output silenced", Median(stops), "target", 50.0, "ms");

    // (e) warm cache, the null output: the open alone.
    TMediaPlayer::SetOutputFactory([] { return std::make_unique<NullOutput>(); });
    std::vector<double> mixedOpens, decodes;
    player.SetFileName(mixed.toStdString());
    for (int i = 0; i < 7; ++i) {
        decodes.push_back(WallMs([&] { ChildCpu({"mpg123", "-q", "-t", mixed.toStdString()}); }));
        mixedOpens.push_back(WallMs([&] { player.Open(); }));
    }
    std::printf("    (length found: %d ms)\n", player.Length());
    player.Close();
    Print("(e) Open of a 4-minute MP3 that changes format", Median(mixedOpens), "mpg123 -q -t", Median(decodes), "ms");
    return 0;
}
