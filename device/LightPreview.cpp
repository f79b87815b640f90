/*
 * Computes the zone colours of a light-effect preview one step at a time. Each step method moves
 * its own phase and counters on and writes every zone as a packed red, green, blue and brightness
 * word through setZone. setZone stores each zone atomically and raises a changed flag only when a
 * value really differs. The lookup tables (two mirrored brightness curves, a 192-entry colour
 * wheel, four fixed colours and a column map) are built once, on first use. The timed effects take
 * the current time from the caller, and phase_ and colorIndex_ are shared by several effects, so a
 * new effect carries on from where the last one left them.
 */
#include "device/LightPreview.h"

#include <algorithm>

namespace q9::light {

namespace {

constexpr std::array<uint8_t, 64> kHalfA = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
                                            22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
                                            77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
                                            158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};
constexpr std::array<uint8_t, 32> kUp = {1,   3,   5,   7,   10,  14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
                                         81,  89,  99,  109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
constexpr std::array<uint8_t, 32> kDown = {248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
                                           69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};


} // namespace

const std::array<uint8_t, 128>& curveA()
{
    // The first 64 entries are kHalfA and the last 64 are the same values in reverse, so the curve
    // rises and falls back: a[0] and a[127] both come from kHalfA[0], a[63] and a[64] from
    // kHalfA[63].
    static const auto table = [] {
        std::array<uint8_t, 128> a{};
        for (int i = 0; i < 64; ++i)
            a[i] = a[127 - i] = kHalfA[i];
        return a;
    }();
    return table;
}

const std::array<uint8_t, 96>& curveB()
{
    static const auto table = [] {
        std::array<uint8_t, 96> b{};
        // Only kHalfA[16..63] is used, mirrored the same way, so curveB is 96 entries long and
        // never holds the lowest 16 values of curveA.
        for (int i = 0; i < 48; ++i)
            b[i] = b[95 - i] = kHalfA[16 + i];
        return b;
    }();
    return table;
}

const std::array<Rgb, 192>& wheel()
{
    static const auto table = [] {
        std::array<Rgb, 192> w{};
        // There are six segments of 32 entries. In each, one channel is held at 255 or 0 while one
        // other rises through kUp or falls through kDown, so stepping an index modulo 192 moves
        // through the wheel with no jump from 191 back to 0.
        for (int k = 0; k < 32; ++k) {
            w[k] = {255, kUp[k], 0};
            w[32 + k] = {kDown[k], 255, 0};
            w[64 + k] = {0, 255, kUp[k]};
            w[96 + k] = {0, kDown[k], 255};
            w[128 + k] = {kUp[k], 0, 255};
            w[160 + k] = {255, 0, kDown[k]};
        }
        return w;
    }();
    return table;
}

const std::array<Rgb, 4>& fixedColours()
{
    static const std::array<Rgb, 4> c = {Rgb{0, 255, 180}, Rgb{0, 255, 0}, Rgb{255, 255, 255}, Rgb{255, 0, 0}};
    return c;
}

const std::array<std::array<int, 3>, 7>& mouseWaveColumns()
{
    // Each row lists the zones lit together as one column. -1 is not a zone: setZone rejects it by
    // its range check, so those rows light fewer zones.
    static const std::array<std::array<int, 3>, 7> columns = {{
        {0, -1, 13}, {1, -1, 12}, {2, -1, 11}, {3, -1, 10}, {4, -1, 9}, {5, -1, 8}, {6, 14, 7},
    }};
    return columns;
}

uint8_t advance(bool forward, int n, uint8_t c)
{
    // Wraps by one within 0..n-1. Forward from n-1 gives 0 and backward from 0 gives n-1; for n =
    // 128, 127 becomes 0 and 0 becomes 127.
    if (forward)
        return c + 1 >= n ? 0 : uint8_t(c + 1);
    return c == 0 ? uint8_t(n - 1) : uint8_t(c - 1);
}

uint8_t advance(bool forward, int n, uint8_t c, uint8_t s)
{
    // Steps by s in uint8_t arithmetic. Forward, any result at or past n restarts at 0: n 192, c
    // 186, s 12 gives 198, so 0. Backward, a result below zero wraps to a large byte and lands on
    // n - s: c 6 gives 250, so 180.
    if (forward) {
        const uint8_t v = uint8_t(c + s);
        return v < n ? v : 0;
    }
    const uint8_t v = uint8_t(c - s);
    return v < n ? v : uint8_t(n - s);
}

// A setting past the table's end is clamped to its last entry instead of being read past it.
uint8_t levelOf(uint8_t light) { return kLevels[std::min<size_t>(light, kLevels.size() - 1)]; }
uint8_t thresholdOf(uint8_t speed) { return kThresholds[std::min<size_t>(speed, kThresholds.size() - 1)]; }

uint8_t decayStep(uint8_t v)
{
    // Falls fast from high values and slowly near zero: from 255 it goes 215, 175, 135, 95, 65,
    // 35, 25, 17, 9, then by one down to 0.
    if (v >= 128) return uint8_t(v - 40);
    if (v >= 64) return uint8_t(v - 30);
    if (v >= 32) return uint8_t(v - 10);
    if (v > 16) return uint8_t(v - 8);
    if (v >= 1) return uint8_t(v - 1);
    return 0;
}

LightPreview::LightPreview(int zoneCount)
    : zoneCount_(std::max(0, zoneCount)), zones_(new std::atomic<uint32_t>[size_t(std::max(1, zoneCount))]),
      flash_(size_t(std::max(0, zoneCount)))
{
    for (int i = 0; i < std::max(1, zoneCount); ++i)
        zones_[i] = 0;
    ring_[0] = 1; // the running light's pulse
}

bool LightPreview::setZone(int index, uint32_t rgba)
{
    // exchange both stores the new value and returns the old one. An unchanged colour therefore
    // returns false and leaves changed_ untouched. An out-of-range index, including the -1 entries
    // of the column map, writes nothing.
    if (index < 0 || index >= zoneCount_ || zones_[index].exchange(rgba, std::memory_order_relaxed) == rgba)
        return false;
    changed_.store(true, std::memory_order_release); // the colours are seen by whoever takes this
    return true;
}

uint32_t LightPreview::zone(int index) const
{
    return index >= 0 && index < zoneCount_ ? zones_[index].load(std::memory_order_relaxed) : 0;
}

void LightPreview::fill(Rgb c, uint8_t brightness)
{
    // Because each write goes through setZone, a fill that leaves every zone as it was raises no
    // change.
    for (int i = 0; i < zoneCount_; ++i)
        setZone(i, pack(c.r, c.g, c.b, brightness));
}

void LightPreview::stepStatic(const LightInfoRecord& s) { fill({s.red, s.green, s.blue}, levelOf(s.light)); }

void LightPreview::stepOff() { fill({0, 0, 0}, 0); }

void LightPreview::breathe(const LightInfoRecord& s, bool four)
{
    // With fx zero the phase runs backward through curveA. In either direction the colour moves on
    // only when the phase lands on 0.
    phase_ = advance(s.fx != 0, 128, phase_);
    if (phase_ == 0) {
        // Without four the index steps through the wheel by 16, giving 12 colours (0, 16 … 176)
        // before it returns to 0. With four it cycles the fixed colours.
        if (four)
            colorIndex_ = uint8_t((colorIndex_ + 1) % 4);
        else
            colorIndex_ = colorIndex_ + 16 >= 192 ? 0 : uint8_t(colorIndex_ + 16);
    }
    Rgb c{s.red, s.green, s.blue};
    if (four)
        c = fixedColours()[colorIndex_ % 4];
    else if (s.multiColor)
        c = wheel()[colorIndex_ % 192];
    fill(c, scaled(curveA()[phase_], levelOf(s.light)));
}

void LightPreview::stepBreathing(const LightInfoRecord& s) { breathe(s, false); }
void LightPreview::stepBreathingFour(const LightInfoRecord& s) { breathe(s, true); }

void LightPreview::stepSpectrum(const LightInfoRecord& s)
{
    phase_ = advance(s.fx != 0, 192, phase_);
    fill(wheel()[phase_], levelOf(s.light));
}

void LightPreview::blink(const LightInfoRecord& s, int64_t now, bool four)
{
    // The half period is the speed's threshold times 200, in the caller's time units; a threshold
    // of 5 toggles after 1000. Each toggle also picks the next colour, so every lit half shows a
    // new one.
    const int64_t half = int64_t(thresholdOf(s.speed)) * 200;
    if (now - lastToggle_ >= half) {
        lastToggle_ = now;
        blinkOn_ = !blinkOn_;
        if (four)
            colorIndex_ = uint8_t((colorIndex_ + 1) % 4);
        else
            colorIndex_ = colorIndex_ + 16 >= 192 ? 0 : uint8_t(colorIndex_ + 16);
    }
    if (!blinkOn_) {
        stepOff();
        return;
    }
    Rgb c{s.red, s.green, s.blue};
    if (four)
        c = fixedColours()[colorIndex_ % 4];
    else if (s.multiColor)
        c = wheel()[colorIndex_ % 192];
    fill(c, levelOf(s.light));
}

void LightPreview::stepBlink(const LightInfoRecord& s, int64_t now) { blink(s, now, false); }
void LightPreview::stepBlinkFour(const LightInfoRecord& s, int64_t now) { blink(s, now, true); }

void LightPreview::stepMouseWave(const LightInfoRecord& s)
{
    const uint8_t level = levelOf(s.light);
    const auto& columns = mouseWaveColumns();
    if (s.multiColor) {
        phase_ = advance(s.fx != 0, 192, phase_);
        for (int col = 0; col < 7; ++col) {
            // Neighbouring columns are 7 wheel entries apart, at offsets 0 to 42 from phase_ + 1,
            // and the whole pattern shifts by one entry each step.
            const Rgb c = wheel()[(phase_ + 1 + 7 * col) % 192];
            for (int z : columns[col])
                setZone(z, pack(c.r, c.g, c.b, level));
        }
        return;
    }
    phase_ = advance(s.fx != 0, 96, phase_);
    for (int col = 0; col < 7; ++col) {
        const uint8_t b = scaled(curveB()[(phase_ + 1 + 7 * col) % 96], level);
        for (int z : columns[col])
            setZone(z, pack(s.red, s.green, s.blue, b));
    }
}

void LightPreview::stepRunningLight(const LightInfoRecord& s)
{
    const bool forward = s.fx != 0;
    const uint8_t level = levelOf(s.light);
    phase_ = advance(forward, 192, phase_);
    for (int pos = 0; pos < 7; ++pos) // ring positions 7 and 8 have no column on the mouse
        if (ring_[pos])
            reactive_[pos] = 255;
    // Forward rotates right by one, moving the last element to the front, so a pulse at position k
    // moves to k + 1. Backward rotates left.
    if (forward)
        std::rotate(ring_.rbegin(), ring_.rbegin() + 1, ring_.rend());
    else
        std::rotate(ring_.begin(), ring_.begin() + 1, ring_.end());
    const auto& columns = mouseWaveColumns();
    const int lead = forward ? 0 : 6;
    // While the leading column is lit every column keeps its colour; the next pulse recolours.
    const bool keepColours = reactive_[lead] > 0;
    for (int col = 0; col < 7; ++col) {
        uint8_t& v = reactive_[col];
        if (v >= 128) v -= 40;
        else if (v >= 64) v -= 30;
        else if (v >= 32) v -= 10;
        else if (v > 16) v -= 8;
        else if (v >= 1) v -= 1;
        Rgb c{s.red, s.green, s.blue};
        if (s.multiColor) {
            if (keepColours) {
                // Reads back the zone's packed word: red in the top byte, then green, then blue.
                const uint32_t first = zone(columns[col][0]);
                c = {uint8_t(first >> 24), uint8_t(first >> 16), uint8_t(first >> 8)};
            } else {
                // Each recoloured column moves phase_ on by 12, restarting at 0 when it would pass
                // 191. The seven columns therefore get colours 12 entries apart.
                phase_ = advance(forward, 192, phase_, 12);
                c = wheel()[phase_];
            }
        }
        const uint8_t b = scaled(v, level);
        for (int z : columns[col])
            setZone(z, pack(c.r, c.g, c.b, b));
    }
}

uint32_t LightPreview::random()
{
    // Xorshift with shifts 13, 17 and 5, advancing the member seed in place.
    randomSeed ^= randomSeed << 13;
    randomSeed ^= randomSeed >> 17;
    randomSeed ^= randomSeed << 5;
    return randomSeed;
}

void LightPreview::triggerFlash() { flashPending_ = true; }

bool LightPreview::flashing() const
{
    if (flashPending_)
        return true;
    for (const Flash& f : flash_)
        if (f.state != 0)
            return true;
    return false;
}

void LightPreview::stepRandomFlash(const LightInfoRecord& s)
{
    // exchange(false) takes the request and clears it in one step, so a trigger that arrives after
    // it is kept for the next step.
    if (flashPending_.exchange(false))
        for (Flash& f : flash_)
            f = {1, 255, uint8_t(random() % 192)};
    const uint8_t level = levelOf(s.light);
    for (int i = 0; i < zoneCount_; ++i) {
        Flash& f = flash_[size_t(i)];
        // A rising zone gains 15 per step up to 255, then falls by 15 per step to 0 and rests.
        // Since 255 is 17 × 15, the falling level lands on 0 exactly.
        if (f.state == 1) {
            f.level = uint8_t(std::min(255, f.level + 15));
            if (f.level == 255)
                f.state = 2;
        } else if (f.state == 2) {
            f.level = uint8_t(std::max(0, f.level - 15));
            if (f.level == 0)
                f.state = 0;
        }
        const Rgb c = s.multiColor ? wheel()[f.colour] : Rgb{s.red, s.green, s.blue};
        setZone(i, pack(c.r, c.g, c.b, scaled(f.level, level)));
    }
}

bool LightPreview::passCustom(const std::vector<CustomEffectRecord>& frames, uint8_t lightSpeed, int64_t now)
{
    if (frames.empty()) {
        stepOff();
        return false;
    }
    // The list may be shorter than at the last call; an index past its end restarts at the first
    // frame.
    if (frame_ >= frames.size())
        frame_ = 0;
    // A negative start means no frame has begun, so timing starts at this call.
    if (frameStart_ < 0)
        frameStart_ = now;
    // A frame stays while the elapsed time is at most its time. It advances on the first call
    // after that, wrapping to the first frame.
    if (now - frameStart_ > frames[frame_].time) {
        frame_ = (frame_ + 1) % frames.size();
        frameStart_ = now;
    }
    const CustomEffectRecord& f = frames[frame_];
    const uint8_t t = thresholdOf(f.speed);
    const uint8_t level = levelOf(f.brightness);
    const Rgb colour{f.red, f.green, f.blue};
    // n_ counts calls from 0 to 254 and is shared by every mode. The modes that wait for it step
    // their phase p_ only once n_ reaches the frame's threshold t.
    n_ = n_ + 1 >= 255 ? 0 : uint8_t(n_ + 1);
    auto nextColourCounter = [&](int period) {
        // c_ moves through 0, 1 and 2, one step each time p_ wraps to 0.
        if (p_ == 0 && period > 0)
            c_ = uint8_t((c_ + 1) % 3);
    };
    switch (f.mode) {
    case 0: // breathing, in one wheel colour with multi-colour
        if (n_ >= t) {
            n_ = 0;
            p_ = uint8_t((p_ + 1) % 128);
            nextColourCounter(128);
        }
        fill(f.multiColor ? wheel()[0] : colour, scaled(curveA()[p_], level));
        break;
    case 1: // static
        if (n_ >= t) {
            n_ = 0;
            p_ = uint8_t((p_ + 1) % 9);
            nextColourCounter(9);
        }
        fill(colour, level);
        break;
    case 2: { // blink at the light state's own speed
        // Here p_ moves on every call, not by threshold, and the blink timing uses lightSpeed. The
        // wheel colour for a lit half is taken from p_ at the toggle.
        p_ = uint8_t((p_ + 1) % 128);
        nextColourCounter(128);
        if (n_ >= t)
            n_ = 0;
        const int64_t half = int64_t(thresholdOf(lightSpeed)) * 200;
        if (now - customToggle_ >= half) {
            customToggle_ = now;
            customOn_ = !customOn_;
            customColour_ = uint8_t((p_ + 14) % 192);
        }
        if (customOn_)
            fill(f.multiColor ? wheel()[customColour_] : colour, level);
        else
            stepOff();
        break;
    }
    case 3:
        break;
    case 4: { // wave
        if (n_ >= t) {
            n_ = 0;
            p_ = uint8_t((p_ + 1) % 192);
        }
        // Direction 0 runs d forward from p_ + 1. Any other direction runs it backward as 192 -
        // p_, with p_ 0 clamped to 191.
        const int d = f.direction == 0 ? (p_ + 1) % 192 : std::min(191, 192 - p_);
        for (int j = 0; j < zoneCount_; ++j) {
            if (f.multiColor) {
                // Zones are 12 wheel entries apart. In single colour, each zone reads curveB 12
                // entries after the one before, the first at an offset of 12.
                const Rgb c = wheel()[(d + 12 * j) % 192];
                setZone(j, pack(c.r, c.g, c.b, level));
            } else {
                setZone(j, pack(colour.r, colour.g, colour.b, scaled(curveB()[(d + 12 * (j + 1)) % 96], level)));
            }
        }
        break;
    }
    case 5: { // colour cycle
        static constexpr uint8_t kCycle[5] = {5, 4, 3, 2, 1};
        // Speed is clamped to 4. Speed 0 waits for n_ to reach 5 and speed 4 only for 1, so a
        // higher speed steps the wheel faster.
        if (n_ >= kCycle[std::min<size_t>(f.speed, 4)]) {
            n_ = 0;
            p_ = uint8_t((p_ + 1) % 192);
        }
        fill(wheel()[p_], level);
        break;
    }
    default:
        break;
    }
    // True whenever the list has frames, whatever the mode.
    return true;
}

// Keeps a copy of the list.
void LightPreview::applyZoneList(const std::vector<LedZoneRecord>& list) { zoneList_ = list; }

} // namespace q9::light
