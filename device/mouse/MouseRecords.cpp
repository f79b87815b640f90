/*
 * Converts between DPI slider steps and DPI with a formula per sensor, holds profile values to the
 * ranges in a MouseLimits, and packs stages, system settings and light into the 86-byte settings
 * record. clampMouseSettings is meant to run on profile values before buildMouseRecord turns them
 * into bytes.
 */
#include "device/mouse/MouseRecords.h"

#include "device/LightBytes.h"

#include <algorithm>
#include <cstdlib>

namespace q9 {

// Unknown sensors use the linear s * step + base, e.g. s = 10, step = 50, base = 100 gives 600.
int dpiFromStep(uint16_t sensor, int s, int step, int base)
{
    switch (sensor) {
    case 0x3325:
        // Linear up to step 48, then 200 per step more: with step = 100 and base = 0, s = 50 gives
        // 4800 + 400 = 5200.
        return s <= 48 ? s * step + base : 48 * step + (s - 48) * 200 + base;
    case 0x8925:
        // Ignores step and base: s = 99 gives 5000 and s = 100 gives 5100, so steps past 99 climb
        // by 100.
        return s <= 99 ? 50 * s + 50 : 100 * (s - 50) + 100;
    case 0x3395:
        return s <= 2 ? 100 : s * step;
    case 0x3104:
        // Piecewise, with steps 7, 28, 49 and 60 fixed at round values. Otherwise s = 8 gives 38 *
        // 22 = 836, s = 50 gives 76 * 32 = 2432, and s = 82 gives 152 * 32 - 56 = 4808.
        if (s == 0)
            return 230;
        if (s == 1)
            return 420;
        if (s < 50) {
            if (s == 7) return 800;
            if (s == 28) return 1600;
            if (s == 49) return 2400;
            return 38 * (s + 14);
        }
        if (s < 82)
            return s == 60 ? 3200 : 76 * (s - 18);
        return 152 * (s - 50) - 56;
    default:
        return s * step + base;
    }
}

// The step whose DPI lies nearest to the one typed, over the sensor's whole range: whatever the
// formula, typing a DPI the page shows gives that DPI back, and a DPI beyond the range gives its end.
int stepFromDpi(uint16_t sensor, int dpi, int step, int base, int maxStep)
{
    // A bestDistance of -1 makes step 0 the first candidate. The strict < keeps the lower step on
    // a tie. A negative maxStep returns 0.
    int best = 0;
    long bestDistance = -1;
    for (int s = 0; s <= maxStep; ++s) {
        const long distance = std::labs(long(dpiFromStep(sensor, s, step, base)) - dpi);
        if (bestDistance < 0 || distance < bestDistance) {
            best = s;
            bestDistance = distance;
        }
    }
    return best;
}

namespace {

// An unknown range (max < min) leaves the value alone and reports no change. Otherwise the value
// is clamped as an int and converted back to T.
template <class T>
bool clampInto(T& value, MouseLimits::Range r)
{
    if (r.max < r.min)
        return false;
    const T held = T(std::clamp(int(value), r.min, r.max));
    const bool changed = held != value;
    value = held;
    return changed;
}

// A u16 field sent in one byte is held at 255 rather than wrapped.
uint8_t byteOf(uint16_t v) { return uint8_t(std::min<uint16_t>(v, 255)); }

} // namespace

bool clampMouseSettings(std::vector<DpiStage>& stages, int& currentDpiStage, MouseSystemRecord& system,
                        LightInfoRecord& light, const MouseLimits& limits)
{
    bool changed = false;
    constexpr MouseLimits::Range flag{0, 1};
    for (DpiStage& s : stages) {
        changed |= clampInto(s.active, flag);
        changed |= clampInto(s.xy, flag);
        for (uint16_t* dpi : {&s.dpiX, &s.dpiY}) {
            // The low byte is clamped and copied into the high byte, so 0x0312 becomes 0x1212 when
            // 0x12 is in range. Any high byte that differs counts as a change.
            if (limits.pairedStepBytes) {
                uint8_t low = uint8_t(*dpi);
                clampInto(low, limits.step);
                const uint16_t paired = uint16_t(low | low << 8);
                changed |= paired != *dpi;
                *dpi = paired;
            } else {
                changed |= clampInto(*dpi, limits.step);
            }
        }
    }
    // Only the first limits.stages stages can be current. With no stages the range is {0, 0}.
    const int shown = std::min<int>(int(stages.size()), limits.stages);
    changed |= clampInto(currentDpiStage, {0, std::max(0, shown - 1)});
    // The current stage is an enabled one, so at least one stage is on.
    if (shown > 0 && !stages[size_t(currentDpiStage)].active) {
        int firstOn = -1;
        for (int i = 0; i < shown && firstOn < 0; ++i)
            if (stages[size_t(i)].active)
                firstOn = i;
        if (firstOn >= 0)
            currentDpiStage = firstOn;
        else
            stages[size_t(currentDpiStage)].active = 1;
        changed = true;
    }
    changed |= clampInto(system.reportRate, limits.reportRate);
    changed |= clampInto(system.silentAltitude, flag);
    changed |= clampInto(system.linearCalibration, flag);
    changed |= clampInto(system.ripple, flag);
    changed |= clampInto(system.keyDebounceTime, limits.debounce);
    changed |= clampInto(system.bleSleep1, limits.bleSleep1);
    changed |= clampInto(system.bleSleep2, limits.bleSleep2);
    changed |= clampInto(system.deviceSleep1, limits.deviceSleep1);
    changed |= clampInto(system.deviceSleep2, limits.deviceSleep2);
    changed |= clampInto(light.speed, limits.lightSpeed);
    return changed;
}

std::array<uint8_t, kMouseRecordSize> buildMouseRecord(const std::vector<DpiStage>& stages, const MouseSystemRecord& system,
                                                       int currentDpiStage, const LightInfoRecord& light, uint8_t firstByte)
{
    std::array<uint8_t, kMouseRecordSize> r{};
    r[0] = firstByte;
    // Effect rows 12 and above are sent as row 0.
    r[1] = light.selectItem >= 12 ? 0 : light.selectItem;
    r[2] = light.light;
    putLightBytes(r.data(), light);
    r[11] = byteOf(system.reportRate);
    // Stages take 9 bytes each from byte 14, with DPI low byte first, so seven stages end at byte
    // 76. Byte 85 stays zero.
    r[12] = uint8_t(std::clamp(currentDpiStage, 0, 255));
    for (size_t i = 0; i < 7 && i < stages.size(); ++i) {
        const DpiStage& s = stages[i];
        uint8_t* b = &r[14 + 9 * i];
        b[0] = s.active;
        b[1] = s.xy;
        b[2] = uint8_t(s.dpiX);
        b[3] = uint8_t(s.dpiX >> 8);
        b[4] = uint8_t(s.dpiY);
        b[5] = uint8_t(s.dpiY >> 8);
        b[6] = s.red;
        b[7] = s.green;
        b[8] = s.blue;
    }
    r[77] = byteOf(system.bleSleep1);
    r[78] = byteOf(system.bleSleep2);
    r[79] = byteOf(system.deviceSleep1);
    r[80] = byteOf(system.deviceSleep2);
    r[81] = byteOf(system.keyDebounceTime);
    r[82] = byteOf(system.silentAltitude);
    r[83] = byteOf(system.linearCalibration);
    r[84] = byteOf(system.ripple);
    return r;
}

} // namespace q9
