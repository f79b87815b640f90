#pragma once
// The light bytes a settings record holds the same way on every device that has them.
#include "profile/ProfileRecords.h"

#include <algorithm>
#include <cstdint>

namespace q9 {

// Bytes 3-8: speed (sent as 4 − speed), direction, many colours, red, green, blue.
inline void putLightBytes(uint8_t* record, const LightInfoRecord& light)
{
    record[3] = uint8_t(4 - std::min<int>(light.speed, 4));
    record[4] = light.fx;
    record[5] = light.multiColor;
    record[6] = light.red;
    record[7] = light.green;
    record[8] = light.blue;
}

} // namespace q9
