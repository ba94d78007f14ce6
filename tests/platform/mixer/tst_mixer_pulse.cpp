// The mixer calls on ALSA's "default" card, which reaches the PulseAudio null
// sink: the levels written arrive unchanged, changes made elsewhere are read.
#include "platform/mixer/Mixer.h"
#include "tests/fixtures/SinkMixer.h"

class TestAlsaMixer : public QObject {
    Q_OBJECT
    HMIXER mixer = 0;
    MIXERCONTROLA volume{};
    MIXERCONTROLA mute{};

    // Reads both channels of the volume control. A failed read only warns, so the caller then gets
    // the zeros the array starts with.
    std::array<DWORD, 2> ReadLevels()
    {
        std::array<DWORD, 2> levels{};
        auto details = ControlValueDetails(volume.dwControlID, 2, levels.data());
        if (mixerGetControlDetailsA(mixer, &details, 0) != MMSYSERR_NOERROR)
            qWarning("volume read failed");
        return levels;
    }

    bool ReadMute()
    {
        // Starting at -1 means a read that leaves the value untouched reports false, not true.
        MIXERCONTROLDETAILS_BOOLEAN value{-1};
        auto details = ControlValueDetails(mute.dwControlID, 1, &value);
        if (mixerGetControlDetailsA(mixer, &details, 0) != MMSYSERR_NOERROR)
            qWarning("mute read failed");
        return value.fValue == 1;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_NULL_SINK();
        // REQUIRE_NULL_SINK has already skipped or failed the whole case when the sink is missing,
        // so mixer device 0 is opened only with the server up.
        QCOMPARE(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
        MIXERLINEA line{};
        line.cbStruct = MIXERLINEA_SIZE;
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        // The speaker destination must be named Master and carry exactly the two controls the
        // tests rely on.
        QCOMPARE(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
        QCOMPARE(QByteArray(line.szName), QByteArray("Master"));
        QCOMPARE(line.cControls, DWORD(2));

        MIXERCONTROLA controls[2]{};
        MIXERLINECONTROLSA query{};
        query.cbStruct = MIXERLINECONTROLSA_SIZE;
        query.dwLineID = line.dwLineID;
        query.cControls = 2;
        query.cbmxctrl = MIXERCONTROLA_SIZE;
        query.pamxctrl = controls;
        // MIXER_GETLINECONTROLSF_ALL fills the array in the mixer's own order. The checks below
        // pin volume to the first slot and mute to the second.
        QCOMPARE(mixerGetLineControlsA(mixer, &query, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR);
        volume = controls[0];
        mute = controls[1];
        QCOMPARE(volume.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
        QCOMPARE(mute.dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
    }

    void levelsArriveAndReadBackUnchanged_data()
    {
        QTest::addColumn<DWORD>("left");
        QTest::addColumn<DWORD>("right");
        // Rows cover equal and unequal channels, each extreme on either side, the smallest nonzero
        // levels and the pair around the midpoint.
        for (const auto& [left, right] : std::vector<std::pair<DWORD, DWORD>>{
                 {5898, 5898}, {5898, 4423}, {0, 65535}, {65535, 0}, {1, 655}, {32767, 32768}, {65534, 65535}})
            QTest::addRow("%u/%u", left, right) << left << right;
    }
    void levelsArriveAndReadBackUnchanged()
    {
        QFETCH(DWORD, left);
        QFETCH(DWORD, right);
        DWORD levels[2] = {left, right};
        auto details = ControlValueDetails(volume.dwControlID, 2, levels);
        QCOMPARE(mixerSetControlDetails(0, &details, MIXER_SETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
        // Each pair must read back exactly, with no rounding through the sink's scale.
        QCOMPARE(ReadLevels(), (std::array<DWORD, 2>{left, right}));
        // The sink's own scale runs to 65536, so the raw values differ only
        // at the top.
        const auto raw = [](DWORD level) { return int((level * 65536LL + 32767) / 65535); };
        // raw rounds a level onto the sink's scale: 5898 stays 5898, 32768 becomes 32769 and 65535
        // becomes 65536.
        QCOMPARE(sink::Volumes(), (QList<int>{raw(left), raw(right)}));
    }

    void muteSwitchesTheSink()
    {
        // Alternating twice checks each transition in both directions, seen at the sink through
        // pactl and through the mixer.
        for (const bool on : {true, false, true, false}) {
            MIXERCONTROLDETAILS_BOOLEAN value{on ? 1 : 0};
            auto details = ControlValueDetails(mute.dwControlID, 1, &value);
            QCOMPARE(mixerSetControlDetails(mixer, &details, 0), MMSYSERR_NOERROR);
            QCOMPARE(sink::Muted(), on);
            QCOMPARE(ReadMute(), on);
        }
    }

    // Another program changes the sink; writing the value written last
    // must still put it back.
    void writesReplaceChangesMadeElsewhere()
    {
        DWORD levels[2] = {5242, 5242};
        auto volumeWrite = ControlValueDetails(volume.dwControlID, 2, levels);
        QCOMPARE(mixerSetControlDetails(0, &volumeWrite, 0), MMSYSERR_NOERROR);
        sink::SetVolumes(52428, 52428);
        QCOMPARE(mixerSetControlDetails(0, &volumeWrite, 0), MMSYSERR_NOERROR);
        QCOMPARE(sink::Volumes(), (QList<int>{5242, 5242}));

        for (const bool on : {false, true}) {
            MIXERCONTROLDETAILS_BOOLEAN value{on ? 1 : 0};
            auto muteWrite = ControlValueDetails(mute.dwControlID, 1, &value);
            QCOMPARE(mixerSetControlDetails(mixer, &muteWrite, 0), MMSYSERR_NOERROR);
            // Flipping the sink to the opposite state between two identical writes means only the
            // second write can restore it.
            sink::SetMuted(!on);
            QCOMPARE(mixerSetControlDetails(mixer, &muteWrite, 0), MMSYSERR_NOERROR);
            QCOMPARE(sink::Muted(), on);
        }
        // The loop ends with the sink muted, so unmuting here leaves it unmuted for the tests that
        // follow.
        sink::SetMuted(false);
    }

    void changesMadeElsewhereAreRead()
    {
        sink::SetVolumes(13107, 39321);
        // QTRY_COMPARE polls until the change made through pactl shows up. On the sink's scale
        // 39321 reads back as 39320, while 13107 stays 13107.
        QTRY_COMPARE(ReadLevels(), (std::array<DWORD, 2>{13107, 39320}));
        sink::SetMuted(true);
        QTRY_COMPARE(ReadMute(), true);
        sink::SetMuted(false);
        QTRY_COMPARE(ReadMute(), false);
    }
};

// QTEST_GUILESS_MAIN runs the slots in declaration order without a GUI application, initTestCase
// first.
QTEST_GUILESS_MAIN(TestAlsaMixer)
#include "tst_mixer_pulse.moc"
