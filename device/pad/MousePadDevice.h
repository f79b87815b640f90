#pragma once
// The lit mouse pad (kind 3), on its cable only: 15 light zones and no keys. Its settings on the
// device are one light record; its page shows the pad, the profile bar and the lighting editor.
// It reads the record when the pad says its light changed, writes it with every light change and
// animates the pad's effects on the picture.
#include "device/pad/MousePadEffects.h"
#include "device/pad/MousePadRecords.h"
#include "device/UsbDevice.h"
#include "profile/BasicProfiledata.h"

#include <memory>
#include <mutex>
#include <vector>

namespace q9 {

class CTarvenixMousePadDevice : public CTarvenixUSBDevice {
    Q_OBJECT
public:
    explicit CTarvenixMousePadDevice(QWidget* parent = nullptr);
    ~CTarvenixMousePadDevice() override;
    ui::Control* getInterface(const QString& className) override;

    void bindPageControls() override { buildPage(); }
    void buildPage();
    int applyProfileLight() override;
    void syncFromDevice() override;
    void readSettings() override;
    void pollPower() override;
    void refreshPage() override;
    void setLightState(const LightInfoRecord& state) override;

    // The record as held: effect as its row in the effect list, speed as chosen.
    const PadRecord& record() const { return record_; }
    CBasicProfiledata& profile() { return profile_; }

protected:
    // The headset keeps its profile in a document with a section of its own, and shows the pad's
    // effects on its own zones.
    CTarvenixMousePadDevice(QWidget* parent, std::unique_ptr<CBasicProfiledata> document, pad::PadEffects effects);
    CBasicProfiledata* document() override { return &profile_; }
    void takeProfileSection(const std::wstring& path) override;
    SettingsRecord settingsRecord(int slot, uint8_t firstByte) override;
    // The profile's section was just taken into the document (a profile chosen, the default).
    virtual void sectionTaken() {}
    // Whether the zones of the profile's list show their own animation over this effect row.
    virtual bool zonesOver(uint8_t row) const
    {
        Q_UNUSED(row);
        return true;
    }
    void onDeviceEvent(uint16_t code, bool cableReader) override;
    uint16_t eventCode(HidTransport& reader, const uint8_t* report, size_t length) override;
    const char* readerExitTrace() const override { return "MS设备同步线程设定退出"; }
    int stepPreview(int64_t now) override;

private:
    // Runs the light state's effect once; false when it is a still picture.
    bool stepEffect(const LightInfoRecord& s, int64_t now);

    std::unique_ptr<CBasicProfiledata> document_;
    CBasicProfiledata& profile_;
    PadRecord record_{};
    uint8_t padProfile_ = 0; // the on-board profile the pad was on when its record was read
    // The pad's own effects and zone list, stepped by the preview thread.
    std::mutex effectsMutex_;
    pad::PadEffects effects_;
    uint8_t effectShown_ = 255;
    int passes_ = 0;
};

} // namespace q9
