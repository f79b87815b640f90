/*
 * Emulates the keyboard's vendor firmware. The constructor lays out the board, its LED chain and
 * the device memory areas with their factory contents, execute serves the light-stream, power and
 * host-light commands, and the other methods let tests read or set that state. Device key numbers
 * come from scanning the board column by column, so keys_, the LED block, each key block and each
 * colour page all index keys in that same order. The test accessors take mutex_ before touching
 * memory or counters.
 */
#include "sim/KeyboardEmulator.h"

#include <algorithm>
#include <cstring>

namespace q9::sim {

namespace {

constexpr size_t kSettingsStride = 25;
constexpr size_t kSettingsBytes = 45;

// The board row by row, left to right, as HID keyboard usages; 0xE0-0xE7 are the modifiers,
// 0xE8-0xEB the media keys (mute, volume down, volume up, play), 0xEE the game-mode key, 0xEF Fn,
// 0xF0 + n macro key Gn.
const std::vector<std::vector<uint8_t>>& boardRows()
{
    // Rows hold 21, 22, 22, 17, 19 and 14 keys, 115 in all. That count goes into info byte 5 and
    // the LED values, and sets the 345-byte light frame, so it must stay below 256 for the uint8_t
    // casts.
    static const std::vector<std::vector<uint8_t>> rows = {
        {0xEE, 0x29, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0xE8, 0xE9, 0xEA, 0xEB},
        {0xF1, 0x35, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2D, 0x2E, 0x2A, 0x49, 0x4A, 0x4B, 0x53, 0x54, 0x55, 0x56},
        {0xF2, 0x2B, 0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13, 0x2F, 0x30, 0x31, 0x4C, 0x4D, 0x4E, 0x5F, 0x60, 0x61, 0x57},
        {0xF3, 0x39, 0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33, 0x34, 0x28, 0x5C, 0x5D, 0x5E},
        {0xF4, 0xE1, 0x64, 0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10, 0x36, 0x37, 0x38, 0xE5, 0x52, 0x59, 0x5A, 0x5B, 0x58},
        {0xF5, 0xE0, 0xE3, 0xE2, 0x2C, 0xE6, 0xEF, 0x65, 0xE4, 0x50, 0x51, 0x4F, 0x62, 0x63},
    };
    return rows;
}

// Maps a board usage to its 3-byte factory action. Macro keys G1-G5 give {0xD0, 0xA2, n} and Fn
// and the game-mode key their own 0xA0 codes. A modifier gives a 0x20 action with its bit in byte
// 1 (0xE1 gives 0x02), and a media key a 0x30 action with its consumer-page usage. Any other usage
// gives a 0x20 action with no modifier bits and the usage in byte 2.
std::array<uint8_t, 3> actionOf(uint8_t usage)
{
    if (usage >= 0xF1 && usage <= 0xF5)
        return {0xD0, 0xA2, uint8_t(usage - 0xF0)};
    if (usage == 0xEF)
        return {0xA0, 0x01, 0x00};
    if (usage == 0xEE)
        return {0xA0, 0x1B, 0x00};
    if (usage >= 0xE0 && usage <= 0xE7)
        return {0x20, uint8_t(1u << (usage - 0xE0)), 0x00};
    // Indexed by usage minus 0xE8, in the order the media keys sit in the top row.
    static const uint8_t media[4] = {0xE2, 0xEA, 0xE9, 0xCD};
    if (usage >= 0xE8 && usage <= 0xEB)
        return {0x30, media[usage - 0xE8], 0x00};
    return {0x20, 0x00, usage};
}

// Factory settings record: breathing in red at full brightness, middle speed.
std::array<uint8_t, kSettingsBytes> factoryRecord()
{
    // Byte 0 stays zero; the constructor copies the record from byte 1 on.
    std::array<uint8_t, kSettingsBytes> r{};
    r[1] = 5;    // effect code: breathing
    r[2] = 4;
    r[3] = 2;
    r[6] = 0xFF;
    r[22] = 1;   // report-rate option
    return r;
}

} // namespace

KeyboardEmulator::KeyboardEmulator(std::shared_ptr<SimBus> bus, std::string name)
    : VendorDevice(std::move(bus), std::move(name), kVid, 0x0105, 3) // its vendor collection is the fourth
{
    // The firmware scans the matrix column by column; its LEDs are chained row by row, turning at
    // each row's end.
    const auto& rows = boardRows();
    // Rows differ in length, so the scan runs to the widest row (22) and skips columns a short row
    // lacks; column 0 thus gives device keys 0-5, one per row.
    size_t widest = 0;
    for (const auto& r : rows)
        widest = std::max(widest, r.size());
    for (size_t c = 0; c < widest; ++c)
        for (size_t r = 0; r < rows.size(); ++r)
            if (c < rows[r].size())
                keys_.push_back({actionOf(rows[r][c]), int(r), int(c)});
    // The chain runs even rows left to right and odd rows right to left, so row 1's column 0 is
    // its 22nd link after row 0's 21, at chain index 42.
    std::vector<std::pair<int, int>> chain;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < rows[r].size(); ++i)
            chain.push_back({int(r), int(r % 2 == 0 ? i : rows[r].size() - 1 - i)});
    const size_t k = keys_.size();
    leds_ = declareArea(0x1B, 0, k);
    // Each LED byte is the chain position of that device key: device key 0 (row 0, column 0) gets
    // 0, and device key 1 (row 1, column 0) gets 42.
    for (size_t i = 0; i < k; ++i)
        leds_->bytes[i] = uint8_t(std::find(chain.begin(), chain.end(), std::pair{keys_[i].row, keys_[i].column}) - chain.begin());

    std::array<uint8_t, 34>& info = this->info();
    // The cable product ID, low byte first.
    info[0] = uint8_t(kCablePid);
    info[1] = uint8_t(kCablePid >> 8);
    info[2] = 0x05;
    info[3] = 0x01;
    info[5] = uint8_t(k);
    // 32 units give the 4096-byte macro area declared below.
    info[6] = 32; // macro memory in units of 128 bytes

    // 25·3 + 45 + 1 = 121 bytes. Byte 0 holds the current profile, and slot s holds record byte j
    // at 25·s + j for j from 1 on.
    settings_ = declareArea(0x05, 0x06, kSettingsStride * (kProfileSlots - 1) + kSettingsBytes + 1);
    const auto record = factoryRecord();
    for (int s = kProfileSlots - 1; s >= 0; --s)
        std::copy(record.begin() + 1, record.end(), settings_->bytes.begin() + s * kSettingsStride + 1);
    settings_->bytes[0] = 0;

    // Four 512-byte key blocks, each starting with the 115 factory actions at 3 bytes per device
    // key (345 bytes); the rest stays zero.
    keyBlocks_ = declareArea(0x07, 0x09, kProfileSlots * kKeyBlockBytes, kKeyBlockBytes);
    for (size_t b = 0; b < kProfileSlots * kKeyBlockBytes; b += kKeyBlockBytes)
        for (size_t i = 0; i < k; ++i)
            std::copy(keys_[i].action.begin(), keys_[i].action.end(), keyBlocks_->bytes.begin() + long(b + 3 * i));
    colours_ = declareArea(0x0A, 0x0B, kColourPages * kPageStride);
    macro_ = declareArea(0, 0x15, size_t(info[6]) * 128);
    // One frame holds 3 bytes for every LED, 345 bytes in all.
    frame_.assign(3 * k, 0);
    setBattery(70, 2);
}

uint8_t KeyboardEmulator::execute(uint8_t code, uint16_t address, uint8_t length, const uint8_t* payload, uint8_t* answer)
{
    switch (code) {
    case 0x12: {
        if (inTransaction())
            ++chunksInTransaction_;
        // Computed in size_t so a 16-bit address plus length cannot wrap. With a 345-byte frame, a
        // chunk at 300 of 45 bytes fits and one of 46 bytes is refused. The transaction count
        // above already includes refused chunks.
        if (size_t(address) + length > frame_.size())
            return kError;
        std::memcpy(frame_.data() + address, payload, length);
        // Only a chunk ending exactly at the frame's last byte publishes the frame. Earlier chunks
        // may come in any order, but the final one must come last for lastFrame_ to hold all of
        // them.
        if (size_t(address) + length == frame_.size()) {
            lastFrame_ = frame_;
            ++frames_;
        }
        return kOk;
    }
    case 0x1A: {
        // Percent, charge state, then the rest of the power record.
        const std::array<uint8_t, 2> power = powerStatus();
        // The power status is padded with zeros to the 6-byte record; readRecord answers with the
        // slice that address and length select.
        const uint8_t status[6] = {power[0], power[1], 0, 0, 0, 0};
        return readRecord(status, sizeof status, address, length, answer);
    }
    case 0x1C:
        hostLight_ = true;
        return kOk;
    default:
        return kError;
    }
}

std::vector<uint8_t> KeyboardEmulator::ledBlock() const { return bytesOf(leds_); }

void KeyboardEmulator::setSettingsMemory(const std::vector<uint8_t>& memory)
{
    std::lock_guard lock(mutex_);
    // A shorter memory leaves the rest of the area as it was; a longer one is cut to the area's
    // size.
    std::copy_n(memory.begin(), std::min(memory.size(), settings_->bytes.size()), settings_->bytes.begin());
}

std::vector<uint8_t> KeyboardEmulator::colourPage(int page) const
{
    std::lock_guard lock(mutex_);
    if (page < 0 || page >= kColourPages)
        return {};
    // Pages lie 512 bytes apart, but only the first 3 bytes per key, 345 in all, are returned.
    const auto* at = colours_->bytes.data() + size_t(page) * kPageStride;
    return std::vector<uint8_t>(at, at + 3 * keys_.size());
}

std::vector<uint8_t> KeyboardEmulator::lastLightFrame() const
{
    std::lock_guard lock(mutex_);
    return lastFrame_;
}

int KeyboardEmulator::lightFrames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

int KeyboardEmulator::frameChunksInTransaction() const
{
    std::lock_guard lock(mutex_);
    return chunksInTransaction_;
}

bool KeyboardEmulator::hostLightControl() const
{
    std::lock_guard lock(mutex_);
    return hostLight_;
}

bool KeyboardEmulator::pressKey(int deviceKey, bool down)
{
    // Device key 42 pressed gives 0x2000 | 0x100 | 0x2A = 0x212A, and let go gives 0x222A; the
    // bound check above keeps the key within one byte.
    if (deviceKey < 0 || deviceKey >= int(keys_.size()))
        return false;
    // The firmware reports the key's device number with the state in the high byte.
    return sendEvent(uint16_t(0x2000 | (down ? 0x100 : 0x200) | uint8_t(deviceKey)));
}

} // namespace q9::sim
