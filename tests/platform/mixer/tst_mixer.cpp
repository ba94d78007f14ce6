// The mixer calls on a test device: records filled, result codes, and that
// no call writes past what the caller said its buffers hold.
#include "platform/mixer/Mixer.h"
#include "platform/mixer/TestMixer.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Builds a zeroed query for the speakers destination line. Because every field starts at zero, a
// refused call can be caught filling anything: dwLineID and cControls must still read 0
// afterwards.
MIXERLINEA SpeakersQuery()
{
    MIXERLINEA line{};
    line.cbStruct = MIXERLINEA_SIZE;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    return line;
}

// Opens device 0 and stops the whole run with qFatal if that fails, since no later step of a test
// means anything without a handle.
HMIXER Open()
{
    HMIXER mixer = 0;
    if (mixerOpen(&mixer, 0, 0, 0, 0) != MMSYSERR_NOERROR)
        qFatal("mixerOpen failed");
    return mixer;
}

// Makes count controls with identifiers from 100 upward, even positions volume and odd positions
// mute. Example: Controls(3) gives 100 volume, 101 mute, 102 volume, which is the order
// controlsQueryListsTheLineInOrder checks.
std::vector<MixerControlInfo> Controls(int count)
{
    std::vector<MixerControlInfo> controls;
    for (int i = 0; i < count; ++i)
        controls.push_back({static_cast<DWORD>(100 + i),
                            i % 2 ? MIXERCONTROL_CONTROLTYPE_MUTE : MIXERCONTROL_CONTROLTYPE_VOLUME, "c"});
    return controls;
}

}  // namespace

// Each test function, and each data row, runs against its own TestMixer, installed in init and
// removed in cleanup. So held calls, removed lines and recorded writes never carry over from one
// test to the next.
class TestMixerCalls : public QObject {
    Q_OBJECT
    std::shared_ptr<TestMixer> device;

private slots:
    // A new device for every row, so rows that change the device (RemoveSpeakersLine, Hold) start
    // from the default line.
    void init()
    {
        device = std::make_shared<TestMixer>();
        ReplaceMixerDeviceForTests(device);
    }
    void cleanup() { ResetMixerDeviceForTests(); }

    // Only identifier 0 opens, and each open hands out a handle of its own.
    void openGivesAHandleOnlyForDeviceZero()
    {
        // Starts from a nonzero value so the test can see that a refused open writes 0 into the
        // handle.
        HMIXER mixer = 99;
        QCOMPARE(mixerOpen(&mixer, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
        QCOMPARE(mixer, HMIXER(0));
        QCOMPARE(mixerOpen(nullptr, 0, 0, 0, 0), MMSYSERR_INVALPARAM);
        // A nonzero flag word is refused even for device 0.
        QCOMPARE(mixerOpen(&mixer, 0, 0, 0, 0x00030000), MMSYSERR_INVALFLAG);
        QCOMPARE(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
        QVERIFY(mixer != 0);
        // A second open of the same device must give a different handle from the first.
        HMIXER second = 0;
        QCOMPARE(mixerOpen(&second, 0, 0, 0, 0), MMSYSERR_NOERROR);
        QVERIFY(second != mixer);
    }

    void withoutDeviceEveryCallFailsAndFillsNothing()
    {
        // No device at all is installed. Opening fails with a bad device identifier, and no query
        // fills its record.
        ReplaceMixerDeviceForTests(nullptr);
        HMIXER mixer = 0;
        QCOMPARE(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
        auto line = SpeakersQuery();
        QCOMPARE(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_BADDEVICEID);
        QCOMPARE(line.dwLineID, DWORD(0));
        QCOMPARE(line.cControls, DWORD(0));
        DWORD levels[2] = {};
        // Control identifier 0 with two DWORD values. Here it only serves as a well-formed record
        // for calls that must fail before reading it.
        auto details = ControlValueDetails(0, 2, levels);
        QCOMPARE(mixerGetControlDetailsA(0, &details, 0), MMSYSERR_BADDEVICEID);
        QCOMPARE(mixerSetControlDetails(0, &details, 0), MMSYSERR_BADDEVICEID);
        // A handle that no mixerOpen returned is reported as an invalid handle rather than a
        // missing device.
        QCOMPARE(mixerGetControlDetailsA(0x7fff0, &details, 0), MMSYSERR_INVALHANDLE);
    }

    // The speakers line as the test device describes it: its fixed identifier, two controls, two
    // channels and its name.
    void lineInfoDescribesTheSpeakersLine()
    {
        const auto mixer = Open();
        auto line = SpeakersQuery();
        line.dwDestination = 1;  // ignored by a query by component type
        QCOMPARE(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
        QCOMPARE(line.dwLineID, TestMixer::kLineId);
        QCOMPARE(line.cControls, DWORD(2));
        QCOMPARE(line.cChannels, DWORD(2));
        QCOMPARE(line.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
        QCOMPARE(QByteArray(line.szName), QByteArray("Test speakers"));
    }

    // The value 3 in the flags column is MIXER_GETLINEINFOF_COMPONENTTYPE and 0 is the query by
    // destination. Each row breaks exactly one thing in an otherwise valid query: the record size,
    // the component type, the flag, or the line itself.
    void lineInfoRefusals_data()
    {
        QTest::addColumn<DWORD>("cbStruct");
        QTest::addColumn<DWORD>("componentType");
        QTest::addColumn<DWORD>("flags");
        QTest::addColumn<bool>("hasLine");
        QTest::addColumn<MMRESULT>("result");
        QTest::newRow("short record") << DWORD(100) << MIXERLINE_COMPONENTTYPE_DST_SPEAKERS << DWORD(3) << true << MMSYSERR_INVALPARAM;
        QTest::newRow("other component") << MIXERLINEA_SIZE << DWORD(5) << DWORD(3) << true << MIXERR_INVALLINE;
        QTest::newRow("query by destination") << MIXERLINEA_SIZE << MIXERLINE_COMPONENTTYPE_DST_SPEAKERS << DWORD(0) << true << MMSYSERR_INVALFLAG;
        QTest::newRow("no speakers line") << MIXERLINEA_SIZE << MIXERLINE_COMPONENTTYPE_DST_SPEAKERS << DWORD(3) << false << MIXERR_INVALLINE;
    }
    void lineInfoRefusals()
    {
        QFETCH(DWORD, cbStruct);
        QFETCH(DWORD, componentType);
        QFETCH(DWORD, flags);
        QFETCH(bool, hasLine);
        QFETCH(MMRESULT, result);
        // For this row the device no longer has a speakers line, so a valid query has nothing to
        // answer with.
        if (!hasLine)
            device->RemoveSpeakersLine();
        auto line = SpeakersQuery();
        line.cbStruct = cbStruct;
        line.dwComponentType = componentType;
        // Every refusal must leave the record as it was built, shown by dwLineID and cControls
        // staying 0.
        QCOMPARE(mixerGetLineInfoA(Open(), &line, flags), result);
        QCOMPARE(line.dwLineID, DWORD(0));
        QCOMPARE(line.cControls, DWORD(0));
    }

    void controlsQueryListsTheLineInOrder()
    {
        // Swaps in a three-control device. The one made by init is dropped, and cleanup still
        // resets whatever is installed.
        device = std::make_shared<TestMixer>(Controls(3));
        ReplaceMixerDeviceForTests(device);
        MIXERCONTROLA controls[3]{};
        MIXERLINECONTROLSA query{};
        query.cbStruct = MIXERLINECONTROLSA_SIZE;
        query.dwLineID = TestMixer::kLineId;
        query.cControls = 3;
        query.cbmxctrl = MIXERCONTROLA_SIZE;
        query.pamxctrl = controls;
        QCOMPARE(mixerGetLineControlsA(Open(), &query, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR);
        QCOMPARE(controls[0].dwControlID, DWORD(100));
        QCOMPARE(controls[0].dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
        QCOMPARE(controls[0].cbStruct, MIXERCONTROLA_SIZE);
        // Volume controls report a range ending at 65535, the same ceiling the details calls clamp
        // to.
        QCOMPARE(controls[0].Bounds.s2.dwMaximum, DWORD(65535));
        QCOMPARE(controls[1].dwControlID, DWORD(101));
        QCOMPARE(controls[1].dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
        // Mute controls are uniform: one value for all channels, not one per channel.
        QCOMPARE(controls[1].fdwControl, MIXERCONTROL_CONTROLF_UNIFORM);
        QCOMPARE(controls[2].dwControlID, DWORD(102));
    }

    // A line with more controls than the caller's buffer: only the first
    // cControls entries are written, the rest of memory is untouched.
    void controlsQueryNeverWritesPastTheCallersCount()
    {
        // Forty controls against a 32-entry buffer of which only 31 are asked for. The last entry
        // is filled with a byte pattern and copied, so any write into it shows up as a difference.
        device = std::make_shared<TestMixer>(Controls(40));
        ReplaceMixerDeviceForTests(device);
        const auto mixer = Open();
        auto line = SpeakersQuery();
        mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE);
        QCOMPARE(line.cControls, DWORD(40));

        std::vector<MIXERCONTROLA> buffer(32);
        std::memset(&buffer[31], 0xAB, sizeof(MIXERCONTROLA));
        const auto guard = buffer[31];
        MIXERLINECONTROLSA query{};
        query.cbStruct = MIXERLINECONTROLSA_SIZE;
        query.dwLineID = line.dwLineID;
        query.cControls = 31;
        query.cbmxctrl = MIXERCONTROLA_SIZE;
        query.pamxctrl = buffer.data();
        QCOMPARE(mixerGetLineControlsA(mixer, &query, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR);
        // Entry 30 is the 31st control, identifier 100 + 30 = 130, so the last entry asked for was
        // written.
        QCOMPARE(buffer[30].dwControlID, DWORD(130));
        // The guard entry must be byte-for-byte unchanged: nothing was written past cControls
        // entries.
        QVERIFY(std::memcmp(&buffer[31], &guard, sizeof guard) == 0);
    }

    void controlsQueryRefusals_data()
    {
        QTest::addColumn<DWORD>("lineId");
        QTest::addColumn<DWORD>("count");
        QTest::addColumn<DWORD>("stride");
        QTest::addColumn<MMRESULT>("result");
        QTest::newRow("line id 0") << DWORD(0) << DWORD(2) << MIXERCONTROLA_SIZE << MIXERR_INVALLINE;
        // A query for zero controls is refused rather than treated as an empty success.
        QTest::newRow("no controls asked") << TestMixer::kLineId << DWORD(0) << MIXERCONTROLA_SIZE << MMSYSERR_INVALPARAM;
        // A stride smaller than MIXERCONTROLA_SIZE is refused, so entries are never written
        // narrower or overlapping.
        QTest::newRow("short entries") << TestMixer::kLineId << DWORD(2) << DWORD(100) << MMSYSERR_INVALPARAM;
    }
    void controlsQueryRefusals()
    {
        QFETCH(DWORD, lineId);
        QFETCH(DWORD, count);
        QFETCH(DWORD, stride);
        QFETCH(MMRESULT, result);
        MIXERCONTROLA controls[2]{};
        MIXERLINECONTROLSA query{};
        query.cbStruct = MIXERLINECONTROLSA_SIZE;
        query.dwLineID = lineId;
        query.cControls = count;
        query.cbmxctrl = stride;
        query.pamxctrl = controls;
        QCOMPARE(mixerGetLineControlsA(Open(), &query, MIXER_GETLINECONTROLSF_ALL), result);
        // A refused query leaves the caller's first entry at its zeroed identifier.
        QCOMPARE(controls[0].dwControlID, DWORD(0));
    }

    // Writes by device identifier 0 and by handle reach the same device.
    void detailsByHandleAndByIdentifier()
    {
        const auto mixer = Open();
        DWORD written[2] = {5898, 4423};
        auto set = ControlValueDetails(TestMixer::kVolumeId, 2, written);
        // Handle argument 0 with no object flag is taken as device identifier 0.
        QCOMPARE(mixerSetControlDetails(0, &set, MIXER_SETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
        DWORD read[2] = {};
        auto get = ControlValueDetails(TestMixer::kVolumeId, 2, read);
        // Read back through the handle from Open: both routes must see the values written.
        QCOMPARE(mixerGetControlDetailsA(mixer, &get, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
        QCOMPARE(read[0], DWORD(5898));
        QCOMPARE(read[1], DWORD(4423));
    }

    void detailsClampLevelsAndMuteToTheirRange()
    {
        // 70000 is above the 65535 ceiling and is stored as 65535. The in-range 100 is kept as
        // given.
        DWORD levels[2] = {70000, 100};
        auto volume = ControlValueDetails(TestMixer::kVolumeId, 2, levels);
        mixerSetControlDetails(0, &volume, 0);
        QCOMPARE(device->Levels(TestMixer::kVolumeId), (std::array<DWORD, 2>{65535, 100}));
        // Any nonzero mute value, here -5, is recorded as exactly 1.
        MIXERCONTROLDETAILS_BOOLEAN on{-5};
        auto mute = ControlValueDetails(TestMixer::kMuteId, 1, &on);
        mixerSetControlDetails(0, &mute, 0);
        QCOMPARE(device->Writes().back(), (TestMixer::Write{TestMixer::kMuteId, {1}}));
    }

    void detailsRefusals_data()
    {
        QTest::addColumn<DWORD>("controlId");
        QTest::addColumn<DWORD>("channels");
        QTest::addColumn<DWORD>("items");
        QTest::addColumn<DWORD>("valueSize");
        QTest::addColumn<DWORD>("flags");
        QTest::addColumn<MMRESULT>("result");
        const DWORD v = TestMixer::kVolumeId;
        // Each row below changes one field of an otherwise valid request on the two-channel volume
        // control.
        QTest::newRow("control id 0") << DWORD(0) << DWORD(2) << DWORD(0) << DWORD(4) << DWORD(0) << MIXERR_INVALCONTROL;
        QTest::newRow("three channels") << v << DWORD(3) << DWORD(0) << DWORD(4) << DWORD(0) << MMSYSERR_INVALPARAM;
        QTest::newRow("no channel") << v << DWORD(0) << DWORD(0) << DWORD(4) << DWORD(0) << MMSYSERR_INVALPARAM;
        // Mute takes a single value, so asking for two channels is refused.
        QTest::newRow("mute per channel") << TestMixer::kMuteId << DWORD(2) << DWORD(0) << DWORD(4) << DWORD(0) << MMSYSERR_INVALPARAM;
        QTest::newRow("multiple items") << v << DWORD(2) << DWORD(2) << DWORD(4) << DWORD(0) << MMSYSERR_INVALPARAM;
        QTest::newRow("8-byte values") << v << DWORD(2) << DWORD(0) << DWORD(8) << DWORD(0) << MMSYSERR_INVALPARAM;
        // A flag value the details calls do not accept.
        QTest::newRow("by handle flag") << v << DWORD(2) << DWORD(0) << DWORD(4) << DWORD(0x80000000) << MMSYSERR_INVALFLAG;
    }
    void detailsRefusals()
    {
        QFETCH(DWORD, controlId);
        QFETCH(DWORD, channels);
        QFETCH(DWORD, items);
        QFETCH(DWORD, valueSize);
        QFETCH(DWORD, flags);
        QFETCH(MMRESULT, result);
        // Gives the volume known levels, so a call that wrongly succeeded would have something to
        // copy into values.
        device->SetLevels(TestMixer::kVolumeId, 1, 2);
        // The 7s act as sentinels. A refused get must leave them alone, and a refused set must not
        // record a write.
        DWORD values[4] = {7, 7, 7, 7};
        auto details = ControlValueDetails(controlId, channels, values);
        details.cMultipleItems = items;
        details.cbDetails = valueSize;
        QCOMPARE(mixerGetControlDetailsA(0, &details, flags), result);
        QCOMPARE(values[0], DWORD(7));
        QCOMPARE(mixerSetControlDetails(0, &details, flags), result);
        QVERIFY(device->Writes().empty());
    }

    // A device that does not answer (a stalled sound server) holds a caller
    // about a second once; while it stays stalled calls return at once, and
    // when it answers it gets the last value written to each control. The
    // buffers of a call given up on are never written.
    void stalledDeviceHoldsACallerOnceAndGetsTheLatestWrites()
    {
        const auto mixer = Open();
        device->SetLevels(TestMixer::kVolumeId, 111, 222);
        // From here the device does not answer until Release.
        device->Hold();
        // The guard releases the device even when a failed check returns early, so a stalled
        // device never outlives this test.
        const auto release = qScopeGuard([&] { device->Release(); });

        QElapsedTimer clock;
        clock.start();
        DWORD first[2] = {100, 100};
        auto write = ControlValueDetails(TestMixer::kVolumeId, 2, first);
        // The first call waits on the stalled device and then gives up with MMSYSERR_ERROR.
        QCOMPARE(mixerSetControlDetails(0, &write, 0), MMSYSERR_ERROR);
        // About one second of waiting: at least 900 ms, with room up to 1500 ms for a slow
        // machine.
        QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));

        clock.restart();
        DWORD read[2] = {7, 7};
        auto get = ControlValueDetails(TestMixer::kVolumeId, 2, read);
        // While the device stays stalled, a get fails at once and its buffer must not be written
        // later.
        QCOMPARE(mixerGetControlDetailsA(mixer, &get, 0), MMSYSERR_ERROR);
        // Twenty volume writes and twenty mute writes, all failing at once. The last volume is
        // 20,20 and the last mute is 20 % 2 = 0.
        for (DWORD level = 1; level <= 20; ++level) {
            DWORD levels[2] = {level, level};
            auto later = ControlValueDetails(TestMixer::kVolumeId, 2, levels);
            QCOMPARE(mixerSetControlDetails(0, &later, 0), MMSYSERR_ERROR);
            MIXERCONTROLDETAILS_BOOLEAN on{static_cast<std::int32_t>(level % 2)};
            auto mute = ControlValueDetails(TestMixer::kMuteId, 1, &on);
            QCOMPARE(mixerSetControlDetails(mixer, &mute, 0), MMSYSERR_ERROR);
        }
        // All 41 calls together must finish well under the one-second wait.
        QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
        // Only the first call ever reached the device while it was held.
        QCOMPARE(device->HeldCalls(), 1);

        device->Release();
        using W = TestMixer::Write;
        // Polls, because the writes are delivered after Release and not during this call.
        // Expected: the held 100,100 write, then only the latest volume and the latest mute, with
        // none of the intermediate values.
        QTRY_COMPARE(device->Writes(), (std::vector<W>{{TestMixer::kVolumeId, {100, 100}},
                                                       {TestMixer::kVolumeId, {20, 20}},
                                                       {TestMixer::kMuteId, {0}}}));
        // The get that was given up on never wrote into its buffer, even after the device
        // answered.
        QCOMPARE(read[0], DWORD(7));
        QCOMPARE(read[1], DWORD(7));
        // Once the device answers, a get succeeds and sees the last volume written, 20.
        QCOMPARE(mixerGetControlDetailsA(mixer, &get, 0), MMSYSERR_NOERROR);
        QCOMPARE(read[0], DWORD(20));
    }

    // A lost connection closes the device and opens it again for the same
    // call, by handle and by identifier. While it cannot be opened, calls
    // fail without trying again until a second has passed.
    void lostDeviceIsReopenedOnceASecondAtMost()
    {
        // Each device the opener creates is kept here, so the test can count opens and inspect the
        // current device.
        std::vector<std::shared_ptr<TestMixer>> opened;
        // Atomic because the opener runs on the worker while this thread changes the value.
        std::atomic<bool> serverUp = true;
        ReplaceMixerOpenerForTests([&]() -> std::shared_ptr<MixerDevice> {
            if (!serverUp)
                return nullptr;
            opened.push_back(std::make_shared<TestMixer>());
            return opened.back();
        });
        const auto mixer = Open();
        const auto opens = [&] {  // read after a call returned: the worker is idle
            return opened.size();
        };
        QCOMPARE(opens(), std::size_t(1));

        DWORD levels[2] = {300, 400};
        auto volume = ControlValueDetails(TestMixer::kVolumeId, 2, levels);
        MIXERCONTROLDETAILS_BOOLEAN on{1};
        auto mute = ControlValueDetails(TestMixer::kMuteId, 1, &on);
        // Simulates a lost connection on the device in use. The next call must reopen and still
        // succeed.
        opened.back()->Lose();
        QCOMPARE(mixerSetControlDetails(0, &volume, 0), MMSYSERR_NOERROR);
        QCOMPARE(opens(), std::size_t(2));
        opened.back()->Lose();
        QCOMPARE(mixerSetControlDetails(mixer, &mute, 0), MMSYSERR_NOERROR);
        QCOMPARE(opens(), std::size_t(3));
        // The third device got only the mute call that reopened it. The volume written to the
        // second device is not replayed, so its levels are 0,0.
        QCOMPARE(opened.back()->Levels(TestMixer::kVolumeId), (std::array<DWORD, 2>{0, 0}));
        QVERIFY(opened.back()->Muted());

        // The server goes away: one attempt, then nothing for a second.
        serverUp = false;
        // Losing the connection with the server down: the first call's reopen attempt fails.
        opened.back()->Lose();
        int calls = 0;
        QElapsedTimer clock;
        clock.start();
        // For 600 ms, calls through both routes keep failing without another attempt to open.
        while (clock.elapsed() < 600) {
            QVERIFY(mixerSetControlDetails(0, &volume, 0) != MMSYSERR_NOERROR);
            QVERIFY(mixerGetControlDetailsA(mixer, &volume, 0) != MMSYSERR_NOERROR);
            ++calls;
        }
        // More than ten rounds in 600 ms shows the failing calls return quickly instead of waiting
        // on an open.
        QVERIFY(calls > 10);
        QCOMPARE(opens(), std::size_t(3));
        serverUp = true;
        // The server is back, but less than a second has passed since the failed attempt, so there
        // is still no retry.
        QVERIFY(mixerSetControlDetails(0, &volume, 0) != MMSYSERR_NOERROR);
        QCOMPARE(opens(), std::size_t(3));
        QTest::qWait(1100);
        // After more than a second, the next call reopens: a fourth device, which holds this
        // call's 300,400.
        QCOMPARE(mixerSetControlDetails(0, &volume, 0), MMSYSERR_NOERROR);
        QCOMPARE(opens(), std::size_t(4));
        QCOMPARE(opened.back()->Levels(TestMixer::kVolumeId), (std::array<DWORD, 2>{300, 400}));
        ResetMixerDeviceForTests();
    }

    // The program asks for device 0 before anything else. The open runs on
    // the worker while the caller goes on; the first calls find that device
    // and nothing opens it again. A server missing at that moment costs the
    // first calls no second attempt; a second later the device opens.
    void earlyOpenIsTheOnlyOpen()
    {
        // State shared between this thread and the worker's opener, always read and written under
        // lock.
        std::mutex lock;
        std::condition_variable changed;
        bool connecting = false;
        bool connect = false;
        bool serverUp = true;
        int attempts = 0;
        std::vector<std::shared_ptr<TestMixer>> opened;
        // Counts each attempt, announces that it is connecting, then blocks for up to 5 s until
        // the test sets connect. This lets the test catch the early open while it is still in
        // progress.
        const auto opener = [&]() -> std::shared_ptr<MixerDevice> {
            std::unique_lock guard(lock);
            ++attempts;
            connecting = true;
            changed.notify_all();
            changed.wait_for(guard, std::chrono::seconds(5), [&] { return connect; });
            if (!serverUp)
                return nullptr;
            opened.push_back(std::make_shared<TestMixer>());
            return opened.back();
        };
        // Lets a blocked opener finish even if a check below fails and returns early, instead of
        // leaving the worker waiting out its 5 s.
        const auto releaseOpener = qScopeGuard([&] {
            std::lock_guard guard(lock);
            connect = true;
            changed.notify_all();
        });
        ReplaceMixerOpenerForTests(opener);

        BeginOpeningMixer();
        {
            std::unique_lock guard(lock);
            // Waits until the worker is inside the opener. The caller has meanwhile returned from
            // BeginOpeningMixer.
            QVERIFY(changed.wait_for(guard, std::chrono::seconds(5), [&] { return connecting; }));
            QVERIFY(opened.empty());  // still connecting, and the caller is here
            connect = true;
            changed.notify_all();
        }
        HMIXER mixer = 0;
        // The open finds the device from the early open instead of starting another.
        QCOMPARE(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
        // A repeated early open must not start a second attempt: attempts stays at 1 below.
        BeginOpeningMixer();
        MIXERCONTROLDETAILS_BOOLEAN on{1};
        auto mute = ControlValueDetails(TestMixer::kMuteId, 1, &on);
        QCOMPARE(mixerSetControlDetails(mixer, &mute, 0), MMSYSERR_NOERROR);
        QCOMPARE(attempts, 1);
        QCOMPARE(opened.size(), std::size_t(1));
        QVERIFY(opened[0]->Muted());

        // No server when the program starts.
        serverUp = false;
        attempts = 0;
        ReplaceMixerOpenerForTests(opener);
        // connect is already true, so this attempt returns nullptr at once.
        BeginOpeningMixer();
        // The failed early open counts as the attempt for this second. mixerOpen and the set fail
        // without trying again.
        QCOMPARE(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
        QCOMPARE(mixerSetControlDetails(0, &mute, 0), MMSYSERR_BADDEVICEID);
        QCOMPARE(attempts, 1);
        serverUp = true;
        // After more than a second, the next open tries again and succeeds, making the second
        // attempt and the second device.
        QTest::qWait(1100);
        QCOMPARE(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
        QCOMPARE(attempts, 2);
        QCOMPARE(opened.size(), std::size_t(2));
        ResetMixerDeviceForTests();
    }

    // What each channel of an element gets from a left and a right level,
    // channels in ALSA's order.
    void channelLevelsByPosition_data()
    {
        // Every row uses left level 500 and right level 200.
        QTest::addColumn<unsigned>("count");
        QTest::addColumn<QList<DWORD>>("levels");
        QTest::newRow("mono") << 1u << QList<DWORD>{500};
        QTest::newRow("stereo") << 2u << QList<DWORD>{500, 200};
        // In 5.1 the order is front left, front right, rear left, rear right, centre, LFE.
        // Left-side channels get 500 and right-side ones 200. Centre and LFE get 500 here, which
        // in these rows is both the left level and the larger one.
        QTest::newRow("5.1") << 6u << QList<DWORD>{500, 200, 500, 200, 500, 500};
        QTest::newRow("7.1") << 8u << QList<DWORD>{500, 200, 500, 200, 500, 500, 500, 200};
        // A ninth channel, the rear centre, also gets 500.
        QTest::newRow("rear centre") << 9u << QList<DWORD>{500, 200, 500, 200, 500, 500, 500, 200, 500};
    }
    void channelLevelsByPosition()
    {
        QFETCH(unsigned, count);
        QFETCH(QList<DWORD>, levels);
        // Each channel i of a count-channel element, with left 500 and right 200, must get the
        // row's entry at position i.
        for (unsigned i = 0; i < count; ++i)
            QCOMPARE(ChannelLevel(i, count, 500, 200), levels[i]);
    }
};

// Runs on a QCoreApplication with no GUI. qWait and QTRY_COMPARE still process events while they
// wait.
QTEST_GUILESS_MAIN(TestMixerCalls)
#include "tst_mixer.moc"
