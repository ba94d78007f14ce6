#pragma once
// A mixer device for tests: a speakers line with the controls a test lists,
// which keeps the values written and reports them back, and logs every write.
#include "platform/mixer/MixerDevice.h"

#include <array>
#include <map>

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
    void RemoveSpeakersLine() { hasLine_ = false; }

    // A control's stored values, as if set outside the program.
    void SetLevels(DWORD controlId, DWORD left, DWORD right) { values_[controlId] = {left, right}; }
    std::array<DWORD, 2> Levels(DWORD controlId) const;
    bool Muted(DWORD controlId = kMuteId) const { return Levels(controlId)[0] != 0; }

    const std::vector<Write>& Writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }

    std::string Name() const override { return "Test mixer"; }
    std::optional<MixerLineInfo> SpeakersLine() override;
    MMRESULT GetValues(DWORD controlId, std::span<DWORD> values) override;
    MMRESULT SetValues(DWORD controlId, std::span<const DWORD> values) override;

private:
    bool hasLine_ = true;
    std::vector<MixerControlInfo> controls_;
    std::map<DWORD, std::array<DWORD, 2>> values_;
    std::vector<Write> writes_;
};
