#pragma once
// The PulseAudio null sink the tests play into, seen through pactl: its
// channel volumes and its mute. scripts/pulse starts it.
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

namespace sink {

inline QString Name()
{
    return qEnvironmentVariable("PLAYER_NULL_SINK");
}

inline QString Pactl(const QStringList& arguments, bool* ok = nullptr)
{
    QProcess pactl;
    pactl.start("pactl", arguments);
    const bool finished = pactl.waitForFinished(10000);
    if (ok)
        *ok = finished && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    return QString::fromUtf8(pactl.readAllStandardOutput());
}

// True when the private server is up. Without it a test fails under CI and
// is skipped elsewhere.
inline bool Available()
{
    if (Name().isEmpty() || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return false;
    bool ok = false;
    Pactl({"info"}, &ok);
    return ok;
}

// The raw volume of each channel, e.g. {5898, 5898}.
inline QList<int> Volumes()
{
    QList<int> volumes;
    static const QRegularExpression channel(R"((front-left|front-right|mono):\s*(\d+))");
    auto it = channel.globalMatch(Pactl({"get-sink-volume", Name()}));
    while (it.hasNext())
        volumes << it.next().captured(2).toInt();
    return volumes;
}

inline bool Muted()
{
    return Pactl({"get-sink-mute", Name()}).contains("yes");
}

inline void SetMuted(bool muted)
{
    Pactl({"set-sink-mute", Name(), muted ? "1" : "0"});
}

inline void SetVolumes(int left, int right)
{
    Pactl({"set-sink-volume", Name(), QString::number(left), QString::number(right)});
}

}  // namespace sink

#define REQUIRE_NULL_SINK()                                                              \
    do {                                                                                 \
        if (!sink::Available()) {                                                        \
            if (qEnvironmentVariableIsSet("CI"))                                         \
                QFAIL("the PulseAudio null sink is not running (start scripts/pulse)"); \
            QSKIP("no PulseAudio null sink; run under scripts/test");                    \
        }                                                                                \
    } while (false)
