// The volume controller on a test mixer that reports back what was written:
// the level conversions both ways, the range checks, which value each write
// sends, and how the speakers line's controls are chosen, also by a mixer
// that answers only after the controller was made.
#include "components/KXVolumeController.h"
#include "platform/mixer/TestMixer.h"
#include "tests/fixtures/LateMixerServer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <climits>

using Levels = std::array<DWORD, 2>;
using Write = TestMixer::Write;

namespace {
constexpr DWORD kVolume = TestMixer::kVolumeId;
constexpr DWORD kMute = TestMixer::kMuteId;

MixerControlInfo Volume(DWORD id) { return {id, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume"}; }
MixerControlInfo Mute(DWORD id) { return {id, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute"}; }
MixerControlInfo Other(DWORD id) { return {id, 0x30010000, "Other"}; }

// A test mixer that counts how often its speakers line is looked up (once
// by each mixer call that reaches the device).
class LineCounting final : public MixerDevice {
public:
    explicit LineCounting(std::shared_ptr<TestMixer> inner) : inner_(std::move(inner)) {}
    int Lookups() const { return lookups_; }

    std::string Name() const override { return inner_->Name(); }
    std::optional<MixerLineInfo> SpeakersLine() override
    {
        ++lookups_;
        return inner_->SpeakersLine();
    }
    MMRESULT GetValues(DWORD controlId, std::span<DWORD> values) override { return inner_->GetValues(controlId, values); }
    MMRESULT SetValues(DWORD controlId, std::span<const DWORD> values) override { return inner_->SetValues(controlId, values); }

private:
    std::shared_ptr<TestMixer> inner_;
    std::atomic<int> lookups_ = 0;
};
}  // namespace

class TestVolumeController : public QObject {
    Q_OBJECT
    std::shared_ptr<TestMixer> mixer;

    // A controller at volume 100, balance 0, with the write log emptied.
    std::unique_ptr<TkxVolumeController> Controller()
    {
        mixer->SetLevels(kVolume, 65535, 65535);
        auto controller = std::make_unique<TkxVolumeController>(nullptr);
        mixer->ClearWrites();
        return controller;
    }

    void Use(std::shared_ptr<TestMixer> device)
    {
        mixer = std::move(device);
        ReplaceMixerDeviceForTests(mixer);
    }

private slots:
    void init() { Use(std::make_shared<TestMixer>()); }
    void cleanup() { ResetMixerDeviceForTests(); }

    void writesTurnVolumeAndBalanceIntoLevels_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("balance");
        QTest::addColumn<DWORD>("left");
        QTest::addColumn<DWORD>("right");
        QTest::newRow("9") << 9 << 0 << DWORD(5898) << DWORD(5898);
        QTest::newRow("20") << 20 << 0 << DWORD(13107) << DWORD(13107);
        QTest::newRow("50") << 50 << 0 << DWORD(32767) << DWORD(32767);
        QTest::newRow("100") << 100 << 0 << DWORD(65535) << DWORD(65535);
        QTest::newRow("1") << 1 << 0 << DWORD(655) << DWORD(655);
        QTest::newRow("0") << 0 << 0 << DWORD(0) << DWORD(0);
        QTest::newRow("100, right louder") << 100 << 50 << DWORD(32767) << DWORD(65535);
        QTest::newRow("9, left louder") << 9 << -25 << DWORD(5898) << DWORD(4423);
        QTest::newRow("100, right silent") << 100 << -100 << DWORD(65535) << DWORD(0);
        QTest::newRow("100, left silent") << 100 << 100 << DWORD(0) << DWORD(65535);
        // The quieter channel scales the already truncated level.
        QTest::newRow("1, truncated twice") << 1 << 2 << DWORD(641) << DWORD(655);
    }
    void writesTurnVolumeAndBalanceIntoLevels()
    {
        QFETCH(int, volume);
        QFETCH(int, balance);
        QFETCH(DWORD, left);
        QFETCH(DWORD, right);
        auto controller = Controller();
        controller->SetBalance(balance);
        controller->SetVolume(volume);
        QCOMPARE(mixer->Writes().back(), (Write{kVolume, {left, right}}));
    }

    void readsTurnLevelsIntoVolumeAndBalance_data()
    {
        QTest::addColumn<DWORD>("left");
        QTest::addColumn<DWORD>("right");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("balance");
        QTest::newRow("5898") << DWORD(5898) << DWORD(5898) << 8 << 0;
        QTest::newRow("13107") << DWORD(13107) << DWORD(13107) << 20 << 0;
        QTest::newRow("32767") << DWORD(32767) << DWORD(32767) << 49 << 0;
        QTest::newRow("65535") << DWORD(65535) << DWORD(65535) << 100 << 0;
        QTest::newRow("655") << DWORD(655) << DWORD(655) << 0 << 0;
        QTest::newRow("right louder") << DWORD(32767) << DWORD(65535) << 100 << 50;
        QTest::newRow("left louder") << DWORD(5898) << DWORD(4423) << 8 << -25;
        QTest::newRow("right silent") << DWORD(65535) << DWORD(0) << 100 << -100;
        QTest::newRow("volume 0 hides balance") << DWORD(0) << DWORD(655) << 0 << 0;
        QTest::newRow("just audible") << DWORD(0) << DWORD(656) << 1 << 100;
        QTest::newRow("40000/60000") << DWORD(40000) << DWORD(60000) << 91 << 33;
        QTest::newRow("60000/40000") << DWORD(60000) << DWORD(40000) << 91 << -33;
        QTest::newRow("65535/65000") << DWORD(65535) << DWORD(65000) << 100 << 0;
    }
    void readsTurnLevelsIntoVolumeAndBalance()
    {
        QFETCH(DWORD, left);
        QFETCH(DWORD, right);
        QFETCH(int, volume);
        QFETCH(int, balance);
        auto controller = Controller();
        mixer->SetLevels(kVolume, left, right);
        QCOMPARE(controller->Volume(), volume);
        QCOMPARE(controller->Balance(), balance);
    }

    // Every volume reads back as itself at multiples of 20, else one less;
    // the balance survives whenever the volume reads back above 0.
    void everyVolumeReadsBackAsTheTruncationsGive()
    {
        auto controller = Controller();
        for (int balance : {0, -25, 50}) {
            controller->SetBalance(balance);
            for (int v = 0; v <= 100; ++v) {
                controller->SetVolume(v);
                const int expected = v % 20 == 0 ? v : v - 1;
                QCOMPARE(controller->Volume(), expected);
                QCOMPARE(controller->Balance(), expected > 0 ? balance : 0);
                controller->SetBalance(balance);  // the read replaced it
            }
        }
    }

    void outOfRangeWritesChangeNothing_data()
    {
        QTest::addColumn<bool>("isVolume");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("volume -1") << true << -1 << false;
        QTest::newRow("volume 101") << true << 101 << false;
        QTest::newRow("volume INT_MIN") << true << INT_MIN << false;
        QTest::newRow("volume INT_MAX") << true << INT_MAX << false;
        QTest::newRow("volume 0") << true << 0 << true;
        QTest::newRow("volume 100") << true << 100 << true;
        QTest::newRow("balance -101") << false << -101 << false;
        QTest::newRow("balance 101") << false << 101 << false;
        QTest::newRow("balance INT_MIN") << false << INT_MIN << false;
        QTest::newRow("balance -100") << false << -100 << true;
        QTest::newRow("balance 100") << false << 100 << true;
    }
    void outOfRangeWritesChangeNothing()
    {
        QFETCH(bool, isVolume);
        QFETCH(int, value);
        QFETCH(bool, accepted);
        auto controller = Controller();
        controller->SetVolume(40);
        controller->SetBalance(-50);
        mixer->ClearWrites();
        isVolume ? controller->SetVolume(value) : controller->SetBalance(value);
        QCOMPARE(mixer->Writes().size(), std::size_t(accepted ? 1 : 0));
        // The stored fields show in the next write of the other property.
        mixer->ClearWrites();
        isVolume ? controller->SetBalance(-50) : controller->SetVolume(40);
        const int volume = isVolume && accepted ? value : 40;
        const int balance = !isVolume && accepted ? value : -50;
        const int x = volume * 65535 / 100;
        const Levels expected = balance < 0 ? Levels{DWORD(x), DWORD((balance + 100) * x / 100)}
                                            : Levels{DWORD((100 - balance) * x / 100), DWORD(x)};
        QCOMPARE(mixer->Writes(), (std::vector<Write>{{kVolume, {expected[0], expected[1]}}}));
    }

    void equalValuesAreWrittenAgain()
    {
        auto controller = Controller();
        controller->SetVolume(30);
        controller->SetVolume(30);
        controller->SetBalance(0);
        controller->SetMute(true);
        controller->SetMute(true);
        const Write level{kVolume, {19660, 19660}};
        QCOMPARE(mixer->Writes(), (std::vector<Write>{level, level, level, {kMute, {1}}, {kMute, {1}}}));
    }

    // A write sends the other value last written or read, not a fresh read.
    void writesUseTheStoredOtherValue()
    {
        auto controller = Controller();
        controller->SetBalance(50);
        mixer->SetLevels(kVolume, 65535, 0);  // changed outside the program
        controller->SetVolume(20);
        QCOMPARE(mixer->Writes().back(), (Write{kVolume, {6553, 13107}}));

        mixer->SetLevels(kVolume, 40000, 60000);
        QCOMPARE(controller->Balance(), 33);  // also takes in volume 91
        controller->SetBalance(0);
        QCOMPARE(mixer->Writes().back(), (Write{kVolume, {59636, 59636}}));

        mixer->SetLevels(kVolume, 60000, 40000);
        QCOMPARE(controller->Volume(), 91);  // also takes in balance -33
        controller->SetVolume(100);
        QCOMPARE(mixer->Writes().back(), (Write{kVolume, {65535, 43908}}));
    }

    void muteWritesOnlyTheMuteControlAndIsNeverRead()
    {
        auto controller = Controller();
        controller->SetMute(true);
        controller->SetVolume(50);
        controller->SetBalance(10);
        controller->SetMute(false);
        QCOMPARE(mixer->Writes(), (std::vector<Write>{{kMute, {1}},
                                                       {kVolume, {32767, 32767}},
                                                       {kVolume, {29490, 32767}},
                                                       {kMute, {0}}}));
        mixer->SetLevels(kMute, 1, 1);  // muted outside the program
        QCOMPARE(controller->Mute(), false);
        controller->SetMute(true);
        mixer->SetLevels(kMute, 0, 0);
        QCOMPARE(controller->Mute(), true);
    }

    void constructionUnmutesAndReadsTheSpeakers()
    {
        mixer->SetLevels(kMute, 1, 1);
        mixer->SetLevels(kVolume, 5898, 4423);
        TkxVolumeController controller(nullptr);
        QCOMPARE(mixer->Writes(), (std::vector<Write>{{kMute, {0}}}));
        QVERIFY(!mixer->Muted());
        QCOMPARE(controller.Mute(), false);
        // The read volume 8 and balance -25 are what the next writes send.
        controller.SetVolume(8);
        QCOMPARE(mixer->Writes().back(), (Write{kVolume, {5242, 3931}}));
    }

    void destructionMakesNoMixerCall()
    {
        QObject owner;
        auto* controller = new TkxVolumeController(&owner);
        controller->SetVolume(9);
        controller->SetMute(true);
        mixer->ClearWrites();
        delete controller;
        QVERIFY(mixer->Writes().empty());
        QVERIFY(mixer->Muted());
        QCOMPARE(mixer->Levels(kVolume), (Levels{5898, 5898}));
    }

    void ownerDestroysTheController()
    {
        QPointer<TkxVolumeController> controller;
        {
            QObject owner;
            controller = new TkxVolumeController(&owner);
        }
        QVERIFY(controller.isNull());
    }

    // The stored values in load order, then the window's first read and the
    // write its slider makes: unmuted at volume 8, centred.
    void startUpSequenceEndsAtVolumeEight()
    {
        mixer->SetLevels(kMute, 1, 1);
        mixer->SetLevels(kVolume, 65535, 0);
        TkxVolumeController controller(nullptr);
        controller.SetMute(false);
        controller.SetVolume(9);
        QCOMPARE(mixer->Levels(kVolume), (Levels{65535 * 9 / 100, 0}));  // starting balance -100
        controller.SetBalance(0);
        QCOMPARE(mixer->Levels(kVolume), (Levels{5898, 5898}));
        QCOMPARE(controller.Volume(), 8);
        controller.SetVolume(8);
        QCOMPARE(mixer->Levels(kVolume), (Levels{5242, 5242}));
        QVERIFY(!mixer->Muted());
        QCOMPARE(controller.Volume(), 7);
    }

    // Where a line lists a type twice, the first listed is the one used,
    // wherever the mute control stands; other control types are passed over.
    void theFirstControlOfEachTypeIsUsed_data()
    {
        QTest::addColumn<std::vector<MixerControlInfo>>("controls");
        QTest::addColumn<DWORD>("volumeId");
        QTest::addColumn<DWORD>("muteId");
        QTest::newRow("two of each") << std::vector{Volume(21), Mute(22), Volume(23), Mute(24)} << DWORD(21) << DWORD(22);
        QTest::newRow("mute first") << std::vector{Mute(31), Other(32), Mute(33), Volume(34), Volume(35)} << DWORD(34) << DWORD(31);
        std::vector<MixerControlInfo> many;
        for (DWORD id = 100; id < 135; ++id)
            many.push_back(Other(id));
        many.push_back(Volume(135));
        many.push_back(Mute(136));
        many.push_back(Volume(137));
        many.push_back(Mute(138));
        QTest::newRow("39 controls, the types past 31") << many << DWORD(135) << DWORD(136);
    }
    void theFirstControlOfEachTypeIsUsed()
    {
        QFETCH(std::vector<MixerControlInfo>, controls);
        QFETCH(DWORD, volumeId);
        QFETCH(DWORD, muteId);
        Use(std::make_shared<TestMixer>(controls));
        mixer->SetLevels(volumeId, 13107, 13107);
        TkxVolumeController controller(nullptr);
        QCOMPARE(controller.Volume(), 20);
        controller.SetVolume(100);
        controller.SetMute(true);
        QCOMPARE(mixer->Writes(), (std::vector<Write>{{muteId, {0}}, {volumeId, {65535, 65535}}, {muteId, {1}}}));
    }

    // No device, no speakers line, or a line without the controls: nothing
    // reaches a device, reads give 0 and 0, and the flag still follows.
    void withoutControlsTheControllerGoesOnSilently_data()
    {
        QTest::addColumn<int>("missing");
        QTest::newRow("no device") << 0;
        QTest::newRow("no speakers line") << 1;
        QTest::newRow("no volume or mute control") << 2;
    }
    void withoutControlsTheControllerGoesOnSilently()
    {
        QFETCH(int, missing);
        if (missing == 0)
            ReplaceMixerDeviceForTests(nullptr);
        else if (missing == 1)
            mixer->RemoveSpeakersLine();
        else
            Use(std::make_shared<TestMixer>(std::vector{Other(41)}));
        mixer->SetLevels(kVolume, 65535, 65535);
        TkxVolumeController controller(nullptr);
        controller.SetVolume(50);
        controller.SetBalance(20);
        controller.SetMute(true);
        QCOMPARE(controller.Mute(), true);
        QCOMPARE(controller.Volume(), 0);
        QCOMPARE(controller.Balance(), 0);
        QVERIFY(mixer->Writes().empty());
    }

    // A device that answered, even without a speakers line or controls, is
    // not asked again: every open would add a handle to the mixer for good.
    void anAnswerWithoutControlsIsFinal_data()
    {
        QTest::addColumn<bool>("hasLine");
        QTest::newRow("no speakers line") << false;
        QTest::newRow("no volume or mute control") << true;
    }
    void anAnswerWithoutControlsIsFinal()
    {
        QFETCH(bool, hasLine);
        auto inner = std::make_shared<TestMixer>(std::vector{Other(41)});
        if (!hasLine)
            inner->RemoveSpeakersLine();
        const auto device = std::make_shared<LineCounting>(inner);
        ReplaceMixerDeviceForTests(device);
        TkxVolumeController controller(nullptr);
        const int lookups = device->Lookups();
        QVERIFY(lookups > 0);
        QTest::qWait(1500);
        QCOMPARE(device->Lookups(), lookups);
    }

    // The program starts before its sound server answers: the controller
    // finds its controls once the mixer answers, and the writes it made
    // meanwhile arrive in the start's order, mute first (the slider's write
    // after its read of 0 never comes). What the user set while waiting
    // replaces them. Once they are out, and not before, the controller says
    // the mixer answered, once, and a read then gives what was written. From
    // then on every write arrives. No call holds the caller much more than
    // the mixer's second.
    void lateMixerGetsTheWritesItMissed_data()
    {
        QTest::addColumn<LateServer::Mode>("mode");
        QTest::addColumn<bool>("userActs");
        QTest::newRow("no server yet") << LateServer::Absent << false;
        QTest::newRow("server not answering") << LateServer::Paused << false;
        QTest::newRow("no server yet, the user mutes and sets 30") << LateServer::Absent << true;
        QTest::newRow("server not answering, the user mutes and sets 30") << LateServer::Paused << true;
    }
    void lateMixerGetsTheWritesItMissed()
    {
        QFETCH(LateServer::Mode, mode);
        QFETCH(bool, userActs);
        LateServer server(mode);
        TestMixer& device = server.Device();
        device.SetLevels(kMute, 1, 1);
        device.SetLevels(kVolume, 32767, 32767);

        qint64 longest = 0;
        const auto timed = [&](auto call) {
            QElapsedTimer clock;
            clock.start();
            call();
            longest = std::max(longest, clock.elapsed());
        };
        std::unique_ptr<TkxVolumeController> controller;
        timed([&] { controller = std::make_unique<TkxVolumeController>(nullptr); });
        // What the mixer had been sent, and what a read gave, when told.
        std::vector<std::vector<Write>> writesWhenAnswered;
        std::vector<int> volumeWhenAnswered;
        connect(controller.get(), &TkxVolumeController::MixerAnswered, this, [&] {
            writesWhenAnswered.push_back(device.Writes());
            volumeWhenAnswered.push_back(controller->Volume());
        });
        timed([&] { controller->SetMute(false); });
        timed([&] { controller->SetVolume(9); });
        timed([&] { controller->SetBalance(0); });
        int volume = -1;
        timed([&] { volume = controller->Volume(); });
        QCOMPARE(volume, 0);
        std::vector<Write> expected{{kMute, {0}}, {kVolume, {5898, 5898}}};
        int expectedVolume = 8;
        if (userActs) {
            timed([&] { controller->SetVolume(30); });
            timed([&] { controller->SetMute(true); });
            expected = {{kMute, {1}}, {kVolume, {19660, 19660}}};
            expectedVolume = 29;
        }
        QTest::qWait(1500);  // tries that find no answer yet
        QVERIFY(device.Writes().empty());
        QVERIFY(writesWhenAnswered.empty());

        server.Arrive();
        QTRY_COMPARE(device.Writes(), expected);
        QCOMPARE(writesWhenAnswered, std::vector<std::vector<Write>>{expected});
        QCOMPARE(volumeWhenAnswered, std::vector<int>{expectedVolume});
        device.ClearWrites();
        timed([&] { controller->SetVolume(50); });
        timed([&] { controller->SetMute(!userActs); });
        QCOMPARE(device.Writes(), (std::vector<Write>{{kVolume, {32767, 32767}}, {kMute, {DWORD(userActs ? 0 : 1)}}}));
        QCOMPARE(controller->Volume(), 49);
        QVERIFY2(longest < 1500, qPrintable(QString::number(longest)));
        QCOMPARE(writesWhenAnswered.size(), size_t(1));
    }

    // A late answer without a speakers line makes the controller stop asking,
    // but reads still give 0: it does not say the mixer answered, so that
    // nothing shows that 0 as the speakers' volume.
    void lateAnswerWithoutSpeakersLineIsNotAnnounced()
    {
        LateServer server(LateServer::Absent);
        server.Device().RemoveSpeakersLine();
        TkxVolumeController controller(nullptr);
        QSignalSpy answered(&controller, &TkxVolumeController::MixerAnswered);
        controller.SetVolume(9);
        server.Arrive();
        QTest::qWait(2600);  // two tries: the first after the arrival answers
        QCOMPARE(answered.count(), 0);
        QCOMPARE(controller.Volume(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVolumeController)
#include "tst_volume.moc"
