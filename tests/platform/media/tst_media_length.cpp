// Songs longer than the player can count, opened through the media player.
// No file small enough for a test lasts 24 days, and libmpg123 counts every
// frame of a file rather than trusting its header. So this program stands in
// for libmpg123's length report (its own definition of mpg123_length, which
// the linker prefers to the shared library's) and lets a real, short song
// claim the length a test picks.
#include "platform/base/Exceptions.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/NullOutput.h"
#include "tests/fixtures/Mp3Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <mpg123.h>

#include <atomic>
#include <dlfcn.h>
#include <limits>

namespace {

// The length, in frames, that libmpg123 reports for every song; 0 reports
// the true one.
std::atomic<off_t> claimedLength{0};

} // namespace

extern "C" off_t mpg123_length(mpg123_handle* handle)
{
    using Length = off_t (*)(mpg123_handle*);
    static const auto real = reinterpret_cast<Length>(::dlsym(RTLD_NEXT, "mpg123_length"));
    const off_t claimed = claimedLength;
    return claimed > 0 ? claimed : real(handle);
}

namespace {

// The descriptors of this process that are open on `path`.
int DescriptorsOn(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        count += fd.symLinkTarget() == target;
    return count;
}

} // namespace

class TestMediaLength : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QWidget owner_;
    QString song_; // 8 kHz: one frame is 1/8 ms

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        TMediaPlayer::SetOutputFactory([] { return std::make_unique<NullOutput>(); });
        song_ = MakeMp3(dir_.path(), "long.mp3", Tone{8000, 1, 1.0, 440.0}, {"-b", "8"});
        QVERIFY2(!song_.isEmpty(), "lame could not make the song");
    }

    void cleanup() { claimedLength = 0; }

    // Lengths and positions reach the window as int milliseconds: a song that
    // lasts one millisecond more is refused with a message that says why, and
    // leaves nothing open, not even the song it replaced.
    void songLongerThanAnIntOfMillisecondsIsRefused_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<bool>("refused");
        const qint64 limit = std::numeric_limits<int>::max();
        QTest::newRow("the last millisecond that fits") << limit * 8 + 7 << false;
        QTest::newRow("one millisecond more") << (limit + 1) * 8 << true;
        QTest::newRow("a year") << qint64(8000) * 3600 * 24 * 365 << true;
    }
    void songLongerThanAnIntOfMillisecondsIsRefused()
    {
        QFETCH(qint64, frames);
        QFETCH(bool, refused);
        TMediaPlayer player(&owner_);
        player.SetFileName(song_.toStdString());
        player.Open(); // its true length: the song that is to be replaced
        player.Play();
        // No LAME header at 8 kbit/s: the encoder's delay and padding stay.
        QVERIFY2(player.Length() >= 1000 && player.Length() < 1300, qPrintable(QString::number(player.Length())));

        claimedLength = frames;
        try {
            player.Open();
            QVERIFY2(!refused, "a song too long for an int of milliseconds was opened");
            QCOMPARE(player.Length(), std::numeric_limits<int>::max());
            return;
        } catch (const EMCIDeviceError& e) {
            QVERIFY2(refused, e.what());
            const QString expected = "The file \"" + song_
                                     + "\" cannot be played: it lasts longer than 2,147,483,647 ms (24 days)";
            QVERIFY2(QString::fromStdString(e.Message()).startsWith(expected), e.what());
        }
        QVERIFY(!player.DeviceOpen());
        QCOMPARE(player.Mode(), mpNotReady);
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Length());
        QCOMPARE(DescriptorsOn(song_), 0);
    }
};

QTEST_MAIN(TestMediaLength)
#include "tst_media_length.moc"
