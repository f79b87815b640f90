/*
 * Steps the pad's own effects one pass at a time, writing packed colours into a LightPreview. Each
 * step advances phase_ and the pulse ring, then draws every zone through show(), which drops zones
 * the device lacks. The running lights share one ring: pulse() moves its pulse every second call
 * and sets the reactive_ entries it passes to full, and these decay on each step. The zone list is
 * applied after the effect. Each listed zone keeps its own ZoneState, and setZoneList() resets it.
 */
#include "device/pad/MousePadEffects.h"

#include <algorithm>

namespace q9::pad {

using light::Rgb;

namespace {

using light::scaled;

Rgb colourOf(const LightInfoRecord& s) { return {s.red, s.green, s.blue}; }

// Reads back the colour an earlier show() wrote for this zone, from the top three bytes of the
// packed value, so a zone can keep its colour from pass to pass.
Rgb shownColour(const light::LightPreview& out, int zone)
{
    const uint32_t c = out.zone(zone);
    return {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8)};
}

// Wraps to 0 rather than by modulo: 180 + 14 = 194 gives 0, not 2.
uint8_t nextColour(uint8_t c, int step) { return c + step >= 192 ? 0 : uint8_t(c + step); }

} // namespace

const std::array<std::array<int, 2>, kColumns>& columns()
{
    // Column k holds zones k+1 and 14-k, so column 0 is zones 1 and 14 and column 6 is zones 7 and
    // 8.
    static const std::array<std::array<int, 2>, kColumns> table = {{{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};
    return table;
}

void PadEffects::reset()
{
    phase_ = 0;
    secondStep_ = false;
    ring_.fill(0);
    ring_[0] = 1; // the pulse
    reactive_.fill(0);
}

// A device built with fewer zones ignores writes past its last zone, so the effects can loop over
// all 15.
void PadEffects::show(light::LightPreview& out, int zone, Rgb c, uint8_t brightness) const
{
    if (zone < zones_)
        out.setZone(zone, light::pack(c.r, c.g, c.b, brightness));
}

void PadEffects::stepWave(const LightInfoRecord& s, light::LightPreview& out)
{
    const uint8_t level = light::levelOf(s.light);
    // The many-coloured wave walks the 192-entry colour wheel, offset wheelStep_ entries per zone.
    // With phase 10 and step 7, zone 2 takes entry (10+1+14) % 192 = 25.
    if (s.multiColor) {
        phase_ = light::advance(s.fx != 0, 192, phase_);
        for (int z = 0; z < zones_; ++z)
            show(out, z, light::wheel()[(phase_ + 1 + wheelStep_ * z) % 192], level);
        return;
    }
    // The single-coloured wave keeps the colour and varies brightness along a 96-entry curve,
    // offset 7 per zone.
    phase_ = light::advance(s.fx != 0, 96, phase_);
    for (int z = 0; z < zones_; ++z)
        show(out, z, colourOf(s), scaled(light::curveB()[(phase_ + 1 + 7 * z) % 96], level));
}

void PadEffects::pulse(int lit, int span, bool towardsHigher)
{
    secondStep_ = !secondStep_;
    if (secondStep_)
        return;
    for (int i = 0; i < lit; ++i)
        if (ring_[size_t(i)])
            reactive_[size_t(i)] = 255;
    // With towardsHigher, rotating the last of the first span positions to the front moves the
    // pulse up one place, and position span-1 wraps to 0. Positions from lit up to span light
    // nothing, so the running light along the zones stays dark for 8 moves (16 steps) between
    // passes.
    const auto first = ring_.begin(), last = ring_.begin() + span;
    if (towardsHigher)
        std::rotate(first, last - 1, last);
    else
        std::rotate(first, first + 1, last);
}

void PadEffects::stepRunningZones(const LightInfoRecord& s, light::LightPreview& out)
{
    const bool forward = s.fx != 0;
    const uint8_t level = light::levelOf(s.light);
    phase_ = light::advance(forward, 192, phase_);
    pulse(kZones, kRing, forward);
    // While the zone the pulse enters first is lit, the zones keep their colours; the next pulse
    // brings new ones.
    const bool keep = s.multiColor && reactive_[forward ? 0 : kZones - 1] > 0;
    for (int z = 0; z < kZones; ++z) {
        uint8_t& v = reactive_[size_t(z)];
        v = runningDecay(v);
        Rgb c = colourOf(s);
        if (s.multiColor) {
            if (keep) {
                c = shownColour(out, z);
            } else {
                // Without kept colours, each zone moves the phase a further 12 wheel entries, so
                // neighbouring zones differ in colour.
                phase_ = light::advance(forward, 192, phase_, 12);
                c = light::wheel()[phase_ % 192];
            }
        }
        show(out, z, c, scaled(v, level));
    }
}

void PadEffects::stepRunningColumns(const LightInfoRecord& s, light::LightPreview& out)
{
    const bool forward = s.fx != 0;
    const uint8_t level = light::levelOf(s.light);
    phase_ = light::advance(forward, 192, phase_);
    // The direction passed is inverted relative to stepRunningZones, so with fx set the pulse
    // rotates towards the lower ring positions. Ring position 7 is below span but not below lit,
    // so it lights no column.
    pulse(kColumns, kColumnRing, !forward);
    // Column 0 holds the colours while it is lit, whichever way the pulse runs: towards the higher
    // columns it is the one the pulse enters first, and the pad does the same the other way.
    const bool keep = s.multiColor && reactive_[0] > 0;
    for (int col = 0; col < kColumns; ++col) {
        uint8_t& v = reactive_[size_t(col)];
        v = runningDecay(v);
        const auto& zones = columns()[size_t(col)];
        Rgb c = colourOf(s);
        if (s.multiColor) {
            if (keep) {
                // A column's two zones share one colour, so its first zone stands for both.
                c = shownColour(out, zones[0]);
            } else {
                phase_ = light::advance(forward, 192, phase_, 12);
                c = light::wheel()[phase_ % 192];
            }
        }
        for (int z : zones)
            show(out, z, c, scaled(v, level)); // zones beyond the device's are not shown
    }
    show(out, 0, {}, 0); // in no column: dark
}

void PadEffects::setZoneList(const std::vector<LedZoneRecord>& list)
{
    zoneList_ = list;
    zoneState_.assign(list.size(), ZoneState{});
    for (size_t i = 0; i < list.size(); ++i) {
        const uint8_t t = light::thresholdOf(list[i].speed);
        // Both values come from the zone's speed threshold: a threshold of 3 blinks every 600 ms
        // and cycles colour every 3 passes.
        zoneState_[i].halfPeriod = int64_t(t) * 200;
        zoneState_[i].cycleStep = t;
    }
}

bool PadEffects::zonesAnimated() const
{
    // Only the first 15 entries are checked, the same ones applyZoneList draws.
    for (size_t i = 0; i < zoneList_.size() && i < size_t(kZones); ++i) {
        const LedZoneRecord& r = zoneList_[i];
        if (r.present && (r.mode == 0 || r.mode == 2 || r.mode == 3))
            return true;
    }
    return false;
}

void PadEffects::applyZoneList(light::LightPreview& out, int64_t now)
{
    // Entry i drives zone i; entries past 15 are ignored.
    for (size_t i = 0; i < zoneList_.size() && i < size_t(kZones); ++i) {
        const LedZoneRecord& r = zoneList_[i];
        ZoneState& z = zoneState_[i];
        if (!r.present)
            continue;
        const int zone = int(i);
        const uint8_t level = light::levelOf(r.brightness);
        const Rgb own = r.multiColor ? light::wheel()[z.colour % 192] : Rgb{r.red, r.green, r.blue};
        switch (r.mode) {
        case 0: // breathing
            // The phase grows 4 to 8 per pass. At speed 2 it grows by 6 and passes 128 on the 22nd
            // pass, which restarts the breath. The colour then moves one wheel entry and stays at
            // 191 once there.
            z.phase += std::min<int>(r.speed, 4) + 4;
            if (z.phase >= 128) {
                z.phase = 0;
                z.colour = std::min<uint8_t>(uint8_t(z.colour + 1), 191);
            }
            // Picks the wheel colour again because own was taken before the colour moved on.
            show(out, zone, r.multiColor ? light::wheel()[z.colour % 192] : own, scaled(light::curveA()[size_t(z.phase)], level));
            break;
        case 2: // blink
            // lastToggle starts at 0, so the first pass whose now is at least halfPeriod toggles
            // the zone on.
            if (now - z.lastToggle >= z.halfPeriod) {
                z.lastToggle = now;
                z.on = !z.on;
                z.colour = nextColour(z.colour, 14);
            }
            if (z.on)
                show(out, zone, r.multiColor ? light::wheel()[z.colour % 192] : own, level);
            else
                show(out, zone, {}, 0);
            break;
        case 3: // colour cycle
            // If cycleStep is 0, the colour steps on every pass. This mode always draws from the
            // wheel, whatever multiColor says.
            if (++z.counter >= z.cycleStep) {
                z.counter = 0;
                z.colour = nextColour(z.colour, 1);
            }
            show(out, zone, light::wheel()[z.colour % 192], level);
            break;
        default:
            break; // the zone keeps what the effect gave it
        }
    }
}

} // namespace q9::pad
