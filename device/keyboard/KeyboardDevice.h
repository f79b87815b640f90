#pragma once
// The keyboard: on its cable (kind 1) or through its 2.4 GHz receiver (kind 9). Reads its key block
// with the LED of every key, shows and changes its lighting and typing options, keeps them in its
// profiles and writes its 45-byte settings record; polls the battery and reacts to its events.
#include "device/keyboard/KeyboardEffects.h"
#include "device/keyboard/KeyboardRecords.h"
#include "device/UsbDevice.h"
#include "profile/KeyboardProfiledata.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace q9 {

class CTarvenixKeyboardDevice : public CTarvenixUSBDevice {
    Q_OBJECT
public:
    static constexpr int kKeys = 170;
    static constexpr uint8_t kNoKey = 255;

    explicit CTarvenixKeyboardDevice(QWidget* parent = nullptr);
    ~CTarvenixKeyboardDevice() override;
    ui::Control* getInterface(const QString& className) override;

    void bindPageControls() override { buildPage(); }
    int noDeviceKey() const override { return kNoKey; }
    void buildPage();
    int applyProfileLight() override;
    void syncFromDevice() override;
    void linkOpened() override;
    void readSettings() override;
    void pollPower() override;
    int isReceiverLinkUp() override;
    void refreshPage() override;
    void loadAuxiliaryData() override;
    void showFunctionTab(int type) override;
    // The profile keeps the effect chosen; the keyboard (and its picture) may show a stand-in.
    void setLightState(const LightInfoRecord& state) override;
    LightInfoRecord chosenLight() const override { return profile_.GetLightInfo(); }
    // What the keyboard is given for the chosen light: where the host's frames cannot reach it
    // (through the receiver, or without host light control) a host-driven effect is replaced by a
    // static one of the same colour.
    LightInfoRecord onDevice(const LightInfoRecord& chosen) const;
    // The host's frames reach the keyboard: on its cable, with host light control on.
    bool canStream() const { return !command_->receiverMode() && hostLightControl(); }
    void lightControlChosen() override;
    void addLights(controls::LightFrame& frame) override;
    // On its cable with host light control on, the keyboard shows the frames of the host's
    // effects (audio, host colour) and of the effect shared by all devices.
    bool needsDeviceFrames() const override;
    FrameSent sendDeviceFrame() override;
    // Whether the effect of this row is computed by the host (frames only it can send).
    bool hostDrivenRow(uint8_t row) const { return row < 64 && (hostDrivenRows_ >> row & 1); }
    bool showsMusic() const { return command_->isOpen() && lightState().selectItem == kMusicRow; }
    static constexpr uint8_t kMusicRow = 29;
    // The first three values are the colour of the host-colour effect.
    void setAudioLevels(const int32_t* levels, int count) override;
    void setAudioAux(const int32_t* values, int count) override;

    // Custom colours (effect 20): five groups on the keyboard, kept in the profile too.
    static constexpr uint8_t kCustomColours = 20;
    static constexpr int kGroups = 5;
    // Reads the five pages from the keyboard into the profile.
    bool readColourGroups();
    // The picture shows the profile's selected group, which is written to the keyboard.
    void showColorGroup();
    // As showColorGroup, without selecting the group in the editor.
    void reloadColorGroup();
    // The typing rate and delay back to the default profile's.
    void resetRepeat();
    // The lighting editor chose group g.
    void setColorGroup(int g);
    // A key of the picture clicked while the custom colours are shown: it takes the light colour,
    // and the group is kept and written.
    void paintKeyColor(int key);
    void paintKeyColors(const std::vector<int>& keys);
    // The brush of the custom colours: the light colour, or off (dark).
    void setBrush(bool on) { brushOn_ = on; }
    bool brush() const { return brushOn_; }
    // Every key lit in the light colour, or dark; the group is kept and written.
    void fillKeyColors(bool on);
    int colourGroup() { return profile_.GetColorGroupIndex(); }

    // Typing options of the page; each ends in store, save and (for the device's own) write.
    void onRepeatRate(int value);
    void onRepeatDelay(int n);
    void onWinLock(bool on);
    void onWFlag(bool on);
    void onSixKey(bool on);
    void onReportRate(int n);

    // What the keyboard and its profile hold.
    const std::vector<uint8_t>& deviceKeyOf() const { return maps_.deviceKey; } // per picture key, 255: none
    const std::vector<uint8_t>& ledOf() const { return maps_.led; }
    KeyboardSystemRecord keyboardSystem() const { return system_; }
    int currentSlot() const { return currentSlot_; }
    CKeyboardProfiledata& profile() { return profile_; }

protected:
    CBasicProfiledata* document() override { return &profile_; }
    void takeProfileSection(const std::wstring& path) override;
    SettingsRecord settingsRecord(int slot, uint8_t firstByte) override;
    void settingsWritten() override { standInWritten_ = standInInRecord_; }
    bool readInfoAndKeyBlock() override;
    void onDeviceEvent(uint16_t code, bool cableReader) override;
    uint16_t eventCode(HidTransport& reader, const uint8_t* report, size_t length) override;
    const char* previewExitTrace() const override { return "KB灯光线程设定退出"; }
    int stepPreview(int64_t now) override;
    static int stepPeriod(const LightInfoRecord& s);
    int previewFrameMs() const override { return 160; } // 170 lights: six frames a second
    bool countsPasses(const LightInfoRecord& s) const override { return s.selectItem == 0 || s.selectItem == 19; }

private:
    // The lighting editor's effects: those the current link can show.
    void offerEffects();
    bool writeColourGroup(int g, const std::vector<KeyColor>& colours);
    void showColours(const std::vector<KeyColor>& colours);
    void storeSystemAndWrite(bool write);

    CKeyboardProfiledata profile_;
    KeyboardKeyMaps maps_{std::vector<uint8_t>(kKeys, kNoKey), std::vector<uint8_t>(kKeys, kNoKey)};
    KeyboardSystemRecord system_;
    int currentSlot_ = 0;
    uint8_t selectedGroup_ = 0; // byte 17 of the record, from event 0x11xy
    bool standInWritten_ = false; // the last record written holds a stand-in for the host's effect
    bool standInInRecord_ = false; // the same for the record last built
    std::atomic<uint64_t> hostDrivenRows_{0}; // rows of the effect list whose effect the host computes
    std::vector<KeyColor> groupColours_; // shown by effect 20; under lightListMutex_
    size_t frameLeds_ = 0; // LEDs of a host frame, from the device information; under effectsMutex_
    bool brushOn_ = true;
    std::atomic<uint32_t> hostColour_{0}; // red << 16 | green << 8 | blue
    // The keyboard's own effects, stepped by the preview thread and fed key presses by the event
    // readers; the key maps are read by the readers too.
    std::mutex effectsMutex_;
    keyboard::KeyboardEffects effects_;
    uint8_t effectShown_ = 255;      // after a failed frame the stream rests a while
};

} // namespace q9
