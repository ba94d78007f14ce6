#pragma once
// The real main window, built as the program builds it, headless: songs play
// through the null output (real MP3 decoding at real-time pace, no sound
// server), the speakers are a test mixer unless a test asks for the real one,
// and errors the window would show in a message box are collected instead.
#include "app/Unit1.h"
#include "platform/base/Application.h"
#include "platform/media/MediaPlayer.h"
#include "platform/mixer/MixerDevice.h"
#include "platform/media/NullOutput.h"
#include "platform/mixer/TestMixer.h"
#include "tests/platform/base/ApplicationTestMain.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct WindowFixture {
    enum class Speakers { TestMixer, System, None };

    explicit WindowFixture(Speakers speakers = Speakers::TestMixer)
        : WindowFixture(speakers, [] { return std::unique_ptr<TfrmMain>(ConstructForm(frmMain)); })
    {
    }

    // With a window of a class derived from the program's, built by `build`
    // (which must name it in frmMain before its create handler runs).
    WindowFixture(Speakers speakers, const std::function<std::unique_ptr<TfrmMain>()>& build)
    {
        TApplication::SetErrorReport([this](const std::string& message) { errors.push_back(message); });
        TMediaPlayer::SetOutputFactory([] { return std::make_unique<NullOutput>(); });
        if (speakers == Speakers::TestMixer) {
            mixer = std::make_shared<TestMixer>();
            ReplaceMixerDeviceForTests(mixer);
        } else if (speakers == Speakers::None) {
            ReplaceMixerDeviceForTests(nullptr);
        }
        replacedMixer_ = speakers != Speakers::System;
        form = build();
        form->show();
    }

    ~WindowFixture()
    {
        form.reset();
        frmMain = nullptr;
        if (replacedMixer_)
            ResetMixerDeviceForTests();
        TApplication::SetErrorReport(nullptr);
    }

    TfrmMain& window() { return *form; }

    // One pass of the idle handler, as the loop runs it once the queue is empty.
    void idlePass()
    {
        bool done = true;
        form->ApplicationEvents1Idle(nullptr, done);
    }

    // Runs the real message loop for a while: ticks, notices and idle passes.
    static void runLoop(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    std::vector<std::string> errors;
    std::shared_ptr<TestMixer> mixer;
    std::unique_ptr<TfrmMain> form;

private:
    bool replacedMixer_ = false;
};
