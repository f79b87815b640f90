#include "device/headset/HeadsetDevice.h"

#include "device/headset/HeadsetReports.h"
#include "editors/LightEditor.h"
#include "ui/Window.h"

namespace q9 {

CTarvenixHX4120Device::CTarvenixHX4120Device(QWidget* parent)
    : CTarvenixMousePadDevice(parent, std::make_unique<CHx4120Profiledata>(), headset::HeadsetEffects())
{
    kind_ = KindHeadset;
}

CTarvenixHX4120Device::~CTarvenixHX4120Device() { stopThreads(); }

ui::Control* CTarvenixHX4120Device::getInterface(const QString& className)
{
    return className == QLatin1String("TarvenixHX4120Device") ? this : CTarvenixMousePadDevice::getInterface(className);
}

void CTarvenixHX4120Device::bindPageControls()
{
    buildPage();
    // The pad's page binds its own picture; the headset's light buttons sit in their container.
    if (!pageXml_.empty())
        bindButtonsIn(find(QStringLiteral("hx4120_device_key_light")));
    if (lightEditor_)
        lightEditor_->SetLightKind(KindHeadset);
    voice_ = editors::CVoice4120ControlUI(find(QStringLiteral("Voice4120ControlItem")));
    magic_ = editors::CMagicControlUI(find(QStringLiteral("MagicControlItem")));
    virtual_ = editors::CVirtualSetControlUI(find(QStringLiteral("VirtualSetItem")));
    InitAudio();
}

void CTarvenixHX4120Device::syncFromDevice()
{
    loadProfile();
    ReadAudioState();
    refreshPage();
    startPreview();
    update();
}

void CTarvenixHX4120Device::addLights(controls::LightFrame& frame)
{
    if (hostLightControl())
        CTarvenixUSBDevice::addLights(frame);
}

CTarvenixUSBDevice::FrameSent CTarvenixHX4120Device::sendDeviceFrame()
{
    std::array<uint32_t, headset::kZones> zones{};
    for (int z = 0; z < headset::kZones; ++z)
        zones[size_t(z)] = zoneColor(z);
    // Every report goes out whatever became of the one before; a round with a lost report is
    // sent again whole.
    bool all = true;
    for (const headset::ColourReport& r : headset::colourReports(zones))
        all = command_->writeOutputReport(r.data(), r.size()) && all;
    return all ? FrameSent::Yes : FrameSent::Failed;
}

} // namespace q9
