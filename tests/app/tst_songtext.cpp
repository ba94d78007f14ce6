// Song names, lyric lines without tags, and time text.
#include "app/SongText.h"

#include <QTest>
#include <clocale>

class TestSongText : public QObject {
    Q_OBJECT
private slots:
    // Sets a UTF-8 locale for the whole run, so multibyte names such as the "/歌/雨.mp3" row are
    // read as UTF-8; big5TrailByteIsNoDelimiter switches to Big5 and sets this locale back at its
    // end.
    void initTestCase() { std::setlocale(LC_ALL, "C.UTF-8"); }
    void stripExtension_data();
    void stripExtension();
    void stripTimeTags_data();
    void stripTimeTags();
    void formatPlayTime_data();
    void formatPlayTime();
    void big5TrailByteIsNoDelimiter();
};

// Only the text after the last dot is dropped, and only when that dot comes after the last '/':
// "/My.Songs/Rain" keeps its dot. A trailing dot goes too, and a name that is only an extension
// becomes empty.
void TestSongText::stripExtension_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("name") << QByteArray("Rain.mp3") << QByteArray("Rain");
    QTest::newRow("path") << QByteArray("/Music/Rain.mp3") << QByteArray("/Music/Rain");
    QTest::newRow("only the last extension") << QByteArray("Rain.live.mp3") << QByteArray("Rain.live");
    QTest::newRow("dot in a folder name") << QByteArray("/My.Songs/Rain") << QByteArray("/My.Songs/Rain");
    QTest::newRow("folder path") << QByteArray("/Music/") << QByteArray("/Music/");
    QTest::newRow("trailing dot") << QByteArray("Rain.") << QByteArray("Rain");
    QTest::newRow("extension alone") << QByteArray(".mp3") << QByteArray("");
    QTest::newRow("root") << QByteArray("/") << QByteArray("/");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("double separator") << QByteArray("//Rain.mp3") << QByteArray("//Rain");
    QTest::newRow("multibyte name") << QByteArray("/歌/雨.mp3") << QByteArray("/歌/雨");
}

void TestSongText::stripExtension()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    // Goes through std::string and compares as bytes, so the multibyte rows must match byte for
    // byte.
    QCOMPARE(QByteArray::fromStdString(StripExtension(name.toStdString())), expected);
}

// Each leading tag is removed from its '[' through the first ']' after it, one tag after another.
// A '[' with no ']' ends the stripping and stays, and tags later in the line stay.
void TestSongText::stripTimeTags_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("one tag") << QByteArray("[00:12]Hello") << QByteArray("Hello");
    QTest::newRow("two tags") << QByteArray("[00:12][01:30]Hello") << QByteArray("Hello");
    QTest::newRow("blank stays") << QByteArray("[00:12] Hello") << QByteArray(" Hello");
    QTest::newRow("tag only") << QByteArray("[00:12]") << QByteArray("");
    QTest::newRow("bracket later") << QByteArray("[00:12]Hello]") << QByteArray("Hello]");
    QTest::newRow("unclosed second tag") << QByteArray("[00:12][01:3") << QByteArray("[01:3");
    QTest::newRow("not at the start") << QByteArray("Hello [00:12]") << QByteArray("Hello [00:12]");
    QTest::newRow("up to the first ]") << QByteArray("[a[b]c") << QByteArray("c");
    QTest::newRow("no ] at all") << QByteArray("[00:12") << QByteArray("[00:12");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

void TestSongText::stripTimeTags()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(StripTimeTags(line.toStdString())), expected);
}

void TestSongText::formatPlayTime_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QByteArray>("expected");
    // Milliseconds are cut to whole seconds, and minutes are neither capped at 59 nor held to two
    // digits. For example, 243007 ms is 243 s, which gives 4 min 3 s, so "04:03". INT_MAX ms is
    // 2147483 s, which gives 35791 min 23 s.
    const std::pair<int, const char*> rows[] = {
        {0, "00:00"},         {999, "00:00"},         {1000, "00:01"},       {59999, "00:59"},
        {60000, "01:00"},     {65000, "01:05"},       {243007, "04:03"},     {599999, "09:59"},
        {600000, "10:00"},    {3599999, "59:59"},     {3600000, "60:00"},    {5999999, "99:59"},
        {6000000, "100:00"},  {2147483647, "35791:23"},
    };
    for (const auto& [ms, text] : rows)
        QTest::newRow(text) << ms << QByteArray(text);
}

void TestSongText::formatPlayTime()
{
    QFETCH(int, ms);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(FormatPlayTime(ms)), expected);
}

// In Big5 the second byte of a character can be any of 0x40-0x7E: a name
// whose last character hides such a byte still loses its extension.
void TestSongText::big5TrailByteIsNoDelimiter()
{
    // When the locale is not available, setlocale returns null and leaves the current locale
    // unchanged, so skipping needs no restore.
    if (!std::setlocale(LC_ALL, "zh_TW.BIG5"))
        QSKIP("the zh_TW.BIG5 locale is not generated here");
    // "Rain." followed by the Big5 character 0xA5 0x5C (its trail byte is "\").
    QCOMPARE(StripExtension("Rain.\xA5\x5C"), std::string("Rain"));
    // Puts back the UTF-8 locale that initTestCase set.
    std::setlocale(LC_ALL, "C.UTF-8");
}

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestSongText)
#include "tst_songtext.moc"
