// The folder search and the caption formatting a listing uses.
#include "platform/base/Exceptions.h"
#include "platform/base/FileNames.h"
#include "platform/data/FileSearch.h"
#include "platform/data/Format.h"
#include "tests/fixtures/ScratchDir.h"

#include <QtTest>
#include <QRandomGenerator>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <dirent.h>
#include <fnmatch.h>
#include <set>
#include <map>
#include <unistd.h>

namespace {

// Creates an empty file at path, then grows it to size when a size is given; a failed QVERIFY
// returns only from this helper.
void makeFile(const QString& path, qint64 size = 0)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (size > 0)
        QVERIFY(file.resize(size));   // sparse: no real bytes written
}

// Every entry the search gives, by name, with its attributes and size.
std::map<std::string, std::pair<int, int64_t>> search(const std::string& pattern, int attr)
{
    // Results are keyed by name, so they come back sorted by byte value rather than in listing
    // order, and a name given twice counts once.
    std::map<std::string, std::pair<int, int64_t>> found;
    TSearchRec rec;
    // FindFirst and FindNext return 0 while an entry is found; FindClose runs after the loop
    // whether or not FindFirst found anything.
    for (int r = FindFirst(pattern, attr, rec); r == 0; r = FindNext(rec))
        found[rec.Name] = {rec.Attr, rec.Size};
    FindClose(rec);
    return found;
}

}  // namespace

class TestFileSearch : public QObject {
    Q_OBJECT
    ScratchDir dir_;
    std::string folder_;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        std::setlocale(LC_ALL, "C.UTF-8");
        QVERIFY(dir_.isValid());
        folder_ = dir_.path().toStdString();
        // Case is ignored on the extension, so "Song.MP3" and "歌曲.Mp3" count, while "x.mp3x",
        // "notes.txt" and "sub" do not; with "big.mp3" and the "Live.mp3" folder, nine entries
        // match "*.mp3".
        for (const char* name : {"Zoo.mp3", "apple.mp3", "Rain.mp3", "Song.MP3", ".Demo.mp3", "Rain.live.mp3",
                                 "notes.txt", "x.mp3x", "歌曲.Mp3"})
            makeFile(dir_.filePath(name));
        makeFile(dir_.filePath("big.mp3"), 12345678);
        QVERIFY(QDir(dir_.path()).mkdir("Live.mp3"));
        QVERIFY(QDir(dir_.path()).mkdir("sub"));
    }

    void everyMatchingEntry()
    {
        const auto found = search(folder_ + "/*.mp3", faAnyFile);
        std::vector<std::string> names;
        for (const auto& [name, info] : found)
            names.push_back(name);
        // This is byte order: "." sorts before capitals and capitals before lowercase; "Rain.live"
        // comes before "Rain.mp3" because "l" precedes "m"; the UTF-8 name comes last because its
        // bytes are above 0x7F.
        QCOMPARE(names, (std::vector<std::string>{".Demo.mp3", "Live.mp3", "Rain.live.mp3", "Rain.mp3", "Song.MP3",
                                                  "Zoo.mp3", "apple.mp3", "big.mp3", "歌曲.Mp3"}));
        QCOMPARE(found.at("Live.mp3").first & faDirectory, faDirectory);
        // A name starting with "." is reported as hidden.
        QCOMPARE(found.at(".Demo.mp3").first & faHidden, faHidden);
        QCOMPARE(found.at("Rain.mp3").first & (faDirectory | faHidden), 0);
        // The grown file reports its full length.
        QCOMPARE(found.at("big.mp3").second, int64_t(12345678));
        QCOMPARE(found.at("Rain.mp3").second, int64_t(0));
    }

    // Without those bits in the mask, folders and hidden files are left out.
    void maskExcludes()
    {
        // A mask of 0 keeps only plain files.
        const auto found = search(folder_ + "/*.mp3", 0);
        QVERIFY(!found.count("Live.mp3"));
        QVERIFY(!found.count(".Demo.mp3"));
        QVERIFY(found.count("Rain.mp3"));
    }

    // A folder given with a trailing "/" (the root's case) gives "//" and
    // still searches the same folder.
    void doubledSeparator()
    {
        QCOMPARE(search(folder_ + "//*.mp3", faAnyFile).size(), size_t(9));
        QVERIFY(search("//*.mp3", faAnyFile).size() == search("/*.mp3", faAnyFile).size());
    }

    // The search matches names as fnmatch does, case ignored: also names
    // that are no valid text, and patterns it reads as plain endings.
    void matchesAsFnmatch_data()
    {
        QTest::addColumn<QString>("pattern");
        for (const char* pattern : {"*.mp3", "*.MP3", "*.mp?", "*.k", "*3", "a*.mp3"})
            QTest::newRow(pattern) << pattern;
    }
    void matchesAsFnmatch()
    {
        QFETCH(QString, pattern);
        ScratchDir names;
        const std::string folder = names.path().toStdString();
        for (const char* name : {"a.mp3", "b.MP3", "c.Mp3", "\xff\xfe.mp3", "\xe6\xad\x8c.mP3", ".mp3", "mp3", "x.mp3x",
                                 "x.mp4", "y.K", "y.k", "z.\xe2\x84\xaa", "a3"}) {
            // The files are created through open() with raw byte names, including names that are
            // not valid UTF-8.
            const int fd = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        std::set<std::string> expected;
        DIR* dir = opendir(folder.c_str());
        // The expected set comes from fnmatch with FNM_CASEFOLD over every entry readdir returns,
        // "." and ".." included, so the search is held to fnmatch's result for each name.
        while (const dirent* entry = readdir(dir))
            if (fnmatch(pattern.toUtf8().constData(), entry->d_name, FNM_CASEFOLD) == 0)
                expected.insert(entry->d_name);
        closedir(dir);
        std::set<std::string> found;
        for (const auto& [name, info] : search(folder + "/" + pattern.toStdString(), faAnyFile))
            found.insert(name);
        QCOMPARE(found, expected);
        // Each pattern matches at least one name, so an empty search cannot pass against an empty
        // expectation.
        QVERIFY(!expected.empty());
    }

    void failures()
    {
        TSearchRec rec;
        // A missing folder fails, and FindClose after a failed FindFirst, even twice, is expected
        // to be harmless.
        QVERIFY(FindFirst(folder_ + "/missing/*.mp3", faAnyFile, rec) != 0);
        FindClose(rec);
        FindClose(rec);   // twice is harmless
        QVERIFY(FindFirst(folder_ + "/notes.txt/*.mp3", faAnyFile, rec) != 0);   // not a folder
        QVERIFY(FindFirst(folder_ + "/*.wav", faAnyFile, rec) != 0);             // nothing matches
        // FindNext after a failed FindFirst fails as well.
        QVERIFY(FindNext(rec) != 0);
        QVERIFY(FindFirst(folder_ + "/Zoo.*", faAnyFile, rec) == 0);
        QCOMPARE(rec.Name, std::string("Zoo.mp3"));
        // "Zoo.*" matches only Zoo.mp3, so FindNext then fails and keeps failing.
        QVERIFY(FindNext(rec) != 0);
        QVERIFY(FindNext(rec) != 0);   // stays at the end
        FindClose(rec);
    }

    // Sizes of 2 GiB and more, and of 4 GiB and more, come whole.
    void sizesBeyond32Bits()
    {
        ScratchDir big;
        // 3 GiB is 3221225472, above the signed 32-bit limit of 2147483647; 4 GiB plus 1 MiB is
        // 4296015872, above the unsigned limit of 4294967295, so a truncated size would show.
        const int64_t threeGiB = 3LL << 30;
        const int64_t fourGiBAndOneMiB = (4LL << 30) + (1LL << 20);
        makeFile(big.filePath("three.mp3"), threeGiB);
        makeFile(big.filePath("four.mp3"), fourGiBAndOneMiB);
        const auto found = search(big.path().toStdString() + "/*.mp3", faAnyFile);
        QCOMPARE(found.at("three.mp3").second, threeGiB);
        QCOMPARE(found.at("four.mp3").second, fourGiBAndOneMiB);
    }

    void formatNumber_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "       0.0";
        QTest::newRow("1") << qint64(1) << "       0.0";
        QTest::newRow("104,857") << qint64(104857) << "       0.1";
        // Bytes become mebibytes with one decimal, rounded half away from zero: 262144 is exactly
        // 0.25 and shows 0.3, -262144 shows -0.3, and -1, about -0.000001, shows 0.0 with no sign.
        QTest::newRow("262,144 rounds up") << qint64(262144) << "       0.3";
        QTest::newRow("1,048,576") << qint64(1048576) << "       1.0";
        QTest::newRow("12,345,678") << qint64(12345678) << "      11.8";
        QTest::newRow("45,678,901") << qint64(45678901) << "      43.6";
        // 2000000000 / 1048576 is 1907.35; grouping adds a comma, and width 10 pads "1,907.3" with
        // three spaces.
        QTest::newRow("2,000,000,000") << qint64(2000000000) << "   1,907.3";
        // 2147483647 / 1048576 is just under 2048, so it rounds up to 2,048.0.
        QTest::newRow("2,147,483,647") << qint64(2147483647) << "   2,048.0";
        QTest::newRow("negative half") << qint64(-262144) << "      -0.3";
        QTest::newRow("negative tiny") << qint64(-1) << "       0.0";
    }
    void formatNumber()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        const long double megabytes = static_cast<long double>(bytes) / 1024.0L / 1024.0L;
        // "%10.1n" pads to ten characters with one decimal and thousands grouping.
        const std::string formatted = Format("%10.1n", {megabytes});
        QCOMPARE(QString::fromStdString(formatted), text);
        QCOMPARE(QString::fromStdString(Trim(formatted)), text.trimmed());
    }

    void formatMisc()
    {
        QCOMPARE(Format("%d ", {0}), std::string("0 "));
        QCOMPARE(Format("%d ", {12}), std::string("12 "));
        QCOMPARE(Format("%d ", {-5}), std::string("-5 "));
        // %5d pads on the left, %-5d pads on the right, and %.3d zero-fills 7 to three digits.
        QCOMPARE(Format("[%5d|%-5d|%.3d]", {42, 42, 7}), std::string("[   42|42   |007]"));
        QCOMPARE(Format("%s=%.2f%%", {"x", 1.005L}), std::string("x=1.01%"));   // 18 digits, then half up
        // %.0n rounds 1234567.5 up to 1234568 and groups it.
        QCOMPARE(Format("%.0n", {1234567.5}), std::string("1,234,568"));
        // A double for %d, too few arguments and an unknown conversion each throw Exception.
        QVERIFY_THROWS_EXCEPTION(Exception, Format("%d", {1.5}));
        QVERIFY_THROWS_EXCEPTION(Exception, Format("%d %d", {1}));
        QVERIFY_THROWS_EXCEPTION(Exception, Format("%q", {1}));
    }

    void formatUsesLocaleSeparators()
    {
        // In German the separators swap, with "." grouping thousands and "," marking decimals; the
        // default locale is restored before the compare.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const std::string text = Format("%10.1n", {2000000000.0L / 1048576.0L});
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(text, std::string("   1.907,3"));
    }

    void trim_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("blanks") << QByteArray("   0.3") << QByteArray("0.3");
        // Tabs, line breaks and the control byte \x01 are cut at both ends, while the inner space
        // stays.
        QTest::newRow("controls both ends") << QByteArray("\t\r\n x y \x01") << QByteArray("x y");
        QTest::newRow("only blanks") << QByteArray(" \t ") << QByteArray("");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        // Bytes above 0x7F are not treated as blanks, so the multibyte text stays whole.
        QTest::newRow("multibyte kept") << QString(" 檔案 ").toUtf8() << QString("檔案").toUtf8();
    }
    void trim()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(QByteArray::fromStdString(Trim(in.toStdString())), out);
    }

    // Name and extension split at the last "/" or "." that is a character of
    // its own: checked against a walk over whole characters of the locale's
    // codeset, on names mixing Big5 and UTF-8 lead and trail bytes
    // (Big5 trails include "\\" and "|"), stray and cut bytes.
    void namePartsSplitAtWholeCharacters_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("UTF-8") << QByteArray("C.UTF-8");
        QTest::newRow("Big5") << QByteArray("zh_TW.BIG5");
    }
    void namePartsSplitAtWholeCharacters()
    {
        QFETCH(QByteArray, locale);
        const std::string before = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, locale.constData()))
            QSKIP("locale not generated here");
        // The last character-start byte among the delimiters.
        const auto reference = [](const std::string& s, const char* delimiters) {
            // Walks whole characters of the current locale: a byte below 0x80 at a character start
            // is checked against the delimiters, a longer character is skipped by its mbrlen
            // length, so a delimiter byte that trails a multibyte character is never taken.
            std::mbstate_t state{};
            std::string::size_type found = std::string::npos;
            for (std::string::size_type i = 0; i < s.size();) {
                if (static_cast<unsigned char>(s[i]) < 0x80) {
                    if (std::strchr(delimiters, s[i]))
                        found = i;
                    ++i;
                    continue;
                }
                const size_t n = std::mbrlen(s.data() + i, s.size() - i, &state);
                // -1 marks an invalid sequence and -2 one cut off by the end of the name; either
                // way the state is reset and one byte is skipped.
                if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
                    state = std::mbstate_t{};
                    ++i;
                } else {
                    i += n;
                }
            }
            return found;
        };
        // The fixed names plus 5000 random ones of 0 to 11 bytes drawn from this alphabet; the
        // fixed seed 11 makes every run test the same names.
        const char alphabet[] = {'/', '.', 'a', '\\', '|', '@', '\xA4', '\xA5', '\xE5', '\x91', '\x80', '\xFE', '\xC3', '\xA9'};
        QRandomGenerator random(11);
        std::vector<std::string> names{"/m/\xA5\x5C/\xA5\x7C.mp3", "/m/\xE5\x91\xA8.mp3", "/m/\xA4/x.mp3", "a.b.mp3",
                                       "dir.d/file", "dir/", ".mp3", ""};
        for (int i = 0; i < 5000; ++i) {
            std::string name;
            for (quint32 n = random.bounded(12u); n > 0; --n)
                name.push_back(alphabet[random.bounded(static_cast<quint32>(sizeof alphabet))]);
            names.push_back(name);
        }
        std::vector<std::string> got, expected;
        for (const std::string& name : names) {
            const auto slash = reference(name, "/");
            const auto delimiter = reference(name, "./");
            // The name is everything after the last whole-character "/". The extension runs from
            // the last whole-character "." only when no "/" follows it: "a.b.mp3" gives ".mp3",
            // "dir.d/file" gives "", and ".mp3" is both its own name and its extension.
            expected.push_back(slash == std::string::npos ? name : name.substr(slash + 1));
            expected.push_back(delimiter == std::string::npos || name[delimiter] != '.' ? std::string()
                                                                                       : name.substr(delimiter));
            got.push_back(ExtractFileName(name));
            got.push_back(ExtractFileExt(name));
        }
        // The locale is restored before the compare, since a failing QCOMPARE leaves the test at
        // once.
        std::setlocale(LC_ALL, before.c_str());
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(TestFileSearch)
#include "tst_filesearch.moc"
