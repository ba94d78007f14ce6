// Lyrics through the real window: the play command loads the song's lyric
// file into the memo and the lyric table, and the seek slider's position
// picks the current line.
#include "tests/app/PlaybackDriver.h"
#include "tests/app/PlaylistDriving.h"
#include "tests/app/WindowFixture.h"
#include "tests/fixtures/Mp3Fixtures.h"
#include "platform/base/Buttons.h"
#include "platform/base/Memo.h"
#include "platform/base/Timer.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <sys/un.h>

using Records = QList<QPair<QByteArray, QByteArray>>;   // (ID, Desc) in table order

// Records in table order with equal neighbours counted once: (ID, Desc, how many).
struct Run {
    QByteArray id, desc;
    int count;
    bool operator==(const Run&) const = default;
};
using Runs = QList<Run>;
Q_DECLARE_METATYPE(Run)

namespace QTest {
template <>
inline char* toString(const Run& run)
{
    return qstrdup(QByteArray("(" + run.id + ", " + run.desc.left(40) + (run.desc.size() > 40 ? "..." : "") + ", " +
                              QByteArray::number(run.count) + ")"));
}
}  // namespace QTest

namespace {

bool writeBytes(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A UNIX socket under the lyric file's name: it exists, but no one can open
// it for reading, root included.
bool makeSocket(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);   // the socket file stays
    return bound;
}

QString Join(const QList<int>& numbers)
{
    QStringList out;
    for (int number : numbers)
        out << QString::number(number);
    return out.join(' ');
}

// Switches the process to another locale and back.
struct LocaleScope {
    std::string previous = std::setlocale(LC_ALL, nullptr);
    bool entered;
    explicit LocaleScope(const char* name) : entered(std::setlocale(LC_ALL, name) != nullptr) {}
    ~LocaleScope() { std::setlocale(LC_ALL, previous.c_str()); }
};

// The window with a folder listed; plays its songs with the play button.
struct Player {
    WindowFixture f;
    TfrmMain& w = f.window();

    explicit Player(const std::string& folder) { ok = playlist::ClickFolder(w, folder); }

    // A click on a command button, enabled as the idle pass leaves it.
    void click(TSpeedButton* button)
    {
        f.idlePass();
        QTest::mouseClick(button, Qt::LeftButton);
        // The slider stays where the test puts it: no ticks.
        w.Timer1->SetEnabled(false);
    }
    // Plays the current song of the playlist.
    void play() { click(w.btnPlay); }
    // Makes the song of that name current, as a click on its row does.
    bool select(const char* name)
    {
        const QStringList names = playlist::Shown(*w.dxDBGrid1, "FileName");
        const int row = names.indexOf(QString::fromUtf8(name));
        if (row < 0)
            return false;
        QTest::mouseClick(w.dxDBGrid1->viewport(), Qt::LeftButton, {},
                          w.dxDBGrid1->visualRect(w.dxDBGrid1->model()->index(row, 1)).center());
        return w.dxMemData->RecNo() == row + 1;
    }
    Records records() const
    {
        Records out;
        const std::vector<std::string> ids = playlist::Column(*w.dxMemData2, w.dxMemData2ID);
        const std::vector<std::string> descs = playlist::Column(*w.dxMemData2, w.dxMemData2Desc);
        for (size_t i = 0; i < ids.size(); ++i)
            out.append({QByteArray::fromStdString(ids[i]), QByteArray::fromStdString(descs[i])});
        return out;
    }
    Runs runs() const
    {
        Runs out;
        const std::vector<std::string> ids = playlist::Column(*w.dxMemData2, w.dxMemData2ID);
        const std::vector<std::string> descs = playlist::Column(*w.dxMemData2, w.dxMemData2Desc);
        for (size_t i = 0; i < ids.size(); ++i) {
            const QByteArray id = QByteArray::fromStdString(ids[i]), desc = QByteArray::fromStdString(descs[i]);
            if (!out.isEmpty() && out.last().id == id && out.last().desc == desc)
                ++out.last().count;
            else
                out.append({id, desc, 1});
        }
        return out;
    }
    std::string currentDesc() const { return w.dxMemData2->FieldByName("Desc")->AsString(); }
    // The lyric grid's selected row, once it has followed the table.
    int gridRow() const
    {
        QCoreApplication::processEvents();
        return w.dxDBGrid2->currentIndex().row();
    }
    bool ok = false;
};

}  // namespace

class TestLyrics : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::string base_;
    QByteArray song_;   // a 20 s MP3, copied under each song name

    // A folder of songs; the names get the MP3 copied under them.
    std::string songFolder(const std::string& name, std::initializer_list<const char*> songs)
    {
        const std::string folder = base_ + "/" + name;
        ::mkdir(folder.c_str(), 0755);
        for (const char* song : songs)
            writeBytes(folder + "/" + song, song_);
        return folder;
    }

private slots:
    void initTestCase();
    void linesGiveRecords_data();
    void linesGiveRecords();
    void longTagLines_data();
    void longTagLines();
    void failedLoadResetsTheWindow_data();
    void failedLoadResetsTheWindow();
    void nextSongWithoutLyricsClearsThem();
    void big5LyricsInABig5Locale();
    void positionPicksTheLine();
    void eachSecondShowsWhenTheSongReachesIt();
    void sameIdAlwaysFindsTheSameRecord_data();
    void sameIdAlwaysFindsTheSameRecord();
};

void TestLyrics::initTestCase()
{
    QVERIFY2(std::setlocale(LC_ALL, "en_US.UTF-8"), "en_US.UTF-8 is missing: run scripts/install-deps");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(dir_.isValid());
    base_ = QFileInfo(dir_.path()).canonicalFilePath().toStdString();
    Tone tone;
    tone.seconds = 20;
    tone.channels = 1;
    tone.rate = 22050;
    const QString mp3 = MakeMp3(QString::fromStdString(base_), "tone.mp3", tone, {"-b", "32"});
    QVERIFY(!mp3.isEmpty());
    QFile file(mp3);
    QVERIFY(file.open(QIODevice::ReadOnly));
    song_ = file.readAll();
}

void TestLyrics::linesGiveRecords_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QByteArray>("memo");   // null: not checked

    using R = Records;
    // One line each: the tag reading.
    QTest::newRow("one tag") << QByteArray("[00:12]Hello") << R{{"00:12", "Hello"}} << QByteArray("[00:12]Hello");
    QTest::newRow("two tags") << QByteArray("[00:12][01:30]Hello") << R{{"00:12", "Hello"}, {"01:30", "Hello"}}
                              << QByteArray();
    QTest::newRow("hundredths") << QByteArray("[00:12.35]Hello") << R{{"00:12", "Hello"}} << QByteArray();
    QTest::newRow("blank kept") << QByteArray("[00:12] Hello") << R{{"00:12", " Hello"}} << QByteArray();
    QTest::newRow("tag only") << QByteArray("[00:12]") << R{{"00:12", ""}} << QByteArray();
    QTest::newRow("bracket in text") << QByteArray("[00:12]Hello [world]") << R{{"00:12", "Hello [world]"}}
                                     << QByteArray();
    QTest::newRow("header tag") << QByteArray("[ti:Rain]") << R{{"ti:Ra", ""}} << QByteArray();
    QTest::newRow("one-digit minutes") << QByteArray("[1:05]Hi") << R{{"1:05]", "Hi"}} << QByteArray();
    QTest::newRow("no bracket") << QByteArray("Hello") << R{} << QByteArray("Hello");
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << R{} << QByteArray("\n\n");
    QTest::newRow("tag inside") << QByteArray("Hello [00:12] world") << R{{"ello ", "Hello [00:12] world"}}
                                << QByteArray();
    QTest::newRow("leading blanks") << QByteArray("  [00:12]Hi") << R{{" [00:", "  [00:12]Hi"}} << QByteArray();
    QTest::newRow("open bracket only") << QByteArray("ab[cd") << R{{"b[cd", "ab[cd"}} << QByteArray();
    QTest::newRow("close bracket first") << QByteArray("a][00:05]Hey") << R{{"][00:", "a][00:05]Hey"}, {"00:05", "Hey"}}
                                         << QByteArray();

    // Whole files.
    QTest::newRow("table order, not file order")
        << QByteArray("[01:00]B\r\n[00:30]A\r\n") << R{{"00:30", "A"}, {"01:00", "B"}} << QByteArray("[01:00]B\n[00:30]A\n");
    const R abc{{"00:01", "a"}, {"00:02", "b"}, {"00:03", "c"}};
    QTest::newRow("CR LF") << QByteArray("[00:01]a\r\n[00:02]b\r\n[00:03]c") << abc
                           << QByteArray("[00:01]a\n[00:02]b\n[00:03]c");
    QTest::newRow("CR only") << QByteArray("[00:01]a\r[00:02]b\r[00:03]c\r") << abc
                             << QByteArray("[00:01]a\n[00:02]b\n[00:03]c\n");
    QTest::newRow("LF only") << QByteArray("[00:01]a\n[00:02]b\n[00:03]c\n") << abc
                             << QByteArray("[00:01]a\n[00:02]b\n[00:03]c\n");
    QTest::newRow("NUL ends the text") << QByteArray("[00:01]a\n[00:02]b\0[00:03]c\n[00:04]d", 32)
                                       << R{{"00:01", "a"}, {"00:02", "b"}} << QByteArray("[00:01]a\n[00:02]b");
    QTest::newRow("empty file") << QByteArray("") << R{} << QByteArray("");
    QTest::newRow("no bracket anywhere") << QByteArray("just words\nmore words") << R{}
                                         << QByteArray("just words\nmore words");
    QTest::newRow("Desc of 121 bytes") << "[00:07]" + QByteArray(121, 'x') << R{{"00:07", QByteArray(120, 'x')}}
                                       << QByteArray();
    // The mark is bytes of the first line: that line's tag gives no time text.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[00:12]Hi\n[00:13]Ho")
                                     << R{{"00:13", "Ho"}, {"\xBB\xBF[00", "\xEF\xBB\xBF[00:12]Hi"}} << QByteArray();
}

// Each file is the lyric file of the song the play command starts.
void TestLyrics::linesGiveRecords()
{
    QFETCH(QByteArray, file);
    QFETCH(Records, records);
    QFETCH(QByteArray, memo);
    const std::string folder = songFolder("lines", {"Song.mp3"});
    QVERIFY(writeBytes(folder + "/Song.txt", file));

    Player p(folder);
    QVERIFY(p.ok);
    p.play();
    QVERIFY(p.w.Player()->DeviceOpen());
    QCOMPARE(p.records(), records);
    QCOMPARE(p.w.dxMemData2->RecNo(), records.isEmpty() ? 0 : 1);
    QCOMPARE(p.w.dxDBGrid2->model()->rowCount(), records.size());
    if (!records.isEmpty())
        QCOMPARE(p.gridRow(), 0);
    if (!memo.isNull()) {
        QCOMPARE(QByteArray::fromStdString(p.w.memLyric->Text()), memo);
        // The same text once the raw lyrics are in front and the memo holds it.
        p.w.dxTabContainerDockSite2->setActiveChildIndex(1);
        QVERIFY(p.w.memLyric->isVisible());
        QCOMPARE(QByteArray::fromStdString(p.w.memLyric->Text()), memo);
    }
    QVERIFY(p.f.errors.empty());
}

void TestLyrics::longTagLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Runs>("runs");

    // Each "[]" starts a rest; the last rests are too short for five bytes.
    const int pairs = (int(TMemo::Capacity) - 13) / 2;   // the file fills the memo, the last line included
    QTest::newRow("[] pairs filling the memo")
        << QByteArray("[]").repeated(pairs) << Runs{{"]", "", 1}, {"][]", "", 1}, {"][][]", "", pairs - 2}};
    QTest::newRow("many tags, then text")
        << QByteArray("[00:01.50]").repeated(20000) + "Hi" << Runs{{"00:01", "Hi", 20000}};
    // The first record is the whole line, cut to 120 bytes; the tags after
    // the first "]" give the rest, each with the text after the last tag.
    const QByteArray textFirst = "a]" + QByteArray("[00:02]").repeated(20000) + "Hey";
    QTest::newRow("text first, then tags")
        << textFirst << Runs{{"][00:", textFirst.left(120), 1}, {"00:02", "Hey", 20000}};
    QTest::newRow("one tag, long text")
        << "[00:03]" + QByteArray(300000, 'x') << Runs{{"00:03", QByteArray(120, 'x'), 1}};
}

// A line of many tags loads as its tags say, whatever its length.
void TestLyrics::longTagLines()
{
    QFETCH(QByteArray, line);
    QFETCH(Runs, runs);
    const std::string folder = songFolder("long", {"Song.mp3"});
    QVERIFY(writeBytes(folder + "/Song.txt", line + "\r\n[00:09]End"));
    runs.append({"00:09", "End", 1});
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return QString::localeAwareCompare(QString::fromLatin1(a.id), QString::fromLatin1(b.id)) < 0;
    });

    Player p(folder);
    QVERIFY(p.ok);
    p.play();
    QVERIFY(p.w.Player()->DeviceOpen());
    QCOMPARE(p.runs(), runs);
    QCOMPARE(p.w.dxMemData2->RecNo(), 1);
    QVERIFY(p.f.errors.empty());
}

void TestLyrics::failedLoadResetsTheWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");   // %1: the lyric path
    QTest::newRow("socket") << "socket"
                            << QString("Cannot open file \"%1\". ") + QString::fromLocal8Bit(std::strerror(ENXIO));
    QTest::newRow("over the memo's capacity") << "huge" << QString("Text exceeds memo capacity");
    QTest::newRow("short tag lines over the capacity") << "tags" << QString("Text exceeds memo capacity");
    // Neither is a file to read: no wait for a writer, no endless read.
    const QString notAFile = "Cannot open file \"%1\". Not a regular file";
    QTest::newRow("FIFO") << "fifo" << notAFile;
    QTest::newRow("link to /dev/zero") << "zero" << notAFile;
}

// A lyric file that cannot be loaded fails the song's start: the error is
// reported, nothing plays and the lyrics of the song before are gone.
void TestLyrics::failedLoadResetsTheWindow()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const std::string folder = songFolder("fail-" + kind.toStdString(), {"Before.mp3", "Song.mp3"});
    const std::string lyricPath = folder + "/Song.txt";
    QVERIFY(writeBytes(folder + "/Before.txt", "[00:00]Before\n"));
    ::unlink(lyricPath.c_str());
    if (kind == "socket")
        QVERIFY(makeSocket(lyricPath));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(lyricPath.c_str(), 0644), 0);
    else if (kind == "zero")
        QCOMPARE(::symlink("/dev/zero", lyricPath.c_str()), 0);
    else if (kind == "tags")
        QVERIFY(writeBytes(lyricPath, QByteArray("[\n").repeated(int(TMemo::Capacity) / 2) + "["));
    else
        QVERIFY(writeBytes(lyricPath, QByteArray(int(TMemo::Capacity) + 1, 'x')));

    Player p(folder);
    QVERIFY(p.ok);
    QVERIFY(p.select("Before"));
    p.play();
    QCOMPARE(p.w.dxMemData2->RecordCount(), 1);
    QVERIFY(p.select("Song"));
    p.click(p.w.btnStop);
    p.play();

    if (message.contains("%1"))
        message = message.arg(QString::fromStdString(lyricPath));
    QCOMPARE(p.f.errors, std::vector<std::string>{message.toStdString()});
    QVERIFY(!p.w.Player()->DeviceOpen());
    QVERIFY(!p.w.Timer1->Enabled());
    QVERIFY(!p.w.dxMemData2->Active());
    QCOMPARE(p.w.memLyric->Text(), std::string());
    QCOMPARE(p.w.dxDBGrid2->model()->rowCount(), 0);
    p.f.idlePass();
    QVERIFY(p.w.btnPlay->Enabled());   // not marked as playing
}

// The lyrics of a song do not outlive it: a next song without a lyric file,
// or with a folder of that name, shows none.
void TestLyrics::nextSongWithoutLyricsClearsThem()
{
    const std::string folder = songFolder("next", {"A.mp3", "B.mp3", "C.mp3"});
    QVERIFY(writeBytes(folder + "/A.txt", "[00:00]Alpha\n[00:01]Beta\n"));
    ::mkdir((folder + "/C.txt").c_str(), 0755);

    Player p(folder);
    QVERIFY(p.ok);
    p.play();
    QCOMPARE(p.records(), (Records{{"00:00", "Alpha"}, {"00:01", "Beta"}}));
    QVERIFY(!p.w.memLyric->Text().empty());

    for (const char* song : {"B", "C"}) {
        p.click(p.w.btnNext);
        QCOMPARE(p.w.pnlPlayFile->Caption(), std::string(song));
        QVERIFY(p.w.Player()->DeviceOpen());
        QVERIFY(p.w.dxMemData2->Active());
        QCOMPARE(p.w.dxMemData2->RecordCount(), 0);
        QCOMPARE(p.w.dxDBGrid2->model()->rowCount(), 0);
        QCOMPARE(p.w.memLyric->Text(), std::string());
    }
    QVERIFY(p.f.errors.empty());
}

// In a Big5 locale the lyric file is Big5: the memo, the grid and the current
// line show it as text, and "[" and "]" are found byte by byte, also as the
// second byte of a character ("也" is A4 5D).
void TestLyrics::big5LyricsInABig5Locale()
{
    const std::string folder = songFolder("big5", {"Song.mp3"});
    // "也[00:05]雨天", "[00:01]歌詞"
    QVERIFY(writeBytes(folder + "/Song.txt", "\xA4][00:05]\xAB\x42\xA4\xD1\r\n[00:01]\xBA\x71\xB5\xFC\r\n"));
    LocaleScope big5("zh_TW.BIG5");
    if (!big5.entered)
        QSKIP("the zh_TW.BIG5 locale is not generated here");

    Player p(folder);
    QVERIFY(p.ok);
    p.play();
    QCOMPARE(p.records(), (Records{{"][00:", "\xA4][00:05]\xAB\x42\xA4\xD1"},
                                   {"00:01", "\xBA\x71\xB5\xFC"},
                                   {"00:05", "\xAB\x42\xA4\xD1"}}));
    p.w.dxTabContainerDockSite2->setActiveChildIndex(1);   // the raw lyrics in front
    QCOMPARE(p.w.memLyric->toPlainText(), QString::fromUtf8("也[00:05]雨天\n[00:01]歌詞\n"));
    QCOMPARE(playlist::Shown(*p.w.dxDBGrid2, "Desc"),
             (QStringList{QString::fromUtf8("也[00:05]雨天"), QString::fromUtf8("歌詞"), QString::fromUtf8("雨天")}));
    p.w.velTrackBar1->SetMax(10000);
    p.w.velTrackBar1->SetPosition(5000);
    QCOMPARE(p.w.pnlCurrentText->text(), QString::fromUtf8("雨天"));
    QVERIFY(p.f.errors.empty());
}

// Steps of one session: where the slider goes, and what the time read-out,
// the current line and the lyric grid show after it.
void TestLyrics::positionPicksTheLine()
{
    const std::string folder = songFolder("tracking", {"Song.mp3"});
    QVERIFY(writeBytes(folder + "/Song.txt", "[99:59]Last\n[01:05.40]Five\n[00:00]Zero\n[00:30]Half\n"));
    Player p(folder);
    QVERIFY(p.ok);
    p.play();
    p.w.velTrackBar1->SetMax(7000000);   // room for the 100th minute

    struct Step {
        int position;     // -1: the user clicks row `row` of the lyric grid instead
        const char* time;
        const char* shownLine;
        int row;          // the lyric table's current row and the grid's
    };
    const Step steps[] = {
        {65400, "01:05", "Five", 2},       // found; the grid follows
        {66400, "01:06", "Five", 2},       // no line at 01:06: nothing moves
        {-1, "01:06", "Five", 0},          // the user selects "Zero" in the grid
        {66900, "01:06", "Five", 0},       // a miss leaves the user's line
        {0, "00:00", "Zero", 0},
        {5999999, "99:59", "Last", 3},
        {6000000, "100:00", "Last", 3},    // six characters: never an ID
        {30000, "00:30", "Half", 1},
    };
    QCOMPARE(p.w.pnlCurrentText->Caption(), std::string());
    for (const Step& step : steps) {
        if (step.position < 0) {
            const QModelIndex cell = p.w.dxDBGrid2->model()->index(step.row, 2);
            QTest::mouseClick(p.w.dxDBGrid2->viewport(), Qt::LeftButton, {}, p.w.dxDBGrid2->visualRect(cell).center());
        } else {
            p.w.velTrackBar1->SetPosition(step.position);
        }
        QCOMPARE(p.w.pnlTime->Caption(), std::string(step.time));
        QCOMPARE(p.w.pnlCurrentText->Caption(), std::string(step.shownLine));
        QCOMPARE(p.w.dxMemData2->RecNo(), step.row + 1);
        QCOMPARE(p.gridRow(), step.row);
    }

    // Stopping moves the slider to 0 while the table is open ("Zero" is found),
    // then closes it: the slider finds nothing more, the line stays shown.
    p.w.velTrackBar1->SetPosition(65400);
    QCOMPARE(p.w.pnlCurrentText->Caption(), std::string("Five"));
    p.click(p.w.btnStop);
    QCOMPARE(p.w.pnlCurrentText->Caption(), std::string("Zero"));
    QVERIFY(!p.w.dxMemData2->Active());
    p.w.velTrackBar1->SetPosition(65400);
    QCOMPARE(p.w.pnlTime->Caption(), std::string("01:05"));
    QCOMPARE(p.w.pnlCurrentText->Caption(), std::string("Zero"));
    QCOMPARE(p.w.dxDBGrid2->model()->rowCount(), 0);
    QVERIFY(p.f.errors.empty());
}

// What a person sees while a song with every second tagged plays, is paused
// for a second and a half and resumed, and is moved with the seek slider to
// the middle of a second: each paint of the time read-out and of the line
// read-out, with the song's own position at that moment. In every stretch of
// play each second appears within about 200 ms of the song reaching it, its
// line with it, and no second is left out. (Ticks a whole period apart would
// fall half a second off the song's seconds after that pause and that seek.)
void TestLyrics::eachSecondShowsWhenTheSongReachesIt()
{
    const std::string folder = songFolder("seconds", {"Song.mp3"});
    QByteArray lyrics;
    for (int second = 0; second < 20; ++second)
        lyrics += QString::asprintf("[00:%02d.50]L%d\n", second, second).toLatin1();
    QVERIFY(writeBytes(folder + "/Song.txt", lyrics));
    Player p(folder);
    QVERIFY(p.ok);
    TfrmMain& w = p.w;

    struct Paint {
        int stretch;    // 0 playing, 1 resumed, 2 after the seek; -1 before the play or with the slider held
        bool time;      // the time read-out, else the line read-out
        int second;     // the second it shows
        int songMs;     // where the song stood when it was painted
    };
    std::vector<Paint> paints;
    int stretch = -1;
    playback::PaintWatch watch([&](QWidget* painted) {
        const bool time = painted == w.pnlTime;
        const std::string text = time ? w.pnlTime->Caption() : w.pnlCurrentText->Caption();
        int second = -1;
        if (time && text.size() == 5)
            second = std::stoi(text.substr(0, 2)) * 60 + std::stoi(text.substr(3, 2));
        else if (!time && text.size() > 1 && text[0] == 'L')
            second = std::stoi(text.substr(1));
        paints.push_back({stretch, time, second, w.Player()->Position()});
    });
    w.pnlTime->installEventFilter(&watch);
    w.pnlCurrentText->installEventFilter(&watch);

    const auto waitForSong = [&](int ms) {
        return playback::WaitUntil([&] { return w.Player()->Position() >= ms; }, ms + 5000);
    };
    p.f.idlePass();
    stretch = 0;
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QVERIFY(waitForSong(3500));
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    WindowFixture::runLoop(1500);
    stretch = 1;
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    QVERIFY(waitForSong(7500));
    TvelTrackBar& slider = *w.velTrackBar1;
    stretch = -1;
    QTest::mousePress(&slider, Qt::LeftButton, {}, playback::SliderPoint(slider, slider.Position()));
    QTest::mouseMove(&slider, playback::SliderPoint(slider, 12500));
    QTest::qWait(100);   // the preview is painted under the hand
    const int target = slider.Position();
    QVERIFY2(target % 1000 > 300 && target % 1000 < 700, qPrintable(QString::number(target)));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, playback::SliderPoint(slider, 12500));
    stretch = 2;
    QVERIFY(waitForSong(16500));
    w.Timer1->SetEnabled(false);

    // Per read-out and stretch: the seconds in the order they first appeared,
    // and how long after the song reached each one it was painted.
    QStringList problems;
    int latest = 0;
    for (const bool time : {true, false}) {
        int shown = -1;   // the second on screen, carried across stretches
        QList<int> seconds[3];
        for (const Paint& paint : paints) {
            if (paint.time != time || paint.second == shown || paint.second < 0)
                continue;
            shown = paint.second;
            if (paint.stretch < 0)
                continue;   // no song yet, or the thumb under the hand
            seconds[paint.stretch] << paint.second;
            const int late = paint.songMs - paint.second * 1000;
            latest = std::max(latest, late);
            if (late < 0 || late > 200)
                problems << QString("%1 %2 painted at %3 ms of the song")
                                .arg(time ? "time" : "line").arg(paint.second).arg(paint.songMs);
        }
        const int firstAfterSeek = target / 1000 + 1;
        const QList<int> starts{1, seconds[0].isEmpty() ? -1 : seconds[0].last() + 1, firstAfterSeek};
        for (int part = 0; part < 3; ++part) {
            QList<int> wanted;
            for (int second = starts[part]; second < starts[part] + seconds[part].size(); ++second)
                wanted << second;
            if (seconds[part] != wanted || seconds[part].size() < 3)
                problems << QString("%1, stretch %2: seconds shown %3")
                                .arg(time ? "time" : "line").arg(part).arg(Join(seconds[part]));
        }
    }
    qInfo("latest paint of a second: %d ms after the song reached it", latest);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    QVERIFY(p.f.errors.empty());
}

void TestLyrics::sameIdAlwaysFindsTheSameRecord_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("position");
    const QByteArray others = "[00:10]ten\n[02:00]two\n";
    const QByteArray same = "[01:05.20]first\n[01:05.80]second\n[01:05]third\n";
    QTest::newRow("in the middle") << others + same << 65000;
    QTest::newRow("the smallest ID") << "[02:00]two\n" + same << 65000;
    QTest::newRow("the largest ID") << "[00:10]ten\n" + same << 65000;
    QTest::newRow("every record") << same << 65000;
}

// Whichever row is current before, the lookup of a second tagged on several
// lines lands on one and the same of them.
void TestLyrics::sameIdAlwaysFindsTheSameRecord()
{
    QFETCH(QByteArray, file);
    QFETCH(int, position);
    const std::string folder = songFolder("same", {"Song.mp3"});
    QVERIFY(writeBytes(folder + "/Song.txt", file));
    Player p(folder);
    QVERIFY(p.ok);
    p.play();
    p.w.velTrackBar1->SetMax(200000);

    int foundRow = -1;
    std::string foundLine;
    const int rows = p.w.dxMemData2->RecordCount();
    for (int from = 0; from < rows; ++from) {
        p.w.dxMemData2->MoveTo(from);
        p.w.velTrackBar1->SetPosition(0);
        p.w.dxMemData2->MoveTo(from);
        p.w.velTrackBar1->SetPosition(position + from % 2 * 500);   // same second
        QCOMPARE(p.w.dxMemData2->FieldByName("ID")->AsString(), std::string("01:05"));
        if (foundRow < 0) {
            foundRow = p.w.dxMemData2->RecNo();
            foundLine = p.w.pnlCurrentText->Caption();
        }
        QCOMPARE(p.w.dxMemData2->RecNo(), foundRow);
        QCOMPARE(p.w.pnlCurrentText->Caption(), foundLine);
    }
}

QTEST_MAIN(TestLyrics)
#include "tst_lyrics.moc"
