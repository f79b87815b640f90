/*
 * Connects the headset page to the audio chip library. open initialises the library, picks one
 * playback and one capture device from its lists, and reads each device's feature words. After
 * that, property reads and writes go through PropertyControl on the chosen device. Property names
 * are widened to UTF-16 byte by byte, and reads come back as a NUL-ended UTF-16 string in a fixed
 * buffer, which get parses as a number. Each get and set first checks has(), so a missing library
 * or an unpicked side fails without calling the library.
 */
#include "device/headset/AudioChipLink.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace q9 {

namespace {

using Buffer = std::array<uint8_t, kAudioBufferBytes>;

// Widens each byte to one UTF-16 unit, so bytes above 0x7F become the code point of the same
// value.
std::u16string wide(const char* s)
{
    std::u16string out;
    for (; *s; ++s)
        out += char16_t(uint8_t(*s));
    return out;
}

// Keeps ASCII units and turns every other unit into '?', which is enough for numbers and comma
// lists.
std::string narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The first playback device of each type in this order of preference, active ones only.
constexpr uint32_t kPlaybackTypes[] = {1, 12, 7, 4};

} // namespace

bool AudioChipLink::open(const std::function<void(const char*)>& tell)
{
    // Both picks are cleared first, so after a failed or repeated open, has() is false for any
    // side not found this time.
    playback_ = capture_ = {};
    if (!library_)
        return false;
    // An init failure is reported but does not stop the listing.
    if (library_->ConfLibInit() != 0)
        tell("ConfLibInit called failed!");
    library_->CreateDeviceList();
    uint32_t playbackCount = 0;
    library_->GetDeviceCount(AudioPlayback, &playbackCount);
    // Without any playback device, open fails before capture devices are looked at.
    if (playbackCount == 0)
        return false;

    std::vector<AudioDeviceInfo> outputs;
    for (uint32_t i = 0; i < playbackCount; ++i) {
        AudioDeviceInfo d{};
        // Devices the library fails to describe are skipped.
        if (library_->GetDeviceById(AudioPlayback, i, &d) == 0)
            outputs.push_back(d);
    }
    // For each type in preference order, the first active device of that type wins: with active
    // types 12 and 4 present, type 12 is picked. The inner break only leaves the device loop, so a
    // nonzero deviceType is what ends the search.
    for (uint32_t type : kPlaybackTypes) {
        for (const AudioDeviceInfo& d : outputs)
            if (d.deviceType == type && d.deviceState == 1) {
                playback_ = d;
                break;
            }
        if (playback_.deviceType)
            break;
    }
    uint32_t captureCount = 0;
    library_->GetDeviceCount(AudioCapture, &captureCount);
    for (uint32_t i = 0; i < captureCount; ++i) {
        AudioDeviceInfo d{};
        // The first capture device of type 2 is taken, with no state check.
        if (library_->GetDeviceById(AudioCapture, i, &d) == 0 && d.deviceType == 2) {
            capture_ = d;
            break;
        }
    }
    // readFeatures returns at once for a side that was not picked.
    readFeatures(Capture, tell);
    readFeatures(Playback, tell);
    return true;
}

// A side counts as picked when its type is nonzero, and open zeroes both sides first.
bool AudioChipLink::has(Side side) const { return library_ && device(side).deviceType >= 1; }

void AudioChipLink::readFeatures(Side side, const std::function<void(const char*)>& tell)
{
    if (!has(side))
        return;
    const std::optional<std::u16string> text = getText(side, "GetSupportFeature");
    std::vector<std::string> fields;
    if (text) {
        std::string s = narrow(*text);
        size_t from = 0;
        // Splits on every comma: "5,0,0,0,9,0,3" gives seven fields, so flags 5, featureB 9 and
        // featureC 3. An empty string still yields one empty field.
        for (size_t comma; (comma = s.find(',', from)) != std::string::npos; from = comma + 1)
            fields.push_back(s.substr(from, comma - from));
        fields.push_back(s.substr(from));
    }
    // With fewer than seven fields, including a failed get, the device's feature words stay as
    // they were.
    if (fields.size() < 7) {
        tell("UpdateAPOAvailable failed!");
        return;
    }
    AudioDeviceInfo& d = side == Playback ? playback_ : capture_;
    // strtoul reads the leading digits, and a field without any gives 0.
    d.featureFlags = uint32_t(std::strtoul(fields[0].c_str(), nullptr, 10));
    d.featureB = uint32_t(std::strtoul(fields[4].c_str(), nullptr, 10));
    d.featureC = uint32_t(std::strtoul(fields[6].c_str(), nullptr, 10));
}

std::optional<std::u16string> AudioChipLink::getText(Side side, const char* property)
{
    if (!has(side))
        return std::nullopt;
    // Both buffers start zeroed. The last argument is 0 here and 1 in set.
    Buffer value{}, second{};
    if (library_->PropertyControl(device(side), wide(property), value.data(), second.data(), 0) != 0)
        return std::nullopt;
    std::u16string text;
    // Takes two bytes per unit in host byte order, up to the first zero unit. A buffer with no
    // zero unit yields all of its complete units.
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
        char16_t c;
        std::memcpy(&c, value.data() + i, sizeof c);
        if (!c)
            break;
        text += c;
    }
    return text;
}

std::optional<double> AudioChipLink::get(Side side, const char* property)
{
    const std::optional<std::u16string> text = getText(side, property);
    if (!text)
        return std::nullopt;
    const std::string s = narrow(*text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Only a reply with no number at its start fails. Trailing text is ignored, so "12dB" reads as
    // 12.
    if (end == s.c_str())
        return std::nullopt;
    return v;
}

bool AudioChipLink::set(Side side, const char* property, const void* value, const int32_t* words, int wordCount)
{
    if (!has(side))
        return false;
    Buffer v{}, second{};
    // Exactly four bytes are copied, which covers both the int32_t and the float callers.
    std::memcpy(v.data(), value, 4);
    if (words)
        std::memcpy(second.data(), words, size_t(wordCount) * 4);
    // With no words, a null pointer is passed instead of the zeroed second buffer.
    return library_->PropertyControl(device(side), wide(property), v.data(), words ? second.data() : nullptr, 1) == 0;
}

bool AudioChipLink::setInt(Side side, const char* property, int32_t value, std::optional<int32_t> channel)
{
    // A channel of 0 still sends a word, unlike passing no channel.
    const int32_t word = channel.value_or(0);
    return set(side, property, &value, channel ? &word : nullptr, 1);
}

bool AudioChipLink::setFraction(Side side, const char* property, float value, int32_t channel)
{
    return set(side, property, &value, &channel, 1);
}

bool AudioChipLink::setSurround(int32_t value)
{
    // The three words after the value are always these fixed ones.
    static constexpr int32_t kWords[] = {4, -1, 0};
    return set(Playback, "VirtualSurroundEffectControl", &value, kWords, 3);
}

} // namespace q9
