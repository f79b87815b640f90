#include "device/pad/MousePadDevice.h"

#include "editors/LightEditor.h"
#include "platform/Trace.h"
#include "profile/LightConfig.h"
#include "ui/Window.h"

#include <algorithm>

namespace q9 {

namespace {

// Rows of the pad's effect list; row 5 and rows beyond the list play the custom sequence.
constexpr uint8_t kWave = 0, kSpectrum = 1, kBreathing = 2, kStatic = 3, kBlink = 4, kRunningZones = 6, kRunningColumns = 7,
                  kOff = 8;

bool customRow(uint8_t row) { return row == 5 || row > kOff; }

} // namespace

CTarvenixMousePadDevice::CTarvenixMousePadDevice(QWidget* parent)
    : CTarvenixMousePadDevice(parent, std::make_unique<CBasicProfiledata>(), pad::PadEffects())
{
}

CTarvenixMousePadDevice::CTarvenixMousePadDevice(QWidget* parent, std::unique_ptr<CBasicProfiledata> document, pad::PadEffects effects)
    : CTarvenixUSBDevice(KindMousePad, parent), document_(std::move(document)), profile_(*document_), effects_(effects)
{
    profile_.SetDeviceIndex(0);
}

CTarvenixMousePadDevice::~CTarvenixMousePadDevice() { stopThreads(); }

ui::Control* CTarvenixMousePadDevice::getInterface(const QString& className)
{
    return className == QLatin1String("TarvenixMousePadDevice") ? this : CTarvenixUSBDevice::getInterface(className);
}

void CTarvenixMousePadDevice::buildPage()
{
    CTarvenixUSBDevice::bindPageControls();
    if (!pageXml_.empty())
        bindButtonsIn(find(QStringLiteral("mousepad_device_key_light")));

    attachProfileBar(true);
    attachLightEditor(KindMousePad);
}

void CTarvenixMousePadDevice::takeProfileSection(const std::wstring& path)
{
    profile_.LoadDeviceSection(path);
    // The document is what is sent: values the pad cannot take are held first.
    LightInfoRecord light = profile_.GetLightInfo();
    const LightInfoRecord before = light;
    light.light = std::min<uint8_t>(light.light, 4);
    light.speed = std::min<uint8_t>(light.speed, 4);
    if (!(light == before))
        profile_.SetLightInfo(light);
    applyProfileLight();
    sectionTaken();
}

int CTarvenixMousePadDevice::applyProfileLight()
{
    const LightInfoRecord light = profile_.GetLightInfo();
    CTarvenixUSBDevice::setLightState(light);
    putPadLight(record_, light);
    {
        std::lock_guard lock(effectsMutex_);
        effects_.setZoneList(profile_.GetLightList());
    }
    profile_.LoadLightConfig(profile_.GetLightConfigPath());
    setCustomEffects(profile_.GetCustomEffects());
    return 1;
}

void CTarvenixMousePadDevice::setLightState(const LightInfoRecord& state)
{
    CTarvenixUSBDevice::setLightState(state);
    profile_.SetLightInfo(state);
}

void CTarvenixMousePadDevice::syncFromDevice()
{
    if (command_->isOpen() && command_->beginConfig() == ResultOk) {
        std::array<uint8_t, 34> info{};
        if (command_->readDeviceInfo(info.data()) == ResultOk)
            info_ = info;
        command_->endConfig();
    }
    loadProfile();
    // What the pad shows now, and its own bytes of the record, which every write hands back.
    readSettings();
    refreshPage();
    startPreview();
    update();
}

void CTarvenixMousePadDevice::readSettings()
{
    syncDriven_ = false;
    if (!command_->isOpen())
        return;
    uint8_t profile = 0;
    std::array<uint8_t, kPadAreaSize> area{};
    if (command_->readSettings(0, &profile, 1) != ResultOk || profile >= kPadProfiles) {
        trace("读取鼠标垫设置失败");
        return; // a profile the pad cannot have is no place to read or write
    }
    if (command_->readSettings(uint16_t(profile * kPadProfileStride), area.data(), area.size()) != ResultOk)
        return;
    // Read and written at the same place: the record of the profile the pad is on.
    padProfile_ = profile;
    record_ = takePadRecord(area.data(), profile, effectCodes_);
    LightInfoRecord s = lightState();
    takePadLight(record_, s);
    putPadLight(record_, s); // held as the page shows it
    setLightState(s);
    saveProfile();
    refreshPage();
}

CTarvenixUSBDevice::SettingsRecord CTarvenixMousePadDevice::settingsRecord(int, uint8_t)
{
    const PadRecord out = buildPadRecord(record_, effectCodes_);
    return {uint16_t(padProfile_ * kPadProfileStride), {out.begin(), out.end()}};
}

void CTarvenixMousePadDevice::pollPower()
{
    if (!command_->isOpen())
        return;
    uint8_t report[6] = {};
    if (command_->readStatus(0, report, sizeof report) != ResultOk)
        return;
    report[3] = command_->receiverMode() ? 1 : 0;
    if (power_)
        power_->showPowerReport(report, sizeof report);
}

void CTarvenixMousePadDevice::refreshPage()
{
    loadAuxiliaryData();
    if (lightEditor_) {
        lightEditor_->SetLightInfo(profile_.GetLightInfo());
        lightEditor_->SetAudioLightInfo(profile_.GetAudioLightInfo());
    }
}

uint16_t CTarvenixMousePadDevice::eventCode(HidTransport&, const uint8_t* report, size_t length)
{
    return length >= 3 ? uint16_t(report[1] | report[2] << 8) : 0;
}

void CTarvenixMousePadDevice::onDeviceEvent(uint16_t code, bool)
{
    if (code != 0x0401)
        return; // 0x0404 included: the pad never pauses the host
    trace("接收到自动添加设备的同步信息要求");
    onUiThread([this] {
        if (tab_)
            tab_->startTabTimer(1002, 500);
    });
}

bool CTarvenixMousePadDevice::stepEffect(const LightInfoRecord& s, int64_t now)
{
    switch (s.selectItem) {
    case kWave: effects_.stepWave(s, *preview_); return true;
    case kSpectrum: effectSpectrum(); return true;
    case kBreathing: effectBreathing(); return true;
    case kStatic: effectStatic(); return false;
    case kBlink: preview_->stepBlink(s, now); return true;
    case kRunningZones: effects_.stepRunningZones(s, *preview_); return true;
    case kRunningColumns: effects_.stepRunningColumns(s, *preview_); return true;
    case kOff: effectOff(); return false;
    default: {
        std::lock_guard lock(lightListMutex_);
        return preview_->passCustom(customEffects_, s.speed, now);
    }
    }
}

int CTarvenixMousePadDevice::stepPreview(int64_t now)
{
    const LightInfoRecord s = lightState();
    std::lock_guard lock(effectsMutex_);
    if (s.selectItem != effectShown_) {
        effectShown_ = s.selectItem;
        effects_.reset();
        passes_ = 0;
    }
    const bool custom = customRow(s.selectItem);
    const int threshold = light::thresholdOf(s.speed);
    if (!effects_.zonesAnimated() || !zonesOver(s.selectItem)) {
        // One step per call, at the effect's own period; the custom sequence counts passes.
        if (!stepEffect(s, now))
            return kWaitForever; // a still picture until the light state changes
        return custom ? light::kTickMs : threshold * light::kTickMs;
    }
    // Zones of their own change in every pass; the effect steps when its threshold is reached.
    if (custom || ++passes_ >= threshold) {
        passes_ = 0;
        stepEffect(s, now);
    }
    effects_.applyZoneList(*preview_, now);
    return light::kTickMs;
}

} // namespace q9
