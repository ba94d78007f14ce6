#pragma once
// A mixer device for tests: a speakers line with the controls a test lists,
// which keeps the values written and reports them back, and logs every write.
// It can be held, as a stalled sound server holds a call, and can report its
// connection lost. Safe to use from the test thread while the mixer's worker
// calls it.
#include "platform/mixer/MixerDevice.h"

#include <array>
#include <condition_variable>
#include <map>
#include <mutex>

class TestMixer final : public MixerDevice {
public:
    struct Write {
        DWORD controlId;
        std::vector<DWORD> values;
        bool operator==(const Write&) const = default;
    };

    static constexpr DWORD kLineId = 7;
    static constexpr DWORD kVolumeId = 11;
    static constexpr DWORD kMuteId = 12;

    // A speakers line with one volume control and one mute control.
    TestMixer();
    // A speakers line with the given controls, in line order.
    explicit TestMixer(std::vector<MixerControlInfo> controls);

    // Makes the device report no speakers line.
    void RemoveSpeakersLine();

    // A control's stored values, as if set outside the program.
    void SetLevels(DWORD controlId, DWORD left, DWORD right);
    std::array<DWORD, 2> Levels(DWORD controlId) const;
    bool Muted(DWORD controlId = kMuteId) const { return Levels(controlId)[0] != 0; }

    std::vector<Write> Writes() const;
    void ClearWrites();

    // While held, every value call waits until Release.
    void Hold();
    void Release();
    // Value calls waiting in Hold, or already past it, since the last Hold.
    int HeldCalls() const;
    // From now on every value call reports the connection lost.
    void Lose();

    std::string Name() const override { return "Test mixer"; }
    std::optional<MixerLineInfo> SpeakersLine() override;
    MMRESULT GetValues(DWORD controlId, std::span<DWORD> values) override;
    MMRESULT SetValues(DWORD controlId, std::span<const DWORD> values) override;

private:
    // Waits while held; false when the connection is lost.
    bool Enter(std::unique_lock<std::mutex>& guard);

    mutable std::mutex lock_;
    std::condition_variable released_;
    bool held_ = false;
    int heldCalls_ = 0;
    bool lost_ = false;
    bool hasLine_ = true;
    std::vector<MixerControlInfo> controls_;
    std::map<DWORD, std::array<DWORD, 2>> values_;
    std::vector<Write> writes_;
};
