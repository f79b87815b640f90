/*
 * Turns macro event objects into four-byte device records and lays sequences of those records out
 * as one memory image with a header and an offset table.
 */
#include "device/MacroImage.h"

#include "profile/JsonAccess.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace q9 {

std::array<uint8_t, 4> encodeMacroEvent(const Json::Value& event)
{
    // "Delay" is text; an integer member reads as its decimal text. The leading number counts.
    const Json::Value& d = Member(event, "Delay");
    std::string text = d.isString() ? ReadString(d) : std::to_string(ReadInt(d));
    unsigned long delay = 0;
    // Digits are read until the first non-digit, capped at 65535: "1234ms" gives 1234 (0x04D2),
    // stored low byte first as D2 04.
    for (char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            break;
        delay = std::min(delay * 10 + unsigned(ch - '0'), 65535ul);
    }
    const uint8_t type = ReadClamped<uint8_t>(Member(event, "Type"));
    const bool down = ReadString(Member(event, "Action")) == "down";
    // A key-down event sets the top bit of the type byte.
    return {uint8_t(delay), uint8_t(delay >> 8), uint8_t(down ? type | 0x80 : type), ReadClamped<uint8_t>(Member(event, "Button"))};
}

std::vector<uint8_t> buildSequenceImage(const std::vector<std::vector<std::array<uint8_t, 4>>>& sequences)
{
    const size_t n = sequences.size();
    // Two sequences of 1 and 2 events need 16 + 4 + (4+4) + (4+8) = 40 bytes, with offsets 20 and
    // 28.
    size_t total = 16 + 2 * n;
    for (const auto& s : sequences)
        total += 4 + 4 * s.size();
    std::vector<uint8_t> image(total, 0);
    auto put16 = [&](size_t at, size_t v) {
        image[at] = uint8_t(v);
        image[at + 1] = uint8_t(v >> 8);
    };
    put16(0, 0x55AA);
    put16(2, total);
    put16(4, n);
    size_t at = 16 + 2 * n;
    for (size_t i = 0; i < n; ++i) {
        put16(16 + 2 * i, at);
        // Bytes at+2 and at+3 keep the zeros the vector was filled with.
        put16(at, sequences[i].size());
        at += 4;
        for (const auto& e : sequences[i]) {
            std::copy(e.begin(), e.end(), image.begin() + long(at));
            at += 4;
        }
    }
    return image;
}

} // namespace q9
