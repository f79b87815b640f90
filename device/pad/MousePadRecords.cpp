/*
 * Turns the pad's bytes into the light record the program holds, and back. Reading maps the effect
 * code to its row and inverts the speed; building inverts both. The put/take pair copies the light
 * state's fields to and from fixed byte positions.
 */
#include "device/pad/MousePadRecords.h"

#include <algorithm>

namespace q9 {

PadRecord takePadRecord(const uint8_t* area, uint8_t profile, const std::vector<int>& effectCodes)
{
    PadRecord r{};
    std::copy(area, area + kPadRecordSize, r.begin());
    // Byte 0 holds the profile the area was read from, not what the pad wrote there.
    r[0] = profile;
    const auto row = std::find(effectCodes.begin(), effectCodes.end(), int(r[1]));
    if (row != effectCodes.end())
        r[1] = uint8_t(row - effectCodes.begin());
    // The speed is inverted and clamped: pad byte 1 is held as 3, and any byte of 4 or more is
    // held as 0.
    r[3] = uint8_t(4 - std::min<uint8_t>(r[3], 4));
    return r;
}

PadRecord buildPadRecord(const PadRecord& held, const std::vector<int>& effectCodes)
{
    PadRecord out = held;
    if (held[1] < effectCodes.size())
        out[1] = uint8_t(effectCodes[held[1]]);
    out[2] = std::min<uint8_t>(held[2], 4);
    // The same inversion sends held speed 3 as 1, so reading back what was built gives the held
    // speed.
    out[3] = uint8_t(4 - std::min<uint8_t>(held[3], 4));
    return out;
}

// Nothing is clamped here; buildPadRecord clamps when the record is sent.
void putPadLight(PadRecord& record, const LightInfoRecord& light)
{
    record[1] = light.selectItem;
    record[2] = light.light;
    record[3] = light.speed;
    record[5] = light.multiColor;
    record[6] = light.red;
    record[7] = light.green;
    record[8] = light.blue;
}

void takePadLight(const PadRecord& record, LightInfoRecord& light)
{
    light.selectItem = record[1];
    // The values are clamped to 4 on the way out, so the light state never sees a brightness or
    // speed above 4.
    light.light = std::min<uint8_t>(record[2], 4);
    light.speed = std::min<uint8_t>(record[3], 4);
    light.multiColor = record[5];
    light.red = record[6];
    light.green = record[7];
    light.blue = record[8];
}

} // namespace q9
