// The in-memory table: order, byte cuts, cursor events, lookups, closing.
#include "platform/base/Application.h"
#include "platform/base/CodePage.h"
#include "platform/base/Exceptions.h"
#include "platform/data/MemData.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QtTest>
#include <clocale>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// A playlist-shaped table that records every scroll event with the path the
// current record holds at that moment.
struct Playlist {
    TdxMemData table{nullptr};
    std::vector<std::string> events;

    Playlist()
    {
        table.AddStringField("FileName", 40, "檔案名稱", 28);
        table.AddStringField("FileLeng", 6, " 時 間", 9);
        table.AddStringField("FileName2", 120, "檔案路徑", 168);
        table.SetSortedField("FileName");
        table.Open();
        table.AfterScroll = [this](TdxMemData* dataSet) {
            events.push_back("scroll:" + dataSet->FieldByName("FileName2")->AsString());
        };
    }
    void add(const std::string& name, const std::string& path = {})
    {
        table.Append();
        table.FieldByName("FileName")->SetAsString(name);
        table.FieldByName("FileName2")->SetAsString(path.empty() ? "/m/" + name + ".mp3" : path);
        table.Post();
    }
    std::vector<std::string> column(const char* field) const
    {
        std::vector<std::string> values;
        const int index = table.FieldByName(field)->Index();
        for (int row = 0; row < table.RecordCount(); ++row)
            values.push_back(table.Value(row, index));
        return values;
    }
    std::string current(const char* field = "FileName") const { return table.FieldByName(field)->AsString(); }
};

QStringList toQt(const std::vector<std::string>& values)
{
    QStringList list;
    for (const auto& v : values)
        list << QString::fromStdString(v);
    return list;
}

}  // namespace

class TestMemData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The order the tests expect is English collation; byte strings are UTF-8.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        std::setlocale(LC_ALL, "C.UTF-8");
    }

    void sortOrder_data()
    {
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("recIds");
        QTest::newRow("mixed case") << QStringList{"Zoo", "apple", "Rain"} << QStringList{"apple", "Rain", "Zoo"}
                                    << QStringList{"2", "3", "1"};
        QTest::newRow("already sorted") << QStringList{"apple", "Rain", "Zoo"} << QStringList{"apple", "Rain", "Zoo"}
                                        << QStringList{"1", "2", "3"};
        QTest::newRow("case decides last") << QStringList{"Rain", "rain", "Rail"} << QStringList{"Rail", "rain", "Rain"}
                                           << QStringList{"3", "2", "1"};
        QTest::newRow("equal names keep posting order")
            << QStringList{"b", "a", "b", "a"} << QStringList{"a", "a", "b", "b"} << QStringList{"2", "4", "1", "3"};
        QTest::newRow("empty name first") << QStringList{"x", ""} << QStringList{"", "x"} << QStringList{"2", "1"};
        QTest::newRow("chinese after latin") << QStringList{"歌", "song"} << QStringList{"song", "歌"}
                                             << QStringList{"2", "1"};
    }
    void sortOrder()
    {
        QFETCH(QStringList, posted);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, recIds);
        Playlist p;
        for (const QString& name : posted)
            p.add(name.toStdString());
        QCOMPARE(p.table.RecordCount(), posted.size());
        QCOMPARE(toQt(p.column("FileName")), expected);
        QCOMPARE(toQt(p.column("RecId")), recIds);
    }

    void byteCuts_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("stored");
        const QByteArray fifty(50, 'n');
        const QByteArray path130 = "/" + QByteArray(129, 'p');
        const QByteArray chinese = QString("歌詞播放器測試檔案名稱很長的歌曲").toUtf8();   // 3 bytes a character
        QTest::newRow("name under the size") << QByteArray("FileName") << QByteArray("short") << QByteArray("short");
        QTest::newRow("name exactly 40") << QByteArray("FileName") << fifty.left(40) << fifty.left(40);
        QTest::newRow("name of 50 bytes") << QByteArray("FileName") << fifty << fifty.left(40);
        QTest::newRow("cut inside a character keeps the bytes") << QByteArray("FileName") << chinese << chinese.left(40);
        QTest::newRow("path of 130 bytes") << QByteArray("FileName2") << path130 << path130.left(120);
        QTest::newRow("path exactly 120") << QByteArray("FileName2") << path130.left(120) << path130.left(120);
        QTest::newRow("FileLeng 6") << QByteArray("FileLeng") << QByteArray("1234567") << QByteArray("123456");
    }
    void byteCuts()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, stored);
        Playlist p;
        p.table.Append();
        p.table.FieldByName(field.toStdString())->SetAsString(value.toStdString());
        QCOMPARE(QByteArray::fromStdString(p.current(field.constData())), stored);   // while appending
        p.table.Post();
        QCOMPARE(QByteArray::fromStdString(p.current(field.constData())), stored);
        // Only the cut value exists: it is what a lookup matches.
        if (field == "FileName" && stored != value) {
            QVERIFY(!p.table.Locate("FileName", value.toStdString()));
            QVERIFY(p.table.Locate("FileName", stored.toStdString()));
        }
    }

    // Values are copied in words of 8 and 4 bytes, overlapping at the end:
    // every length, next to each other in the store, reads back byte for byte,
    // while appending and once posted (lengths of 128 and more take two
    // length bytes).
    void valuesOfEveryLength()
    {
        TdxMemData table(nullptr);
        TField* text = table.AddStringField("Text", 300, "Text", 30);
        TField* tag = table.AddStringField("Tag", 8, "Tag", 8);
        table.Open();
        table.DisableControls();
        std::vector<std::string> written;
        for (size_t length = 0; length <= 300; ++length) {
            std::string value(length, '\0');
            for (size_t i = 0; i < length; ++i)
                value[i] = static_cast<char>(1 + (length * 31 + i * 7) % 251);
            table.Append();
            text->SetAsString(value);
            tag->SetAsString(std::to_string(length % 1000));
            QCOMPARE(text->AsString(), value);
            table.Post();
            written.push_back(value);
        }
        table.EnableControls();
        QCOMPARE(table.RecordCount(), 301);
        for (int row = 0; row < 301; ++row) {
            QCOMPARE(table.Value(row, text->Index()), written[static_cast<size_t>(row)]);
            QCOMPARE(table.Value(row, tag->Index()), std::to_string(row));
        }
    }

    // Append fires inside the call with the record still empty; Post fires
    // nothing; First fires always, also on an empty table or when it does not move.
    void scrollEvents()
    {
        Playlist p;
        p.table.First();
        QCOMPARE(p.events, std::vector<std::string>{"scroll:"});
        p.events.clear();

        p.table.Append();
        QCOMPARE(p.events, std::vector<std::string>{"scroll:"});
        QVERIFY(p.table.Inserting());
        QCOMPARE(p.current(), std::string());
        QCOMPARE(p.current("RecId"), std::string());
        p.table.FieldByName("FileName")->SetAsString("b");
        p.table.FieldByName("FileName2")->SetAsString("/m/b.mp3");
        p.table.Post();
        QCOMPARE(p.events.size(), size_t(1));
        QCOMPARE(p.current(), std::string("b"));   // the posted record is current
        QCOMPARE(p.table.RecNo(), 1);

        p.add("a");
        QCOMPARE(p.table.RecNo(), 1);   // "a" went before "b"
        p.events.clear();
        p.table.First();
        p.table.First();
        p.table.Next();
        p.table.Next();   // at the last record: no move, no event
        p.table.Prior();
        p.table.Prior();  // at the first record: no move, no event
        QCOMPARE(p.events, (std::vector<std::string>{"scroll:/m/a.mp3", "scroll:/m/a.mp3", "scroll:/m/b.mp3",
                                                     "scroll:/m/a.mp3"}));
        QCOMPARE(p.table.RecNo(), 1);
    }

    void closeAndReopen()
    {
        Playlist p;
        p.add("b");
        p.add("a");
        p.events.clear();
        p.table.Close();
        QVERIFY(!p.table.Active());
        QCOMPARE(p.table.RecordCount(), 0);
        QCOMPARE(p.table.RecNo(), 0);
        p.table.Open();
        QCOMPARE(p.table.RecordCount(), 0);
        QCOMPARE(p.current("FileName2"), std::string());
        QVERIFY(p.events.empty());   // neither closing nor opening scrolls
        p.add("c");
        QCOMPARE(p.current("RecId"), std::string("1"));
        p.table.SetActive(false);
        QVERIFY(!p.table.Active());
    }

    // A closed table keeps its memory for the next fill: each fill after a
    // close, smaller or larger than the one before, reads as the same fill
    // into a new table, and nothing of the earlier records shows.
    void refillAfterCloseReadsAsNewTable()
    {
        Playlist reused;
        QRandomGenerator random(11);
        int round = 0;
        for (const int count : {3000, 700, 5000, 0, 260}) {
            Playlist fresh;
            reused.table.Close();
            reused.table.Open();
            reused.table.DisableControls();
            fresh.table.DisableControls();
            for (int i = 0; i < count; ++i) {
                char time[16];
                const int v = random.bounded(6000);
                std::snprintf(time, sizeof time, "%02d:%02d", v / 100, v % 100);
                const std::string path = "/r" + std::to_string(round) + "/" + std::to_string(i);
                reused.add(i % 3 ? time : "name " + std::to_string(v), path);
                fresh.add(i % 3 ? time : "name " + std::to_string(v), path);
            }
            reused.table.First();
            fresh.table.First();
            reused.table.EnableControls();
            fresh.table.EnableControls();
            QCOMPARE(reused.table.RecordCount(), count);
            QCOMPARE(reused.column("FileName"), fresh.column("FileName"));
            QCOMPARE(reused.column("FileName2"), fresh.column("FileName2"));
            QCOMPARE(reused.column("RecId"), fresh.column("RecId"));
            ++round;
        }
    }

    void locate_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("current");
        QTest::newRow("hit") << "Rain" << true << "Rain";
        QTest::newRow("hit first") << "apple" << true << "apple";
        QTest::newRow("hit last") << "Zoo" << true << "Zoo";
        QTest::newRow("other case misses") << "rain" << false << "Zoo";
        QTest::newRow("prefix misses") << "Rai" << false << "Zoo";
        QTest::newRow("longer misses") << "Rains" << false << "Zoo";
        QTest::newRow("before all misses") << "Aaa" << false << "Zoo";
        QTest::newRow("after all misses") << "zzz" << false << "Zoo";
        QTest::newRow("empty key misses") << "" << false << "Zoo";
        QTest::newRow("whole 40-byte name hits") << QString(40, 'L') << true << QString(40, 'L');
        QTest::newRow("key is not cut to 40") << QString(41, 'L') << false << "Zoo";
    }
    void locate()
    {
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QString, current);
        Playlist p;
        for (const char* name : {"Zoo", "apple", "Rain"})
            p.add(name);
        p.add(std::string(45, 'L'));   // stored as 40 "L"
        p.table.Locate("FileName", "Zoo");
        p.events.clear();
        QCOMPARE(p.table.Locate("FileName", key.toStdString()), found);
        QCOMPARE(QString::fromStdString(p.current()), current);
        // A move fires one scroll event; a failure or a hit on the current record none.
        const bool moved = found && current != "Zoo";
        QCOMPARE(p.events.size(), size_t(moved ? 1 : 0));
    }

    // Values that the collation cannot tell apart (bytes that are no valid
    // text, canonically equivalent spellings of equal length) are still
    // different values: each is found as itself, on the sort field by
    // bisection and on another field by a scan, whatever the posting order.
    void locateMatchesStoredBytes_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("missing");
        QTest::newRow("invalid bytes") << QByteArray("Caf\xe8") << QByteArray("Caf\xe9") << QByteArray("Caf\xea");
        QTest::newRow("composed and decomposed")
            << QByteArray("e\xcc\x81\xc3\xa9") << QByteArray("\xc3\xa9\x65\xcc\x81") << QByteArray("\xc3\xa9\xc3\xa9");
        QTest::newRow("combining marks reordered")
            << QByteArray("a\xcc\x81\xcc\xa3") << QByteArray("a\xcc\xa3\xcc\x81") << QByteArray("a\xcc\xa3");
    }
    void locateMatchesStoredBytes()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, missing);
        QCOMPARE(first.size(), second.size());
        for (const char* field : {"FileName", "FileName2"}) {
            for (const bool swapped : {false, true}) {
                Playlist p;
                p.add("Zed", "Zed");
                for (const QByteArray& value : swapped ? QList<QByteArray>{second, first} : QList<QByteArray>{first, second})
                    p.add(value.toStdString(), value.toStdString());
                for (const QByteArray& key : {first, second}) {
                    p.table.Locate("FileName", "Zed");
                    QVERIFY(p.table.Locate(field, key.toStdString()));
                    QCOMPARE(QByteArray::fromStdString(p.current(field)), key);
                }
                p.table.Locate("FileName", "Zed");
                QVERIFY(!p.table.Locate(field, missing.toStdString()));
                QCOMPARE(p.current(), std::string("Zed"));
            }
        }
    }

    void locateOnEmptyOrClosed()
    {
        Playlist p;
        QVERIFY(!p.table.Locate("FileName", "x"));
        p.table.Close();
        QVERIFY(!p.table.Locate("FileName", "x"));
        QVERIFY(p.events.empty());
        TdxMemData lyrics(nullptr);
        lyrics.AddStringField("ID", 12, "ID", 12);
        lyrics.SetSortedField("ID");
        QVERIFY(!lyrics.Locate("ID", "00:00"));   // never opened
    }

    // Equal stored names: the lookup lands on the same record every time.
    void locateEqualKeysIsStable()
    {
        Playlist p;
        for (int i = 0; i < 7; ++i)
            p.add(i % 2 ? "Same" : "Other" + std::to_string(i), "/m/" + std::to_string(i));
        QVERIFY(p.table.Locate("FileName", "Same"));
        const std::string first = p.current("FileName2");
        for (int i = 0; i < 3; ++i) {
            p.table.First();
            QVERIFY(p.table.Locate("FileName", "Same"));
            QCOMPARE(p.current("FileName2"), first);
        }
    }

    void lookupOnOtherFieldAndOptions()
    {
        Playlist p;
        p.add("apple", "/m/Apple.mp3");
        p.add("Rain", "/m/Rain.mp3");
        QVERIFY(p.table.Locate("FileName2", "/m/Rain.mp3"));
        QCOMPARE(p.current(), std::string("Rain"));
        QVERIFY(!p.table.Locate("FileName2", "/m/rain.mp3"));
        QVERIFY(p.table.Locate("FileName", "APPLE", loCaseInsensitive));
        QCOMPARE(p.current(), std::string("apple"));
        QVERIFY(p.table.Locate("FileName", "Ra", loPartialKey));
        QCOMPARE(p.current(), std::string("Rain"));
    }

    void deleteMovesToNeighbour()
    {
        Playlist p;
        for (const char* name : {"a", "b", "c"})
            p.add(name);
        p.table.Locate("FileName", "b");
        p.events.clear();
        p.table.Delete();
        QCOMPARE(p.current(), std::string("c"));   // the next one
        p.table.Delete();
        QCOMPARE(p.current(), std::string("a"));   // at the end: the one before
        p.table.Delete();
        QCOMPARE(p.table.RecordCount(), 0);
        QCOMPARE(p.table.RecNo(), 0);
        QCOMPARE(p.events, (std::vector<std::string>{"scroll:/m/c.mp3", "scroll:/m/a.mp3", "scroll:"}));
        QVERIFY_THROWS_EXCEPTION(Exception, p.table.Delete());
    }

    void pendingRecordBeforeMoves()
    {
        Playlist p;
        p.add("b");
        p.table.Append();   // untouched: dropped by the next move
        p.table.First();
        QCOMPARE(p.table.RecordCount(), 1);
        p.table.Append();
        p.table.FieldByName("FileName")->SetAsString("a");   // written: posted by the next move
        p.table.Append();
        QCOMPARE(p.table.RecordCount(), 2);
        p.table.Cancel();
        QCOMPARE(toQt(p.column("FileName")), (QStringList{"a", "b"}));
        p.table.Append();
        p.table.FieldByName("FileName")->SetAsString("z");
        p.table.Close();   // closing drops it with the rest
        p.table.Open();
        QCOMPARE(p.table.RecordCount(), 0);
    }

    void errors()
    {
        Playlist p;
        QVERIFY_THROWS_EXCEPTION(Exception, p.table.FieldByName("Nope"));
        QVERIFY_THROWS_EXCEPTION(Exception, p.table.FieldByName("FileName")->SetAsString("x"));   // not appending
        p.table.Append();
        QVERIFY_THROWS_EXCEPTION(Exception, p.table.FieldByName("RecId")->SetAsString("9"));
        QVERIFY_THROWS_EXCEPTION(Exception, p.table.Locate("Nope", "x"));
        p.table.Close();
        QVERIFY_THROWS_EXCEPTION(Exception, p.table.Append());
        QVERIFY_THROWS_EXCEPTION(Exception, p.table.First());
        QCOMPARE(p.current(), std::string());   // reading a closed table gives nothing
    }

    // A failing scroll handler is reported and the table carries on.
    void handlerErrorIsReported()
    {
        std::vector<std::string> reports;
        TApplication::SetErrorReport([&](const std::string& m) { reports.push_back(m); });
        Playlist p;
        p.table.AfterScroll = [](TdxMemData*) { throw EFOpenError("handler failed"); };
        p.add("a");
        p.table.First();
        TApplication::SetErrorReport(nullptr);
        QCOMPARE(reports, (std::vector<std::string>{"handler failed", "handler failed"}));
        QCOMPARE(p.table.RecordCount(), 1);
    }

    // Many records in random order: the table's order equals a stable sort
    // by the collator, and every name is found again (chunk splits included).
    void manyRecordsStaySorted()
    {
        Playlist p;
        QRandomGenerator random(42);
        std::vector<std::pair<QString, int>> expected;
        for (int i = 0; i < 3000; ++i) {
            QString name;
            const int length = random.bounded(1, 8);
            for (int c = 0; c < length; ++c)
                name += QChar(random.bounded(2) ? 'a' + random.bounded(4) : 'A' + random.bounded(4));
            p.add(name.toStdString());
            expected.emplace_back(name, i + 1);
        }
        QCollator collator(QLocale().collation());
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
        const auto names = p.column("FileName");
        const auto ids = p.column("RecId");
        for (size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(QString::fromStdString(names[i]), expected[i].first);
            QCOMPARE(ids[i], std::to_string(expected[i].second));
        }
        for (size_t i = 0; i < expected.size(); i += 97) {
            QVERIFY(p.table.Locate("FileName", expected[i].first.toStdString()));
            QCOMPARE(QString::fromStdString(p.current()), expected[i].first);
        }
        // Deleting from the middle keeps the order and the count.
        p.table.First();
        for (int i = 0; i < 1500; ++i) {
            p.table.MoveTo(static_cast<int>(random.bounded(p.table.RecordCount())));
            p.table.Delete();
        }
        QCOMPARE(p.table.RecordCount(), 1500);
        const auto left = p.column("FileName");
        for (size_t i = 1; i < left.size(); ++i)
            QVERIFY(collator.compare(QString::fromStdString(left[i - 1]), QString::fromStdString(left[i])) <= 0);
    }

    // Records posted while controls are disabled take their places later, in
    // one go; what any read sees is the same as with records placed one by
    // one: the order, the numbers, the current record after each post, and
    // lookups. Reads come after every post (a few records into many), every
    // 50th, or only at the end (one sort for the whole fill). Names are short
    // words, or "mm:ss" times with many repeats, as a lyric table holds.
    void disabledFillReadsAsDirectFill_data()
    {
        QTest::addColumn<int>("before");   // records posted with controls on first
        QTest::addColumn<int>("posted");
        QTest::addColumn<int>("readEvery");   // 0: only at the end
        QTest::addColumn<bool>("times");
        QTest::newRow("fill, read at the end") << 0 << 3000 << 0 << false;
        QTest::newRow("fill, read every 50") << 0 << 3000 << 50 << false;
        QTest::newRow("few into many, read each") << 2000 << 40 << 1 << false;
        QTest::newRow("many into some, read at the end") << 300 << 3000 << 0 << false;
        QTest::newRow("times: fill, read at the end") << 0 << 3000 << 0 << true;
        QTest::newRow("times: many into some, read at the end") << 300 << 3000 << 0 << true;
        QTest::newRow("times: few into many, read each") << 2000 << 40 << 1 << true;
    }
    void disabledFillReadsAsDirectFill()
    {
        QFETCH(int, before);
        QFETCH(int, posted);
        QFETCH(int, readEvery);
        QFETCH(bool, times);
        Playlist direct;
        Playlist deferred;
        QRandomGenerator random(7);
        auto name = [&] {
            if (times) {
                char t[16];
                const int v = random.bounded(400);   // seconds digits run to 99: still well-formed
                std::snprintf(t, sizeof t, "%02d:%02d", v / 100, v % 100);
                return std::string(t);
            }
            QString n;
            for (int c = random.bounded(1, 6); c > 0; --c)
                n += QChar(random.bounded(2) ? 'a' + random.bounded(3) : 'A' + random.bounded(3));
            return n.toStdString();
        };
        for (int i = 0; i < before; ++i) {
            const std::string n = name();
            direct.add(n, "/m/" + std::to_string(i));
            deferred.add(n, "/m/" + std::to_string(i));
        }
        deferred.table.DisableControls();
        for (int i = 0; i < posted; ++i) {
            const std::string n = name();
            direct.add(n, "/m/" + std::to_string(before + i));
            deferred.add(n, "/m/" + std::to_string(before + i));
            QCOMPARE(deferred.table.RecordCount(), direct.table.RecordCount());
            if (readEvery && i % readEvery == 0) {
                QCOMPARE(deferred.table.RecNo(), direct.table.RecNo());
                QCOMPARE(deferred.current("FileName2"), direct.current("FileName2"));
            }
        }
        QCOMPARE(deferred.table.RecNo(), direct.table.RecNo());
        QCOMPARE(deferred.current("FileName2"), direct.current("FileName2"));
        QCOMPARE(deferred.column("FileName2"), direct.column("FileName2"));
        QCOMPARE(deferred.column("RecId"), direct.column("RecId"));
        const std::string key = direct.column("FileName")[direct.table.RecordCount() / 2];
        QVERIFY(deferred.table.Locate("FileName", key));
        QVERIFY(direct.table.Locate("FileName", key));
        QCOMPARE(deferred.table.RecNo(), direct.table.RecNo());
        deferred.table.EnableControls();
        QCOMPARE(deferred.column("FileName2"), direct.column("FileName2"));
    }

    // Well-formed "mm:ss" IDs are ordered bytewise, the others by collation:
    // mixed together they stand as the collation alone orders them, in the
    // user's locale or a Chinese one, and each is found again.
    void lyricIdsOrderAsCollation_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("zh_TW") << "zh_TW";
        QTest::newRow("sv_SE") << "sv_SE";
    }
    void lyricIdsOrderAsCollation()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        struct Restore {
            ~Restore() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
        } restore;
        std::vector<std::string> ids{"00:12", "01:30", "10:00", "99:59", "00:00", "59:07", "ti:Ra", "1:05]",
                                     " [00:", "b[cd",  "0",     "",      "00:1",  "00:12.", "0a:12", "][00:",
                                     "00.12", "A0:00", "a0:00", "\xef\xbc\x90\xef\xbc\x90:12"};
        QRandomGenerator random(3);
        for (int i = 0; i < 300; ++i) {
            char id[6];
            std::snprintf(id, sizeof id, "%02u:%02u", random.bounded(100u), random.bounded(60u));
            ids.push_back(id);
        }
        TdxMemData lyrics(nullptr);
        lyrics.AddStringField("ID", 12, "ID", 12);
        lyrics.SetSortedField("ID");
        lyrics.Open();
        lyrics.DisableControls();
        for (const std::string& id : ids) {
            lyrics.Append();
            lyrics.FieldByName("ID")->SetAsString(id);
            lyrics.Post();
        }
        lyrics.EnableControls();
        QCollator collator{QLocale(locale)};
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::vector<std::string> expected = ids;
        std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
        });
        std::vector<std::string> stored;
        for (int row = 0; row < lyrics.RecordCount(); ++row)
            stored.push_back(lyrics.Value(row, 1));
        QCOMPARE(stored, expected);
        for (const std::string& id : ids) {
            QVERIFY(lyrics.Locate("ID", id));
            QCOMPARE(lyrics.FieldByName("ID")->AsString(), id);
        }
    }

    // The lyric table: its order comes from ID, whatever the order of posting.
    void lyricTableOrder()
    {
        TdxMemData lyrics(nullptr);
        lyrics.AddStringField("ID", 12, "ID", 12);
        lyrics.AddStringField("Desc", 120, "Desc", 120);
        lyrics.SetSortedField("ID");
        lyrics.Open();
        for (const auto& [id, desc] : std::vector<std::pair<std::string, std::string>>{{"01:00", "B"}, {"00:30", "A"}}) {
            lyrics.Append();
            lyrics.FieldByName("ID")->SetAsString(id);
            lyrics.FieldByName("Desc")->SetAsString(desc);
            lyrics.Post();
        }
        lyrics.First();
        QCOMPARE(lyrics.FieldByName("Desc")->AsString(), std::string("A"));
        QVERIFY(lyrics.Locate("ID", "01:00"));
        QCOMPARE(lyrics.FieldByName("Desc")->AsString(), std::string("B"));
        QVERIFY(!lyrics.Locate("ID", "01:0"));
    }

    // Whatever the order of the writes to an appended record (in field
    // order, skipping a field, backwards, one field twice), reads before the
    // post see the last value written, cut to the field's size, and the
    // record keeps exactly those values; a cancelled record leaves nothing
    // behind for the next one.
    void writesInAnyOrder_data()
    {
        QTest::addColumn<QStringList>("writes");   // "field=value", in order
        QTest::newRow("in order") << QStringList{"FileName=b", "FileLeng=03:00", "FileName2=/b.mp3"};
        QTest::newRow("skipping") << QStringList{"FileName=b", "FileName2=/b.mp3"};
        QTest::newRow("backwards") << QStringList{"FileName2=/b.mp3", "FileLeng=03:00", "FileName=b"};
        QTest::newRow("twice") << QStringList{"FileName=x", "FileLeng=03:00", "FileName=b", "FileLeng=04:00"};
        QTest::newRow("last twice") << QStringList{"FileName=b", "FileName2=/x", "FileName2=/b.mp3"};
        QTest::newRow("cut") << QStringList{"FileName=" + QString(50, 'n'), "FileLeng=1234567"};
        QTest::newRow("none") << QStringList{};
    }
    void writesInAnyOrder()
    {
        QFETCH(QStringList, writes);
        const char* const fields[] = {"FileName", "FileLeng", "FileName2"};
        Playlist p;
        p.add("a", "/a.mp3");
        for (const bool cancel : {true, false}) {
            p.table.Append();
            std::map<std::string, std::string> expected;
            for (const QString& write : writes) {
                const std::string field = write.section('=', 0, 0).toStdString();
                const std::string value = write.section('=', 1).toStdString();
                p.table.FieldByName(field)->SetAsString(value);
                expected[field] = value.substr(0, static_cast<size_t>(p.table.FieldByName(field)->Size()));
                for (const char* f : fields)
                    QCOMPARE(p.table.FieldByName(f)->AsString(), expected[f]);
            }
            if (cancel) {
                p.table.Cancel();
                QCOMPARE(p.table.RecordCount(), 1);
                continue;
            }
            p.table.Post();
            QCOMPARE(p.table.RecordCount(), 2);
            for (int row = 0; row < 2; ++row) {
                const bool posted = p.table.Value(row, 0) == "2";
                for (const char* f : fields) {
                    const std::string value = p.table.Value(row, p.table.FieldByName(f)->Index());
                    QCOMPARE(value, posted ? expected[f] : std::string(f) == "FileName" ? "a"
                                                       : std::string(f) == "FileName2" ? "/a.mp3" : "");
                }
            }
        }
    }

    // A varied corpus (case, accents, composed and decomposed spellings,
    // punctuation, digits, CJK, invalid bytes, long names) stands in the table
    // exactly as QCollator's own keys order it, posting order kept among
    // equals, in a bulk fill and one by one alike.
    void orderMatchesQCollator_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char* name : {"en_US", "zh_TW", "sv_SE", "de_DE", "ja_JP", "C"})
            QTest::newRow(name) << name;
    }
    void orderMatchesQCollator()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(locale == "C" ? QLocale::c() : QLocale(locale));
        struct Restore {
            ~Restore() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
        } restore;
        std::vector<std::string> names{
            "apple", "Apple", "APPLE", "\xc3\xa9t\xc3\xa9", "e\xcc\x81te\xcc\x81", "ete", "Ete", "\xc3\xa9te",
            "\xc3\xa5ngest", "\xc3\xa4ngel", "\xc3\xb6l", "zebra", "Zoo", "a-b", "a b", "ab", "a_b", "a.b",
            "track 2", "track 10", "track 02", "", " ", "-", "\xe5\x91\xa8\xe6\x9d\xb0\xe5\x80\xab",
            "\xe5\xbc\xb5\xe5\xad\xb8\xe5\x8f\x8b", "\xe4\xb8\x80", "\xe3\x81\x82", "\xe3\x82\xa2",
            "\xef\xbc\xa1", "\xff\xfe bad", "\xc3 cut", "x\x80y", "\xf0\x9f\x8e\xb5 note",
            "\xef\xbf\xbd", "stra\xc3\x9f" "e", "strasse", "\xc5\x93uvre", "oeuvre", "ǅ", "DŽ", "dž"};
        names.push_back(std::string(39, 'm') + "b");
        names.push_back(std::string(39, 'm') + "a");
        QRandomGenerator random(7);
        for (int i = 0; i < 400; ++i) {
            const std::string& a = names[random.bounded(static_cast<quint32>(names.size()))];
            const std::string& b = names[random.bounded(static_cast<quint32>(names.size()))];
            names.push_back((a.substr(0, a.size() / 2) + b.substr(b.size() / 2)).substr(0, 40));   // the field's size
        }
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::vector<QCollatorSortKey> keys;
        for (const std::string& name : names)
            keys.push_back(collator.sortKey(FromSystemBytes(name)));
        std::vector<size_t> order(names.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
        std::vector<std::string> expected;
        for (const size_t i : order)
            expected.push_back(names[i] + " #" + std::to_string(i + 1));

        for (const bool bulk : {true, false}) {
            Playlist p;
            if (bulk)
                p.table.DisableControls();
            for (const std::string& name : names)
                p.add(name);
            if (bulk)
                p.table.EnableControls();
            const auto stored = p.column("FileName");
            const auto ids = p.column("RecId");
            std::vector<std::string> got;
            for (size_t i = 0; i < stored.size(); ++i)
                got.push_back(stored[i] + " #" + ids[i]);
            QCOMPARE(toQt(got), toQt(expected));
        }
    }
};

QTEST_MAIN(TestMemData)
#include "tst_memdata.moc"
