#pragma once
// The headset's own light effects: the mouse pad's, on the headset's 13 zones. The many-coloured
// wave steps 16 wheel entries from zone to zone, and the running light across the pad's seven
// columns lights only the zones the headset has (columns {1, 14} and {2, 13} are single zones).
#include "device/pad/MousePadEffects.h"

namespace q9::headset {

class HeadsetEffects : public pad::PadEffects {
public:
    static constexpr int kZones = 13;
    static constexpr int kColumns = pad::kColumns;

    HeadsetEffects() : PadEffects(kZones, 16) {}
    uint8_t columnLevel(int column) const { return column >= 0 && column < kColumns ? reactive(column) : 0; }
};

} // namespace q9::headset
