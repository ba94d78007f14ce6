// The window's volume slider and mute button, on the system speakers (the
// PulseAudio null sink that scripts/test starts), with no mixer at all, and
// with a mixer that answers only after the window is up.
#include "tests/app/WindowFixture.h"
#include "tests/fixtures/LateMixerServer.h"
#include "tests/fixtures/SinkMixer.h"

#include <QScopeGuard>
#include <QTest>

namespace {
const int Level8 = 8 * 65535 / 100;    // what volume 8 writes to each channel
const int Level50 = 50 * 65535 / 100;
const int SinkFull = 65536;            // PulseAudio's 100 %, where level 65535 lands
}  // namespace

class TestVolumeWindow : public QObject {
    Q_OBJECT
private slots:
    void startUnmutesAndSetsVolume8();
    void sliderSetsTheSpeakers();
    void muteButtonTogglesTheSpeakers();
    void noMixerAtAll();
    void startWithTestMixerWritesTheStoredValuesInOrder();
    void lateMixerGetsTheStartsWrites_data();
    void lateMixerGetsTheStartsWrites();
};

void TestVolumeWindow::startUnmutesAndSetsVolume8()
{
    REQUIRE_NULL_SINK();
    sink::SetMuted(true);
    sink::SetVolumes(30000, 20000);

    WindowFixture f(WindowFixture::Speakers::System);
    TfrmMain& w = f.window();
    QCOMPARE(sink::Volumes(), QList<int>({Level8, Level8}));
    QVERIFY(!sink::Muted());
    QCOMPARE(w.TrackBar1->Position(), 8);
    QCOMPARE(QString::fromStdString(w.TrackBar1->Hint()), QString::fromUtf8("音量：8"));
    QCOMPARE(w.tbtnMute->ImageIndex(), 41);
}

void TestVolumeWindow::sliderSetsTheSpeakers()
{
    REQUIRE_NULL_SINK();
    WindowFixture f(WindowFixture::Speakers::System);
    TfrmMain& w = f.window();

    // The user's keys move it to either end.
    w.TrackBar1->setFocus();
    QTest::keyClick(w.TrackBar1, Qt::Key_End);
    QCOMPARE(w.TrackBar1->Position(), 100);
    QCOMPARE(sink::Volumes(), QList<int>({SinkFull, SinkFull}));
    QCOMPARE(QString::fromStdString(w.TrackBar1->Hint()), QString::fromUtf8("音量：100"));
    // Set to 30 % elsewhere: the next notice at the same position puts the
    // slider's volume back.
    sink::SetVolumes(19661, 19661);
    QTest::keyClick(w.TrackBar1, Qt::Key_End);
    QCOMPARE(sink::Volumes(), QList<int>({SinkFull, SinkFull}));

    w.TrackBar1->SetPosition(50);
    QCOMPARE(sink::Volumes(), QList<int>({Level50, Level50}));
    QCOMPARE(QString::fromStdString(w.TrackBar1->Hint()), QString::fromUtf8("音量：50"));

    // Volume 0 leaves the mute control alone: it neither mutes a sink that
    // plays nor unmutes one muted elsewhere.
    QTest::keyClick(w.TrackBar1, Qt::Key_Home);
    QCOMPARE(sink::Volumes(), QList<int>({0, 0}));
    QCOMPARE(QString::fromStdString(w.TrackBar1->Hint()), QString::fromUtf8("音量：0"));
    QVERIFY(!sink::Muted());
    sink::SetMuted(true);
    QVERIFY(sink::Muted());
    sink::SetVolumes(19661, 19661);
    QTest::keyClick(w.TrackBar1, Qt::Key_Home);   // a notice at 0 writes 0 again
    QCOMPARE(sink::Volumes(), QList<int>({0, 0}));
    QVERIFY(sink::Muted());
    sink::SetMuted(false);
}

void TestVolumeWindow::muteButtonTogglesTheSpeakers()
{
    REQUIRE_NULL_SINK();
    WindowFixture f(WindowFixture::Speakers::System);
    TfrmMain& w = f.window();

    QTest::mouseClick(w.tbtnMute, Qt::LeftButton);
    QVERIFY(sink::Muted());
    QCOMPARE(w.tbtnMute->ImageIndex(), 42);

    // Moving the slider while muted changes the volume and keeps the mute.
    w.TrackBar1->SetPosition(50);
    QCOMPARE(sink::Volumes(), QList<int>({Level50, Level50}));
    QVERIFY(sink::Muted());
    QCOMPARE(w.tbtnMute->ImageIndex(), 42);

    QTest::mouseClick(w.tbtnMute, Qt::LeftButton);
    QVERIFY(!sink::Muted());
    QCOMPARE(w.tbtnMute->ImageIndex(), 41);

    // Unmuted elsewhere while the button shows muted: the next click writes
    // False, not True, and shows sound on. (A True write would mute the
    // sink: every write reaches it, whatever it held before.)
    QTest::mouseClick(w.tbtnMute, Qt::LeftButton);
    QVERIFY(sink::Muted());
    sink::SetMuted(false);
    QVERIFY(!sink::Muted());
    QTest::mouseClick(w.tbtnMute, Qt::LeftButton);
    QVERIFY(!sink::Muted());
    QCOMPARE(w.tbtnMute->ImageIndex(), 41);
    // And the other way: muted elsewhere while the button shows sound on.
    sink::SetMuted(true);
    QTest::mouseClick(w.tbtnMute, Qt::LeftButton);
    QVERIFY(sink::Muted());
    QCOMPARE(w.tbtnMute->ImageIndex(), 42);
    QTest::mouseClick(w.tbtnMute, Qt::LeftButton);
    QVERIFY(!sink::Muted());
    QCOMPARE(w.tbtnMute->ImageIndex(), 41);
}

void TestVolumeWindow::noMixerAtAll()
{
    WindowFixture f(WindowFixture::Speakers::None);
    TfrmMain& w = f.window();
    QCOMPARE(w.TrackBar1->Position(), 0);
    QCOMPARE(QString::fromStdString(w.TrackBar1->Hint()), QString::fromUtf8("調整音量"));
    QTest::mouseClick(w.tbtnMute, Qt::LeftButton);
    QCOMPARE(w.tbtnMute->ImageIndex(), 42);
    QTest::mouseClick(w.tbtnMute, Qt::LeftButton);
    QCOMPARE(w.tbtnMute->ImageIndex(), 41);
    w.TrackBar1->SetPosition(30);   // the slider and its hint still follow
    QCOMPARE(QString::fromStdString(w.TrackBar1->Hint()), QString::fromUtf8("音量：30"));
    QVERIFY(f.errors.empty());
}

// The whole start as the mixer sees it: unmute (constructor), unmute, volume 9,
// balance 0, then the slider's write of 8 after the read-back.
void TestVolumeWindow::startWithTestMixerWritesTheStoredValuesInOrder()
{
    WindowFixture f;
    using W = TestMixer::Write;
    const std::vector<W> expected = {
        {TestMixer::kMuteId, {0}},
        {TestMixer::kMuteId, {0}},
        {TestMixer::kVolumeId, {5898, 5898}},
        {TestMixer::kVolumeId, {5898, 5898}},
        {TestMixer::kVolumeId, {5242, 5242}},
    };
    QCOMPARE(f.mixer->Writes(), expected);
    QCOMPARE(f.window().TrackBar1->Position(), 8);
}

void TestVolumeWindow::lateMixerGetsTheStartsWrites_data()
{
    QTest::addColumn<bool>("hangs");
    QTest::newRow("no sound server yet") << false;
    QTest::newRow("sound server not answering") << true;
}

// The sound server answers only after the window is up: its opens fail, or
// hang until given up. The slider reads 0 and writes nothing; once the mixer
// answers, the start's unmute and volume 9 arrive in that order, and the
// slider then reads them back as after a start where the server answered at
// once: 8, which it writes. The user's next step right is 9 %, and the mute
// button and the slider act from then on.
void TestVolumeWindow::lateMixerGetsTheStartsWrites()
{
    QFETCH(bool, hangs);
    LateServer server(hangs ? LateServer::Paused : LateServer::Absent);
    const auto reset = qScopeGuard([&] {
        server.Arrive();
        ResetMixerDeviceForTests();
    });

    WindowFixture f(WindowFixture::Speakers::System);
    TfrmMain& w = f.window();
    QCOMPARE(w.TrackBar1->Position(), 0);
    WindowFixture::runLoop(1500);
    QVERIFY(server.Device().Writes().empty());

    server.Arrive();
    using W = TestMixer::Write;
    QTRY_COMPARE(server.Device().Writes(), (std::vector<W>{{TestMixer::kMuteId, {0}},
                                                           {TestMixer::kVolumeId, {5898, 5898}},
                                                           {TestMixer::kVolumeId, {5242, 5242}}}));
    QCOMPARE(w.TrackBar1->Position(), 8);
    QCOMPARE(server.Device().Levels(TestMixer::kVolumeId), (std::array<DWORD, 2>{5242, 5242}));
    QCOMPARE(QString::fromStdString(w.TrackBar1->Hint()), QString::fromUtf8("音量：8"));

    server.Device().ClearWrites();
    w.TrackBar1->setFocus();
    QTest::keyClick(w.TrackBar1, Qt::Key_Right);
    QCOMPARE(w.TrackBar1->Position(), 9);
    QCOMPARE(server.Device().Writes(), (std::vector<W>{{TestMixer::kVolumeId, {5898, 5898}}}));

    server.Device().ClearWrites();
    QTest::mouseClick(w.tbtnMute, Qt::LeftButton);
    w.TrackBar1->SetPosition(30);
    QCOMPARE(server.Device().Writes(), (std::vector<W>{{TestMixer::kMuteId, {1}}, {TestMixer::kVolumeId, {19660, 19660}}}));
    QVERIFY(f.errors.empty());
}

QTEST_MAIN(TestVolumeWindow)
#include "tst_volume_window.moc"
