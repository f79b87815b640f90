/*
 * Converts between the program's light and system settings and the keyboard's 45-byte settings
 * record, and builds the per-key maps and colour pages that tie picture keys to device LEDs.
 * buildKeyboardRecord and takeKeyboardRecord form a pair. Going out, effect rows become device
 * codes, and both host-driven codes fold into one shared byte. Coming back, codes become rows
 * again. buildKeyboardKeyMaps produces the LED map that buildHostFrame, buildColourPage and
 * takeColourPage then index, each skipping keys whose LED is not below the device's LED count.
 */
#include "device/keyboard/KeyboardRecords.h"

#include "device/KeyPositions.h"
#include "device/LightBytes.h"

#include <algorithm>

namespace q9 {

namespace {
// Both of these codes are sent as the single kHostDrivenCode byte, so a record read back cannot
// tell them apart; takeKeyboardRecord decides which row was meant.
bool hostDriven(int code) { return code == 0x1D || code == 0x1E; }
} // namespace

std::array<uint8_t, kKeyboardRecordSize> buildKeyboardRecord(const LightInfoRecord& light, const KeyboardSystemRecord& system,
                                                             const std::vector<int>& effectCodes, uint8_t firstByte)
{
    std::array<uint8_t, kKeyboardRecordSize> r{};
    r[0] = firstByte;
    // A row with no entry in effectCodes is sent as its row number unchanged: with four codes and
    // selectItem 6, the code is 6.
    const int code = light.selectItem < effectCodes.size() ? effectCodes[light.selectItem] : light.selectItem;
    r[1] = hostDriven(code) ? kHostDrivenCode : uint8_t(code);
    // Brightness is held to 0-4 on the way out, as it is on the way back in.
    r[2] = std::min<uint8_t>(light.light, 4);
    // The remaining light bytes come from putLightBytes; takeKeyboardRecord reads only bytes 3 to
    // 8 of them back.
    putLightBytes(r.data(), light);
    r[18] = light.zzccLedMode;
    // The profile's flags are 16-bit but the record has one byte each, so values above 255
    // saturate rather than wrap: 300 becomes 255, not 44.
    r[19] = uint8_t(std::min<uint16_t>(system.wFlag, 255));
    r[20] = uint8_t(std::min<uint16_t>(system.key6Flag, 255));
    r[21] = uint8_t(std::min<uint16_t>(system.winFlag, 255));
    r[22] = uint8_t(std::min<uint16_t>(system.pollingRate, 255));
    r[25] = light.customGroup;
    return r;
}

void takeKeyboardRecord(const uint8_t* r, const std::vector<int>& effectCodes, LightInfoRecord& light, KeyboardSystemRecord& system)
{
    // Returns the index of the first code the predicate accepts, or -1 when none does, so
    // duplicate codes resolve to the earliest row.
    const auto row = [&](auto matches) -> int {
        for (size_t i = 0; i < effectCodes.size(); ++i)
            if (matches(effectCodes[i]))
                return int(i);
        return -1;
    };
    int effect = row([&](int c) { return c == r[1]; });
    // For the shared byte, a row that is already host-driven is kept, so reading back a record
    // sent for the second host-driven row does not switch the selection to the first.
    if (r[1] == kHostDrivenCode) {
        const bool chosen = light.selectItem < effectCodes.size() && hostDriven(effectCodes[light.selectItem]);
        effect = chosen ? light.selectItem : row(hostDriven);
    }
    // An unknown code (-1) leaves the selected row as it was.
    if (effect >= 0)
        light.selectItem = uint8_t(effect);
    light.light = std::min<uint8_t>(r[2], 4);
    // Speed is stored inverted: byte 3 of 1 gives speed 3, and any byte above 4 gives 0.
    light.speed = uint8_t(4 - std::min<uint8_t>(r[3], 4));
    light.fx = r[4];
    light.multiColor = r[5];
    light.red = r[6];
    light.green = r[7];
    light.blue = r[8];
    light.zzccLedMode = r[18];
    light.customGroup = r[25];
    system.wFlag = r[19];
    system.key6Flag = r[20];
    system.winFlag = r[21];
}

KeyboardKeyMaps buildKeyboardKeyMaps(const std::array<std::array<uint8_t, 3>, 170>& codes, const uint8_t* keyBlock,
                                     const uint8_t* ledBlock, size_t deviceKeys, const std::vector<int>& remembered)
{
    // Both maps start at 255 for every picture key, the value meaning no device key and no LED.
    KeyboardKeyMaps maps{std::vector<uint8_t>(codes.size(), 255), std::vector<uint8_t>(codes.size(), 255)};
    // At most 170 device keys are searched, whatever count the caller passes.
    deviceKeys = std::min<size_t>(deviceKeys, 170);
    // 255 is passed as the not-found value, the same value the loop below checks for.
    const std::vector<int> at = locateDeviceKeys(codes.data(), codes.size(), keyBlock, deviceKeys, remembered, 255);
    for (size_t j = 0; j < codes.size(); ++j)
        if (at[j] != 255) {
            maps.deviceKey[j] = uint8_t(at[j]);
            // ledBlock is indexed by device key, so it needs an entry for every device key that
            // can be found.
            maps.led[j] = ledBlock[at[j]];
        }
    return maps;
}

void buildHostFrame(const uint32_t* zones, const uint8_t* leds, size_t keys, size_t deviceLeds, uint8_t* out)
{
    // Clearing first leaves dark every LED that no picture key maps to.
    std::fill(out, out + 3 * deviceLeds, 0);
    for (size_t j = 0; j < keys; ++j) {
        const size_t led = leds[j];
        if (led >= deviceLeds)
            continue;
        const uint32_t z = zones[j];
        // The low byte is the key's brightness. Each channel is scaled by a/256, so a channel of
        // 200 at brightness 255 gives 200*255/256 = 199.
        const uint32_t a = z & 0xFF;
        uint8_t* at = out + 3 * led;
        at[0] = uint8_t((z >> 24) * a / 256);
        at[1] = uint8_t(((z >> 16) & 0xFF) * a / 256);
        at[2] = uint8_t(((z >> 8) & 0xFF) * a / 256);
    }
}

std::vector<uint8_t> buildColourPage(const std::vector<KeyColor>& colours, const std::vector<uint8_t>& leds, size_t deviceLeds)
{
    std::vector<uint8_t> page(3 * deviceLeds, 0);
    // Only as many keys as both vectors cover are written; the longer vector's extra entries are
    // ignored.
    for (size_t j = 0; j < colours.size() && j < leds.size(); ++j) {
        const size_t led = leds[j];
        if (led >= deviceLeds)
            continue;
        page[3 * led] = colours[j].red;
        page[3 * led + 1] = colours[j].green;
        page[3 * led + 2] = colours[j].blue;
    }
    return page;
}

std::vector<KeyColor> takeColourPage(const uint8_t* page, const std::vector<uint8_t>& leds, size_t deviceLeds, uint8_t level)
{
    // Keys without an LED on the device keep a default-constructed KeyColor.
    std::vector<KeyColor> colours(leds.size());
    for (size_t j = 0; j < leds.size(); ++j) {
        const size_t led = leds[j];
        if (led < deviceLeds)
            colours[j] = {page[3 * led], page[3 * led + 1], page[3 * led + 2], level};
    }
    return colours;
}

} // namespace q9
