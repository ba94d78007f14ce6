// The slider, timer, idle event and error report the window stands on.
#include "platform/base/Application.h"
#include "platform/base/ApplicationEvents.h"
#include "platform/base/CodePage.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Panel.h"
#include "platform/base/TextFile.h"
#include "platform/base/Timer.h"
#include "platform/base/TrackBar.h"
#include "tests/platform/base/ApplicationTestMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <clocale>
#include <fstream>

namespace {
// Receives the QEvent::User events that the idle tests post and runs onEvent for each of them;
// every other event type is left to QObject's own handling.
struct Counter : QObject {
    std::function<void()> onEvent;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // onEvent must be set before any User event arrives, because an empty std::function throws
        // std::bad_function_call when called.
        onEvent();
        return true;
    }
};

// Runs a nested event loop for ms milliseconds so that posted events, timers and idle passes all
// get processed; the single-shot timer has the loop as its context object, so it quits only this
// loop.
void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
}  // namespace

// Lines cut one byte at a time: the reference for the faster walk.
static std::vector<std::string> referenceLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // The walk fixes these rules: "\n", "\r" and the pair "\r\n" each end one line, so "a\r\nb"
    // gives "a","b" while "a\n\rb" gives "a","","b"; empty text gives no lines at all.
    while (at < text.size()) {
        size_t stop = at;
        while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r')
            ++stop;
        lines.push_back(text.substr(at, stop - at));
        // Text that ends without a break keeps its last piece here; text that ends with a break
        // stops at the loop test instead, so "ab\n" gives only "ab" and never a trailing empty
        // line.
        if (stop == text.size())
            break;
        // Only "\r" followed by "\n" skips two bytes; a lone "\r" at the very end skips one byte
        // and ends the walk.
        at = stop + (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

class TestPlatformBase : public QObject {
    Q_OBJECT
private slots:
    void linesAreCutAtEveryBreakWherever();
    void readStopsAtNulAndLimitPastTheFirstBlock();
    void trackBarWrites_data();
    void trackBarWrites();
    void trackBarUserInputAlwaysReports();
    void timerEnabledActsOnlyOnChange();
    void timerErrorIsReportedAndTimerGoesOn();
    void idleOncePerEmptiedQueue();
    void idleNotWhileBusyAndNoSpin();
    void panelCaptionKeepsBytes();
    void errorBoxShowsSystemCodePage();
    void closeHandlerErrorOfAnyKindKeepsForm();
    void textTheCodePageCannotHoldBecomesOneMarkPerCharacter();
};

// Each row: range and position to start from, one write, and what follows.
void TestPlatformBase::trackBarWrites_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expectedPosition");
    QTest::addColumn<int>("expectedMax");
    QTest::addColumn<int>("changes");

    QTest::newRow("position moves") << 100 << 0 << "Position" << 8 << 8 << 100 << 1;
    QTest::newRow("same position runs nothing") << 100 << 8 << "Position" << 8 << 8 << 100 << 0;
    // With max 100, a write of 250 stores 100 and reports once; the next row writes the same 250
    // while already at 100, so the clamped value equals the held one and nothing is reported,
    // which means reports follow the clamped value and not the written one.
    QTest::newRow("above max clamps") << 100 << 0 << "Position" << 250 << 100 << 100 << 1;
    QTest::newRow("clamped to where it is") << 100 << 100 << "Position" << 250 << 100 << 100 << 0;
    QTest::newRow("negative clamps to 0") << 100 << 50 << "Position" << -5 << 0 << 100 << 1;
    // Lowering Max to 30 under position 80 pulls the position down to 30 and counts as one change;
    // raising Max to 300000 leaves 80 and reports nothing; a Max of -1, below the minimum, is
    // dropped and Max stays 100.
    QTest::newRow("max below position pulls it down") << 100 << 80 << "Max" << 30 << 30 << 30 << 1;
    QTest::newRow("max above position is no change") << 100 << 80 << "Max" << 300000 << 80 << 300000 << 0;
    QTest::newRow("max below min is ignored") << 100 << 80 << "Max" << -1 << 80 << 100 << 0;
}

void TestPlatformBase::trackBarWrites()
{
    QFETCH(int, max);
    QFETCH(int, position);
    QFETCH(QString, write);
    QFETCH(int, value);
    QFETCH(int, expectedPosition);
    QFETCH(int, expectedMax);
    QFETCH(int, changes);

    TTrackBar bar;
    bar.SetMax(max);
    bar.SetPosition(position);
    int changed = 0;
    int seenInHandler = -1;
    // The handler is hooked only after the start state is set, so only the row's own write is
    // counted; it also records Position to show that the stored value is already updated when the
    // handler runs.
    bar.OnChange = [&](TObject*) {
        ++changed;
        seenInHandler = bar.Position();
    };
    if (write == "Position")
        bar.SetPosition(value);
    else
        bar.SetMax(value);

    QCOMPARE(bar.Position(), expectedPosition);
    QCOMPARE(bar.Max(), expectedMax);
    QCOMPARE(changed, changes);
    if (changes)
        QCOMPARE(seenInHandler, expectedPosition);
    QCOMPARE(bar.value(), expectedPosition);   // the control shows the stored place
}

void TestPlatformBase::trackBarUserInputAlwaysReports()
{
    TTrackBar bar;
    bar.SetMax(100);
    bar.setPageStep(10);
    bar.resize(200, 22);
    bar.show();
    std::vector<int> seen;
    bar.OnChange = [&](TObject*) { seen.push_back(bar.Position()); };

    bar.setFocus();
    // After SetMax(100) the bar starts at 0, so one Right key moves it a single step to 1 and the
    // handler sees 1.
    QTest::keyClick(&bar, Qt::Key_Right);
    QCOMPARE(seen, std::vector<int>({1}));
    // A key that cannot move the thumb any further still reports.
    bar.SetPosition(100);
    seen.clear();
    // Already at 100, the key cannot move the thumb, yet the handler runs once with 100; this
    // differs from the programmatic writes, where an unchanged value is silent.
    QTest::keyClick(&bar, Qt::Key_Right);
    QCOMPARE(seen, std::vector<int>({100}));

    // A wheel step is a user move too.
    seen.clear();
    bar.SetPosition(50);
    seen.clear();
    // One wheel notch of -120 on the vertical delta is sent straight to the bar; the test asks
    // only that the position left 50 and that the last report matches where it ended, not how far
    // it moved.
    QWheelEvent wheel(QPointF(100, 10), bar.mapToGlobal(QPointF(100, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bar, &wheel);
    QVERIFY(!seen.empty());
    QCOMPARE(seen.back(), bar.Position());
    QVERIFY(bar.Position() != 50);
}

void TestPlatformBase::timerEnabledActsOnlyOnChange()
{
    TTimer timer(nullptr);
    // A new timer has a 1000 ms interval, and while disabled RemainingTime gives -1.
    QCOMPARE(timer.Interval(), 1000);
    timer.SetEnabled(false);
    QCOMPARE(timer.RemainingTime(), -1);

    timer.SetEnabled(true);
    // After about 300 ms the remaining time must be under 900, which leaves 200 ms of slack for a
    // slow run.
    QTest::qWait(300);
    const int left = timer.RemainingTime();
    QVERIFY2(left >= 0 && left < 900, "a running timer counts down");
    timer.SetEnabled(true);   // no change: the period goes on
    QVERIFY(timer.RemainingTime() <= left);

    timer.SetEnabled(false);
    timer.SetEnabled(true);   // a fresh period
    // Turning the timer off and on starts a whole new 1000 ms period, so more than 900 ms remain
    // right after.
    QVERIFY(timer.RemainingTime() > 900);
}

void TestPlatformBase::timerErrorIsReportedAndTimerGoesOn()
{
    std::vector<std::string> reports;
    // Error reports go to this lambda instead of a message box, so the thrown message can be read
    // without a dialog; the test resets the report at its end.
    TApplication::SetErrorReport([&](const std::string& m) { reports.push_back(m); });
    TTimer timer(nullptr);
    timer.SetInterval(20);
    int ticks = 0;
    // Each tick throws; the test expects the timer to catch the error, pass its message to the
    // error report and keep running.
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        throw EMCIDeviceError("No MCI device open");
    };
    // QTRY_VERIFY keeps processing events until two ticks have run, which shows the first throw
    // did not stop the timer.
    QTRY_VERIFY(ticks >= 2);
    QVERIFY(timer.Enabled());
    QCOMPARE(reports.front(), std::string("No MCI device open"));
    TApplication::SetErrorReport(nullptr);
}

void TestPlatformBase::idleOncePerEmptiedQueue()
{
    // OnIdle is expected to run once each time the event queue runs empty, with done already true
    // when it is entered.
    TApplicationEvents events(nullptr);
    int idle = 0;
    events.OnIdle = [&](TObject*, bool& done) {
        QVERIFY(done);   // set before every call
        ++idle;
    };
    runLoopFor(50);   // settle

    Counter target;
    int handled = 0;
    int idleDuringBatch = 0;
    const int idleBefore = idle;
    // Adds up the idle passes seen at each handled event; any idle pass in the middle of the batch
    // makes the sum non-zero.
    target.onEvent = [&] {
        ++handled;
        idleDuringBatch += idle - idleBefore;
    };
    // All 50 events are queued before the loop runs, so they form a single batch.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    runLoopFor(200);

    QCOMPARE(handled, 50);
    QCOMPARE(idleDuringBatch, 0);   // no pass until the whole batch is handled
    // The batch, then the timer that ends the wait: a couple of passes, not a spin.
    QVERIFY2(idle - idleBefore >= 1 && idle - idleBefore <= 4, qPrintable(QString::number(idle - idleBefore)));
}

void TestPlatformBase::idleNotWhileBusyAndNoSpin()
{
    TApplicationEvents events(nullptr);
    int idle = 0;
    events.OnIdle = [&](TObject*, bool&) { ++idle; };
    runLoopFor(20);

    Counter target;
    int idleSeenWhileBusy = -1;
    // Blocks for 100 ms inside an event handler; an idle pass counted during that time would mean
    // idle is raised while the queue is not empty.
    target.onEvent = [&] {
        const int before = idle;
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 100) {
        }
        idleSeenWhileBusy = idle - before;
    };
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    const int before = idle;
    runLoopFor(500);
    QCOMPARE(idleSeenWhileBusy, 0);
    // Over 500 ms with only the loop's end timer pending, more than four idle passes would mean
    // the loop keeps waking itself instead of waiting.
    QVERIFY2(idle - before <= 4, "a quiet loop waits instead of raising idle again and again");
}

void TestPlatformBase::panelCaptionKeepsBytes()
{
    TPanel panel;
    panel.setText("00:00");   // as the stored form sets it
    QCOMPARE(panel.Caption(), std::string("00:00"));
    // SetCaption takes UTF-8 bytes; the checks show the same bytes coming back through Caption and
    // the matching characters appearing in the widget's text.
    panel.SetCaption("\xe6\x9a\xab\xe5\x81\x9c Paused");
    QCOMPARE(panel.Caption(), std::string("\xe6\x9a\xab\xe5\x81\x9c Paused"));
    QCOMPARE(panel.text(), QString::fromUtf8("暫停 Paused"));
}

// A message names files in the locale's code page; the box must show the
// characters, not the bytes read as UTF-8.
void TestPlatformBase::errorBoxShowsSystemCodePage()
{
    if (!std::setlocale(LC_ALL, "zh_TW.BIG5"))
        QSKIP("the zh_TW.BIG5 locale is not generated here");
    QString shown;
    QTimer closer;
    // ReportError shows a modal box and returns only once the box closes, so a repeating timer
    // polls for the active modal QMessageBox, records its text and dismisses it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(10);
    ReportError("\xC0\xC9\xAE\xD7");   // "檔案" in Big5
    // The locale is restored before the compare, because a failing QCOMPARE returns at once and
    // would otherwise leave Big5 in place for later tests.
    std::setlocale(LC_ALL, "C.UTF-8");
    QCOMPARE(shown, QString::fromUtf8("檔案"));
}

void TestPlatformBase::closeHandlerErrorOfAnyKindKeepsForm()
{
    std::vector<std::string> reports;
    TApplication::SetErrorReport([&](const std::string& m) { reports.push_back(m); });
    TForm form;
    // A thrown int, which is not a std::exception, must still be caught: the report reads "Unknown
    // error", close() returns false and the form stays shown.
    form.OnClose = [](TObject*, TCloseAction&) { throw 42; };
    form.show();
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QCOMPARE(reports, std::vector<std::string>{"Unknown error"});
    TApplication::SetErrorReport(nullptr);
}

void TestPlatformBase::textTheCodePageCannotHoldBecomesOneMarkPerCharacter()
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "zh_TW.BIG5"))
        QSKIP("the zh_TW.BIG5 locale is not generated here");
    // "歌" is BA 71 in Big5; the emoji has no Big5 form.
    const std::string bytes = ToSystemBytes(QString::fromUtf8("a\xF0\x9F\x98\x80\xE6\xAD\x8C"));
    // The saved locale is restored before comparing, since a failing QCOMPARE leaves the test at
    // once.
    std::setlocale(LC_ALL, before.c_str());
    // The emoji is one character made of two UTF-16 units, yet it becomes a single "?"; the
    // character after it keeps its two Big5 bytes.
    QCOMPARE(bytes, std::string("a?\xBA\x71"));
}

// Expands to a main that creates TApplication before the test slots run.
PLAYER_TEST_MAIN(TestPlatformBase)
#include "tst_platform_base.moc"

// Breaks of every kind at every offset around the wide steps of the walk,
// in long lines, with bytes either side that only look near a break.
void TestPlatformBase::linesAreCutAtEveryBreakWherever()
{
    // Six break shapes, 40 offsets and five fill bytes give 1200 texts; each is checked with both
    // NextLine and SplitLines against referenceLines.
    for (const std::string brk : {"\n", "\r", "\r\n", "\n\r", "\r\r", "\n\n"})
        for (size_t offset = 0; offset < 40; ++offset)
            for (const char fill : {'x', '\x0b', '\x0e', '\x8d', '\x8a'}) {
                // Each text holds offset fill bytes, a break, 33 fill bytes, a second break, two
                // non-ASCII bytes and offset % 17 more fill bytes; for example, offset 5 with
                // "\r\n" puts the breaks at bytes 5 and 40.
                const std::string text = std::string(offset, fill) + brk + std::string(33, fill) + brk +
                                         "\xA4\x5D" + std::string(offset % 17, fill);
                size_t at = 0;
                std::string_view line;
                std::vector<std::string> walked;
                // NextLine moves at past each line and its break, and returns false when no line
                // is left; each view is copied into a string before the next call.
                while (NextLine(text, at, line))
                    walked.emplace_back(line);
                const std::vector<std::string> expected = referenceLines(text);
                QCOMPARE(walked, expected);
                QCOMPARE(SplitLines(text), expected);
            }
    // Empty input gives no lines, and a 20-byte line followed by a single "\r" gives that line
    // alone, with no empty line after it.
    QCOMPARE(SplitLines(""), std::vector<std::string>{});
    QCOMPARE(SplitLines(std::string(20, 'a') + "\r"), std::vector<std::string>{std::string(20, 'a')});
}

// The read goes straight into a string sized by the file: a NUL and the
// limit must still end it where they did, also beyond 64 KiB.
void TestPlatformBase::readStopsAtNulAndLimitPastTheFirstBlock()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.txt").toStdString();
    std::string big(200000, 'a');
    big[150000] = '\0';
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << big;
    // With no limit, the read stops at the NUL byte at offset 150000, well past the first 64 KiB.
    QCOMPARE(ReadTextFile(path), std::string(150000, 'a'));
    // With a limit of 100000 the result is longer than the limit, so a caller can tell that the
    // file went past it.
    QVERIFY(ReadTextFile(path, 100000).size() > 100000);   // more than the limit shows the excess
    QCOMPARE(ReadTextFile(path, 150000), std::string(150000, 'a'));
    // Truncates the file to zero bytes; reading the empty file, with no limit or with a limit of
    // 0, gives an empty string.
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    QCOMPARE(ReadTextFile(path), std::string());
    QCOMPARE(ReadTextFile(path, 0), std::string());
}
