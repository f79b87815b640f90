#pragma once
// The device form of macros and shoot sequences, the same for every device that keeps them.
#include <json/value.h>

#include <array>
#include <cstdint>
#include <vector>

namespace q9 {

constexpr int kMaxMacroEvents = 60;

// The four-byte device form of one macro event object ("Delay" as text, "Type", "Action", "Button").
std::array<uint8_t, 4> encodeMacroEvent(const Json::Value& event);

// The memory image of macro or shoot sequences: 0x55AA, total length, count, a table of offsets,
// then per sequence its event count, two zero bytes and its events.
std::vector<uint8_t> buildSequenceImage(const std::vector<std::vector<std::array<uint8_t, 4>>>& sequences);

} // namespace q9
