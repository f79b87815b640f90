#pragma once
// The keyboard's firmware as the host sees it over the vendor protocol, on its cable (0x505B) and
// through its 2.4 GHz receiver (0x50EC): key block and LED block, the settings area, five pages of
// custom key colours, the host light stream and host light control, the battery on the receiver.
#include "sim/VendorDevice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace q9::sim {

class KeyboardEmulator final : public VendorDevice {
public:
    static constexpr uint16_t kVid = 0x320F;
    static constexpr uint16_t kCablePid = 0x505B;
    static constexpr uint16_t kReceiverPid = 0x50EC;
    static constexpr int kColourPages = 5;
    static constexpr size_t kPageStride = 512;

    // One key of the board: its factory action and where it sits (row 0 at the top).
    struct Key {
        std::array<uint8_t, 3> action;
        int row, column;
    };

    explicit KeyboardEmulator(std::shared_ptr<SimBus> bus, std::string name = "keyboard");

    void plugCable() { plug({"cable", kCablePid, false}); }
    void unplugCable() { unplug("cable"); }
    void plugReceiver() { plug({"receiver", kReceiverPid, true}); }
    void unplugReceiver() { unplug("receiver"); }

    // The board as the firmware scans it: device key k is keys()[k]; its LED is ledBlock()[k].
    const std::vector<Key>& keys() const { return keys_; }
    std::vector<uint8_t> ledBlock() const;
    // Device memory, for tests.
    std::vector<uint8_t> settingsMemory() const { return bytesOf(settings_); }
    // The settings as the keyboard's own keys leave them.
    void setSettingsMemory(const std::vector<uint8_t>& memory);
    std::vector<uint8_t> keyBlock(int profile) const { return blockOf(keyBlocks_, profile); }
    std::vector<uint8_t> colourPage(int page) const; // 3 bytes per LED
    std::vector<uint8_t> macroMemory() const { return bytesOf(macro_); }
    // The last whole frame of the host light stream (3 bytes per LED) and how many came.
    std::vector<uint8_t> lastLightFrame() const;
    int lightFrames() const;
    // Frame chunks that came between a configuration's start (0x01) and its end (0x02).
    int frameChunksInTransaction() const;
    bool hostLightControl() const;
    // A key pressed or let go on the board: the event its firmware sends for the reactive effects.
    bool pressKey(int deviceKey, bool down);

protected:
    uint8_t execute(uint8_t code, uint16_t address, uint8_t length, const uint8_t* payload,
                    uint8_t* answerPayload) override;

private:
    static constexpr size_t kKeyBlockBytes = 512;
    static constexpr int kProfileSlots = 4;

    std::vector<Key> keys_;
    Area* leds_;
    Area* settings_;
    Area* keyBlocks_;
    Area* colours_;
    Area* macro_;
    std::vector<uint8_t> frame_, lastFrame_;
    int frames_ = 0;
    int chunksInTransaction_ = 0;
    bool hostLight_ = false;
};

} // namespace q9::sim
