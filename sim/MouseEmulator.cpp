#include "sim/MouseEmulator.h"

#include <algorithm>
#include <cstring>

namespace q9::sim {

namespace {

constexpr uint8_t kRecordBytes = 86;

// Factory record of an on-board profile (the layout the host writes with command 0x06).
std::array<uint8_t, kRecordBytes> factoryRecord()
{
    std::array<uint8_t, kRecordBytes> r{};
    r[1] = 1;    // light effect: steady
    r[2] = 4;    // brightness
    r[3] = 2;    // speed, inverted
    r[5] = 0;
    r[6] = 0xFF; r[7] = 0x00; r[8] = 0x00;
    r[11] = 3;   // report-rate option
    r[12] = 1;   // active DPI stage
    // Stages: active, xy, x lo, x hi, y lo, y hi, red, green, blue.
    const uint8_t steps[7] = {3, 7, 15, 23, 31, 47, 60};
    const uint8_t colours[7][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                                   {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 7; ++i) {
        uint8_t* s = &r[14 + 9 * i];
        s[0] = i < 5 ? 1 : 0;
        s[2] = steps[i];
        s[4] = steps[i];
        s[6] = colours[i][0]; s[7] = colours[i][1]; s[8] = colours[i][2];
    }
    r[77] = 2; r[78] = 5; r[79] = 2; r[80] = 5; // sleep options
    r[81] = 2;   // debounce option
    r[82] = 0;   // lift-off height option
    return r;
}

} // namespace

MouseEmulator::MouseEmulator(std::shared_ptr<SimBus> bus, MouseConfig config, std::string name)
    : VendorDevice(std::move(bus), std::move(name), kVid, config.version, 1), config_(std::move(config)),
      settings_(declareArea(0x05, 0x06, size_t(std::max(1, config_.profileSlots)) * 128)),
      keyBlocks_(declareArea(0x07, 0x09, size_t(std::max(1, config_.profileSlots)) * kKeyBlockBytes, kKeyBlockBytes)),
      macro_(declareArea(0, 0x15, size_t(config_.macroUnits) * 128)), shoot_(declareArea(0, 0x17, config_.shootMemory))
{
    const size_t keys = std::min<size_t>(config_.factoryKeys.size(), 170);
    // Bytes 0-4, 7, 8 and 16-33 are not read by the host; they carry the product and firmware ids.
    std::array<uint8_t, 34>& info = this->info();
    info[0] = uint8_t(kCablePid);
    info[1] = uint8_t(kCablePid >> 8);
    info[2] = uint8_t(config_.version);
    info[3] = uint8_t(config_.version >> 8);
    info[5] = uint8_t(keys);
    info[6] = config_.macroUnits;
    info[9] = uint8_t(config_.sensor);
    info[10] = uint8_t(config_.sensor >> 8);
    info[11] = config_.dpiStep;
    info[12] = uint8_t(config_.dpiSteps);
    info[13] = uint8_t(config_.dpiSteps >> 8);
    info[14] = uint8_t(config_.dpiBase);
    info[15] = uint8_t(config_.dpiBase >> 8);

    const auto record = factoryRecord();
    for (int s = 0; s < config_.profileSlots; ++s)
        std::copy(record.begin(), record.end(), settings_->bytes.begin() + s * 128);
    settings_->bytes[0] = 0; // current profile

    for (size_t b = 0; b + kKeyBlockBytes <= keyBlocks_->bytes.size(); b += kKeyBlockBytes)
        for (size_t k = 0; k < keys; ++k)
            std::copy(config_.factoryKeys[k].begin(), config_.factoryKeys[k].end(), keyBlocks_->bytes.begin() + long(b + 3 * k));
    setBattery(config_.batteryPercent, 2);
}

uint8_t MouseEmulator::execute(uint8_t code, uint16_t address, uint8_t length, const uint8_t*, uint8_t* answer)
{
    if (code != 0x1A)
        return kError;
    const std::array<uint8_t, 2> status = powerStatus();
    return readRecord(status.data(), status.size(), address, length, answer);
}

} // namespace q9::sim
