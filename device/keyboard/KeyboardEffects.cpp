/*
 * Computes each preview frame of the keyboard's own lighting effects on the host. step picks the
 * effect by the record's selectItem, advances per-key state and writes a packed colour and
 * brightness for the keys it draws into the LightPreview, placing keys by the layout's column,
 * row, ring and path tables. State persists between calls: phase_ and position_ count steps,
 * reactive_ holds per-key brightness that decays each frame, colourIndex_ picks colour-wheel
 * entries, flash_ tracks held keys, and the bit planes carry ripples across the grid. reset clears
 * this state and seeds it for one effect, keyPressed feeds key presses in between steps, and idle
 * reports when every press-driven light has died out.
 */
#include "device/keyboard/KeyboardEffects.h"

#include "device/keyboard/KeyboardLayout.h"

#include <algorithm>

namespace q9::keyboard {

namespace {

// Values of LightInfoRecord::selectItem that step draws; any other value makes step return false
// without touching the preview.
constexpr uint8_t kColumnWave = 1, kFineWave = 2, kPathWave = 3, kBreathing = 5, kStatic = 6, kFlash = 7, kRipple = 8,
                  kStars = 10, kRainbowKeys = 11, kRowWave = 12, kFixedColour = 17, kRadialWave = 18, kSweep = 21,
                  kFlashNeighbours = 25, kPlaneTrail = 9, kRippleRain = 13, kShow = 14, kTwinkle = 15, kRippleEdges = 16,
                  kSlowTwinkle = 22, kSequence = 24;

// The show's opening (effect 14): two keys a step, from both ends of the path towards the middle;
// its second stage lights one of sixteen pairs around O a step.
constexpr int kIntroSteps = 20;
// Stage 1 counts position_ modulo this, so the sixteen pairs repeat until stage 1 ends.
constexpr int kPairs = 16;
// Phases 0 to 51: the bar reaches columns 0 to 25 going out and 25 back to 0, so each end column
// is lit two steps running.
constexpr int kSequenceSteps = 52;

// Rises over entries 0-24, falls to 0 by entry 87 and stays dark after.
const std::array<uint8_t, 192>& curveC()
{
    // Built once, on the first call; the function-local static is initialised only once even with
    // several threads calling.
    static const auto table = [] {
        // Value-initialised, so entries 88 to 191 stay 0.
        std::array<uint8_t, 192> c{};
        const uint8_t rise[25] = {0, 4, 8, 14, 22, 33, 45, 61, 77, 84, 100, 110, 120, 130, 140, 150, 158, 166, 175, 182, 191, 204, 220, 234, 255};
        for (int i = 0; i < 25; ++i)
            c[size_t(i)] = rise[i];
        // Entry 25 gets 248 and entry 87 gets 248 - 4 * 62 = 0, so the byte never goes below zero.
        for (int i = 0; i < 63; ++i)
            c[size_t(25 + i)] = uint8_t(248 - 4 * i);
        return c;
    }();
    return table;
}

using light::scaled;

} // namespace

// Only the press-driven state counts here: reactive brightness, flash states and plane bits. The
// phase and the twinkle counters are ignored.
bool KeyboardEffects::idle() const
{
    for (int k = 0; k < kKeys; ++k)
        if (reactive_[size_t(k)] || flash_[size_t(k)])
            return false;
    for (const auto& p : planes_)
        for (uint8_t c : p)
            if (c)
                return false;
    return true;
}

// Several effects read their seeds from here, so starting an effect without this call leaves the
// previous effect's values in place.
void KeyboardEffects::reset(uint8_t effect)
{
    phase_ = 0;
    position_ = 0;
    colourIndex_.fill(0);
    reactive_.fill(0);
    flash_.fill(0);
    for (auto& p : planes_)
        p.fill(0);
    stage_ = 0;
    history_.fill(0);
    audioPhase_ = columnOffset_ = 0;
    audioFrames_ = loudness_ = 0;
    // Spreads the keys' starting colours around the wheel: key 0 starts at 33, key 5 at 198 % 192
    // = 6.
    if (effect == kRainbowKeys)
        for (int i = 0; i < kKeys; ++i)
            colourIndex_[size_t(i)] = uint8_t(33 * (i + 1) % 192);
    // Bit 6 lies past rows 0 to 5, so it stays dark until planes 0 and 1 shift it down into row 5.
    if (effect == kRippleRain)
        for (auto& p : planes_)
            p[9] |= 0x40;
    if (effect == kRippleEdges)
        for (auto& p : planes_)
            p[1] |= 0x01;
    // Seeds only keys that have a column. Twinkle starts each counter at 37 * (c + 3r) % 192. Slow
    // twinkle starts at 157 - 8c - 35r, lifted to zero or above. For c = 10 and r = 3 that is -28,
    // plus 193 = 165.
    if (effect == kTwinkle || effect == kSlowTwinkle)
        for (int k = 0; k < kKeys; ++k) {
            const int c = columnOf()[size_t(k)], r = rowOf()[size_t(k)];
            if (c >= kColumns)
                continue;
            int start = effect == kTwinkle ? (37 * (c + 3 * r)) % 192 : 157 - 8 * c - 35 * r;
            while (start < 0)
                start += 193;
            counter_[size_t(k)] = uint8_t(start % 192);
            colourIndex_[size_t(k)] = uint8_t(7 * c % 192);
        }
}

void KeyboardEffects::show(light::LightPreview& out, int key, light::Rgb c, uint8_t brightness)
{
    out.setZone(key, light::pack(c.r, c.g, c.b, brightness));
}

void KeyboardEffects::seedRipple(int key)
{
    // Keys outside the grid, or below row 5, cannot hold a plane bit, so a press on them starts
    // nothing.
    if (key < 0 || key >= kKeys || columnOf()[size_t(key)] >= kColumns || rowOf()[size_t(key)] > 5)
        return;
    const uint8_t bit = uint8_t(1u << rowOf()[size_t(key)]);
    for (auto& p : planes_)
        p[columnOf()[size_t(key)]] |= bit;
}

// No range check on key; every caller passes 0 to kKeys - 1.
bool KeyboardEffects::planeBit(int key) const
{
    const uint8_t c = columnOf()[size_t(key)], r = rowOf()[size_t(key)];
    if (c >= kColumns || r > 5)
        return false;
    for (const auto& p : planes_)
        if (p[c] >> r & 1)
            return true;
    return false;
}

void KeyboardEffects::stepShow(const LightInfoRecord& s, light::LightPreview& out)
{
    // Stage 0 indexes the path up to entry 19 from each end, so it needs at least kIntroSteps
    // entries.
    const auto& path = pathTable();
    auto light = [&](int k) {
        if (k >= 0 && k < kKeys) {
            reactive_[size_t(k)] = 255;
            colourIndex_[size_t(k)] = uint8_t(random_() % 192);
        }
    };
    switch (stage_) {
    case 0: // from both ends of the path inwards, two keys a step
        light(path[size_t(position_)]);
        light(path[path.size() - 1 - size_t(position_)]);
        if (++position_ >= kIntroSteps)
            stage_ = 1, position_ = 0;
        break;
    case 1: { // pairs of keys around O, mirrored through it
        const int pair = position_ % kPairs;
        const int ring = 1 + pair / 4;
        int found = 0;
        // Lights at most two keys a step: the first two, by number, on the given ring whose number
        // matches the pair modulo 4. Position 6 gives pair 6, ring 2, and keys with k % 4 == 2.
        for (int k = 0; k < kKeys && found < 2; ++k)
            if (ringOf()[size_t(k)] == ring && (k % 4) == pair % 4)
                light(k), ++found;
        // Runs at least 31 steps, and longer while key 72 is still lit. The brightness tested is
        // the value from before this step's decay.
        if (++position_ >= 31 && reactive_[72] == 0)
            stage_ = 2, position_ = 0;
        break;
    }
    case 2:
        // Stages 2 to 4: one ripple from key 52 runs until key 124 lights up, and the show
        // restarts once that key has gone dark.
        seedRipple(52);
        stage_ = 3;
        break;
    case 3:
        rippleStep(s.multiColor != 0);
        if (reactive_[124] > 0)
            stage_ = 4;
        break;
    default:
        if (reactive_[124] == 0)
            stage_ = 0, position_ = 0;
        break;
    }
    // Every stage ends with the fade and redraw, so lit keys keep dimming between stages.
    decayAndShow(s, out);
}

void KeyboardEffects::rippleStep(bool multiColour)
{
    // First pass: every key whose cell has a bit in any plane is lit at full brightness. Later
    // frames fade it.
    for (int k = 0; k < kKeys; ++k) {
        const uint8_t c = columnOf()[size_t(k)], r = rowOf()[size_t(k)];
        if (c >= kColumns || r > 5)
            continue;
        bool lit = false;
        for (const auto& p : planes_)
            lit = lit || (p[c] >> r & 1);
        if (lit) {
            reactive_[size_t(k)] = 255;
            if (multiColour)
                colourIndex_[size_t(k)] = uint8_t(random_() % 192);
        }
    }
    // Planes 1 and 4 take the column towards 22, planes 2 and 3 the one towards 0; their own bits
    // move a row up (planes 1, 2) or down (planes 3, 4).
    for (int p = 0; p < kPlanes; ++p) {
        // The copy lets each column read the plane as it stood before this step. Planes 1 and 2
        // read column c - 1, which this loop has just rewritten, so updating in place would carry
        // a bit along the whole row in one step.
        const auto old = planes_[size_t(p)];
        const bool fromHigher = p == 0 || p == 3;
        const bool up = p == 0 || p == 1;
        for (int c = 0; c < kColumns; ++c) {
            const int from = fromHigher ? c + 1 : c - 1;
            const uint8_t next = from >= 0 && from < kColumns ? old[size_t(from)] : 0;
            // Own bits move one row, and a bit shifted past row 0 or row 5 is dropped. The
            // neighbour's whole byte comes over unshifted.
            const uint8_t own = up ? uint8_t(old[size_t(c)] >> 1) : uint8_t((old[size_t(c)] << 1) & 0x3F);
            planes_[size_t(p)][size_t(c)] = uint8_t(next | own);
        }
    }
}

// Brightness follows the decaying reactive value. A nonzero colourStep turns every key's wheel
// entry that many places a frame; ripple passes 7.
void KeyboardEffects::decayAndShow(const LightInfoRecord& s, light::LightPreview& out, int colourStep)
{
    const uint8_t level = light::levelOf(s.light);
    for (int k = 0; k < kKeys; ++k) {
        reactive_[size_t(k)] = decayStep(reactive_[size_t(k)]);
        if (colourStep)
            colourIndex_[size_t(k)] = uint8_t((colourIndex_[size_t(k)] + colourStep) % 192);
        const light::Rgb c = s.multiColor ? light::wheel()[colourIndex_[size_t(k)]] : light::Rgb{s.red, s.green, s.blue};
        show(out, k, c, scaled(reactive_[size_t(k)], level));
    }
}

void KeyboardEffects::keyPressed(uint8_t effect, bool multiColour, int key, int state)
{
    if (key < 0 || key >= kKeys)
        return;
    // Ripple effects react only to state 1. The flash effects treat any other state as a release.
    if (effect == kRipple || effect == kPlaneTrail) {
        if (state == 1)
            seedRipple(key);
        return;
    }
    if (effect != kFlash && effect != kFlashNeighbours)
        return;
    auto flash = [&](int k) {
        // A press (state 1) makes the key brighten and hold. A release makes it fade; step clears
        // the mark once the key is dark.
        flash_[size_t(k)] = uint8_t(state == 1 ? 1 : 2);
        if (state == 1 && multiColour)
            colourIndex_[size_t(k)] = uint8_t(random_() % 192);
    };
    flash(key);
    if (effect == kFlashNeighbours) {
        // The keys around it: the neighbouring columns and rows.
        const int c = columnOf()[size_t(key)], r = rowOf()[size_t(key)];
        for (int k = 0; k < kKeys; ++k) {
            const int kc = columnOf()[size_t(k)], kr = rowOf()[size_t(k)];
            // Neighbours are keys within one column and one row of the pressed key, so up to eight
            // around it.
            if (k != key && kc < kColumns && std::abs(kc - c) <= 1 && std::abs(kr - r) <= 1)
                flash(k);
        }
    }
}

bool KeyboardEffects::step(const LightInfoRecord& s, light::LightPreview& out)
{
    const uint8_t level = light::levelOf(s.light);
    const bool forward = s.fx != 0;
    const auto& wheel = light::wheel();
    const light::Rgb own{s.red, s.green, s.blue};
    switch (s.selectItem) {
    case kColumnWave:
    case kFineWave:
        // With multi colour, the phase cycles over the 192-entry wheel, otherwise over the 96
        // entries the brightness curves are read at. s.fx picks the direction passed to
        // light::advance.
        phase_ = light::advance(forward, s.multiColor ? 192 : 96, phase_);
        for (int k = 0; k < kKeys; ++k) {
            const int c = columnOf()[size_t(k)];
            if (c >= kColumns)
                continue;
            const bool fine = s.selectItem == kFineWave;
            if (s.multiColor)
                show(out, k, wheel[size_t((phase_ + (fine ? 2 * c : 1 + 7 * c)) % 192)], level);
            else
                show(out, k, own, fine ? scaled(curveC()[size_t((phase_ + c) % 96)], level) : scaled(light::curveB()[size_t((phase_ + 1 + 7 * c) % 96)], level));
        }
        return true;
    case kPathWave: {
        phase_ = light::advance(forward, s.multiColor ? 192 : 96, phase_);
        const auto& path = pathTable();
        for (size_t i = 0; i < path.size(); ++i) {
            if (s.multiColor)
                show(out, path[i], wheel[(phase_ + 5 * i) % 192], level);
            else
                show(out, path[i], own, scaled(light::curveB()[(phase_ + 5 * i) % 96], level));
        }
        return true;
    }
    case kBreathing:
        // Breathing ignores the direction. All keys share one brightness over a 128-step cycle;
        // with multi colour each column keeps a fixed colour, 7c.
        phase_ = uint8_t((phase_ + 1) % 128);
        for (int k = 0; k < kKeys; ++k) {
            const int c = columnOf()[size_t(k)];
            if (c < kColumns)
                show(out, k, s.multiColor ? wheel[size_t(7 * c % 192)] : own, scaled(light::curveA()[phase_], level));
        }
        return true;
    case kStatic:
        for (int k = 0; k < kKeys; ++k) {
            const int ring = ringOf()[size_t(k)];
            if (ring < kRings)
                show(out, k, s.multiColor ? wheel[size_t(138 - 12 * ring)] : own, level);
        }
        return true;
    case kFlash:
    case kFlashNeighbours:
        for (int k = 0; k < kKeys; ++k) {
            uint8_t& v = reactive_[size_t(k)];
            // Rising takes 17 steps from 0 to 255 and holds there until the release. Falling by 5
            // takes 51 steps from 255.
            if (flash_[size_t(k)] == 1)
                v = uint8_t(std::min(255, v + 15));
            else if (flash_[size_t(k)] == 2)
                v = uint8_t(std::max(0, v - 5));
            if (flash_[size_t(k)] == 2 && v == 0)
                flash_[size_t(k)] = 0;
            show(out, k, s.multiColor ? wheel[colourIndex_[size_t(k)]] : own, scaled(v, level));
        }
        return true;
    case kRipple:
        rippleStep(s.multiColor != 0);
        decayAndShow(s, out, 7);
        return true;
    case kStars:
        for (int i = 0; i < 6; ++i) {
            // Six random keys a step, each with a random colour; the same key may be drawn twice.
            const int k = starKeys()[random_() % starKeys().size()];
            reactive_[size_t(k)] = 255;
            colourIndex_[size_t(k)] = uint8_t(random_() % 192);
        }
        decayAndShow(s, out);
        return true;
    case kRainbowKeys:
        for (int k = 0; k < kKeys; ++k) {
            colourIndex_[size_t(k)] = uint8_t((colourIndex_[size_t(k)] + 1) % 192);
            show(out, k, wheel[colourIndex_[size_t(k)]], level);
        }
        return true;
    case kRowWave:
        phase_ = light::advance(forward, 192, phase_);
        for (int k = 0; k < kKeys; ++k) {
            const int r = rowOf()[size_t(k)];
            if (r <= 5)
                show(out, k, wheel[size_t((phase_ + 1 + 24 * r) % 192)], level);
        }
        return true;
    case kFixedColour: {
        // Modes 1, 2 and 3 pick wheel entries 25, 70 and 95; any other mode picks 174.
        const int entry = s.zzccLedMode == 1 ? 25 : s.zzccLedMode == 2 ? 70 : s.zzccLedMode == 3 ? 95 : 174;
        for (int k = 0; k < kKeys; ++k)
            show(out, k, wheel[size_t(entry)], level);
        return true;
    }
    case kRadialWave:
        phase_ = light::advance(forward, 192, phase_);
        for (int k = 0; k < kKeys; ++k) {
            const int ring = ringOf()[size_t(k)];
            if (ring < kRings)
                show(out, k, wheel[size_t((phase_ + 7 * (ring + 1)) % 192)], level);
        }
        return true;
    case kPlaneTrail: {
        // Lit where any plane has a bit; planes 1 and 3 are spent, 2 and 4 run on sideways.
        for (int k = 0; k < kKeys; ++k)
            if (planeBit(k)) {
                reactive_[size_t(k)] = 255;
                if (s.multiColor)
                    colourIndex_[size_t(k)] = uint8_t(random_() % 192);
            }
        // Planes 0 and 2 light the key only once. Plane 1 then moves one column up each step and
        // plane 3 one column down, with bits leaving at the edges. So a press trails both ways
        // along its row.
        planes_[0].fill(0);
        planes_[2].fill(0);
        for (int c = 0; c < kColumns; ++c) {
            // Runs from the top column down, so each source column is read before it is
            // overwritten.
            planes_[1][size_t(kColumns - 1 - c)] = kColumns - 2 - c >= 0 ? planes_[1][size_t(kColumns - 2 - c)] : 0;
            planes_[3][size_t(c)] = c + 1 < kColumns ? planes_[3][size_t(c + 1)] : 0;
        }
        decayAndShow(s, out);
        return true;
    }
    case kRippleRain: {
        uint8_t all = 0;
        for (const auto& p : planes_)
            all |= p[9];
        // A new drop starts in column 9 once the last one has left it, save a bit in row 0.
        if (all == 0x01 || all == 0x40 || all == 0)
            for (auto& p : planes_)
                p[9] |= 0x40;
        // The ripple moves every second frame, while the fade runs every frame.
        if (++position_ % 2 == 0)
            rippleStep(s.multiColor != 0);
        decayAndShow(s, out);
        return true;
    }
    case kRippleEdges: {
        auto alone = [&](int column, uint8_t bit) {
            uint8_t all = 0;
            for (const auto& p : planes_)
                all |= p[size_t(column)];
            return all == bit || all == 0;
        };
        // Re-seeds an edge column only when it holds nothing but its own seed bit. This keeps
        // ripples entering from both sides.
        if (alone(1, 0x01))
            for (auto& p : planes_)
                p[1] |= 0x01;
        if (alone(22, 0x40))
            for (auto& p : planes_)
                p[22] |= 0x40;
        rippleStep(s.multiColor != 0);
        // Only path keys are faded and drawn; other keys are not written this frame.
        for (uint8_t k : pathTable()) {
            reactive_[k] = decayStep(reactive_[k]);
            const light::Rgb c = s.multiColor ? wheel[colourIndex_[k]] : own;
            show(out, k, c, scaled(reactive_[k], level));
        }
        return true;
    }
    case kTwinkle:
    case kSlowTwinkle:
        for (uint8_t k : pathTable()) {
            const int next = counter_[k] + (s.selectItem == kTwinkle ? 2 : 1);
            // Twinkle's cycle is 96 steps and slow twinkle's 192. curveC leaves a key dark for
            // counters 88 to 191, and a new random colour starts each cycle.
            if (next >= 192) {
                counter_[k] = 0;
                colourIndex_[k] = uint8_t(random_() % 192);
            } else {
                counter_[k] = uint8_t(next);
            }
            show(out, k, s.multiColor ? wheel[colourIndex_[k]] : own, scaled(curveC()[counter_[k]], level));
        }
        return true;
    case kSequence: {
        // A bar that runs over the columns and back: step i lights the column i (or 51 - i).
        phase_ = light::advance(forward, kSequenceSteps, phase_);
        const int column = phase_ < 26 ? phase_ : 51 - phase_;
        for (int k = 0; k < kKeys; ++k) {
            if (columnOf()[size_t(k)] == column) {
                reactive_[size_t(k)] = 255;
                colourIndex_[size_t(k)] = 0;
            } else {
                // Keys off the bar fade by 5 and drift up the wheel by 3 a step, stopping at 191.
                // With multi colour only the colour trail shows; otherwise only the fading
                // brightness shows.
                reactive_[size_t(k)] = uint8_t(std::max(0, reactive_[size_t(k)] - 5));
                colourIndex_[size_t(k)] = uint8_t(std::min(191, colourIndex_[size_t(k)] + 3));
            }
            if (s.multiColor)
                show(out, k, wheel[colourIndex_[size_t(k)]], level);
            else
                show(out, k, own, scaled(reactive_[size_t(k)], level));
        }
        return true;
    }
    case kShow:
        stepShow(s, out);
        return true;
    case kSweep: {
        // One key a step over the 170 numbers, then a step without a key.
        const int n = int(sweepTable().size());
        if (position_ < n) {
            const int k = sweepTable()[size_t(forward ? position_ : n - 1 - position_)];
            reactive_[size_t(k)] = 254;
        }
        // Position n lights nothing and wraps to 0, so a sweep takes n + 1 steps. Reversed sweeps
        // read the table from its end.
        position_ = position_ >= n ? 0 : position_ + 1;
        decayAndShow(s, out);
        return true;
    }
    default:
        return false;
    }
}

} // namespace q9::keyboard
