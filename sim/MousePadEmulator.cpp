#include "sim/MousePadEmulator.h"

#include <algorithm>
#include <cstring>

namespace q9::sim {

namespace {


// Factory light record of a profile: breathing in cyan at full brightness, middle speed (sent
// inverted). Byte 4 and bytes 9-20 are the firmware's own; the host must hand them back unchanged.
std::array<uint8_t, 21> factoryRecord()
{
    return {0x00, 0x02, 0x04, 0x02, 0x01, 0x00, 0x00, 0xC2, 0xFF, 0x0F, 0x1E,
            0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4};
}

} // namespace

MousePadEmulator::MousePadEmulator(std::shared_ptr<SimBus> bus, std::string name)
    : VendorDevice(std::move(bus), std::move(name), kVid, 0x0103, 3), // its vendor collection is the fourth
      settings_(declareArea(0x05, 0x06, kSlots * kWriteStride))
{
    std::array<uint8_t, 34>& info = this->info();
    info[0] = uint8_t(kCablePid);
    info[1] = uint8_t(kCablePid >> 8);
    info[2] = 0x03;
    info[3] = 0x01;
    // No keys and no macro memory.

    const auto record = factoryRecord();
    for (int s = kSlots - 1; s >= 0; --s)
        std::copy(record.begin() + 1, record.end(), settings_->bytes.begin() + s * kWriteStride + 1);
    settings_->bytes[0] = 0; // current profile
}

uint8_t MousePadEmulator::execute(uint8_t code, uint16_t address, uint8_t length, const uint8_t*, uint8_t* answer)
{
    if (code != 0x1A)
        return kError;
    // Powered from the cable; byte 5 names the phone on the charger.
    const uint8_t status[6] = {100, 0, 0, 0, 0, phone_};
    return readRecord(status, sizeof status, address, length, answer);
}

void MousePadEmulator::setSettingsBytes(uint16_t address, const std::vector<uint8_t>& bytes)
{
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < bytes.size() && address + i < settings_->bytes.size(); ++i)
        settings_->bytes[address + i] = bytes[i];
}

void MousePadEmulator::setCurrentProfile(uint8_t profile)
{
    std::lock_guard lock(mutex_);
    settings_->bytes[0] = profile;
}

void MousePadEmulator::setPhone(uint8_t type)
{
    std::lock_guard lock(mutex_);
    phone_ = type;
}

bool MousePadEmulator::pressLightButton()
{
    {
        std::lock_guard lock(mutex_);
        const size_t at = size_t(settings_->bytes[0]) * kWriteStride + 1;
        if (at >= settings_->bytes.size())
            return false;
        settings_->bytes[at] = uint8_t((settings_->bytes[at] + 1) % kEffects);
    }
    return sendEvent(0x0401);
}

} // namespace q9::sim
